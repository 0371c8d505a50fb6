/*
 * Keeps an ordered list of token numbers, one of them selected, and a small text field whose
 * meaning follows the mode: unused while browsing, a token number, or a new value. Keys move the
 * selection or call commit, which applies the field and returns to browsing; from browsing it
 * opens the value field instead. Typed characters go through text, where a digit while browsing
 * starts a token number. Edits land directly in the panel's token store, and status_ keeps their
 * outcome.
 */
#include "token_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/core/core.h"
#include "host/scenario/scenario.h"

namespace {

constexpr int PAGE_ROWS = 10;

}  // namespace

TokenInspector::TokenInspector(Panel& panel) : panel_(panel) {
    for (const TokenInfo& info : known_tokens()) rows_.push_back(info.id);
}

const char* TokenInspector::role_of(u32 token) {
    for (const TokenInfo& info : known_tokens())
        if (info.id == token) return info.role;
    return "";
}

void TokenInspector::open() {
    open_ = true;
    mode_ = Mode::browse;
    field_[0] = '\0';
}

void TokenInspector::close() {
    open_ = false;
    mode_ = Mode::browse;
    field_[0] = '\0';
}

void TokenInspector::select_token(u32 token) {
    auto found = std::find(rows_.begin(), rows_.end(), token);
    if (found == rows_.end()) {
        // Kept in order of number, as the known ones are.
        found = rows_.insert(std::upper_bound(rows_.begin(), rows_.end(), token), token);
    }
    selected_ = static_cast<int>(found - rows_.begin());
}

void TokenInspector::commit() {
    if (mode_ == Mode::token_number) {
        long long token;
        // The range is checked before the cast: 4294967296 would otherwise become token 0 in 32
        // bits.
        if (parse_int(field_, token) && token > 0 && token <= 0xFFFFFFFFll) {
            select_token(static_cast<u32>(token));
            std::snprintf(status_, sizeof status_, "token %lld", token);
        } else {
            std::snprintf(status_, sizeof status_, "bad token %s", field_);
        }
        mode_ = Mode::browse;
    } else if (mode_ == Mode::value) {
        double value;
        u32 token = selected_token();
        if (parse_number(field_, value)) {
            panel_.tokens().set(token, value);
            // The value is read back from the store, so the status tells what the token now holds.
            std::snprintf(status_, sizeof status_, "token %u = %.10g", token, panel_.tokens().get(token));
        } else {
            std::snprintf(status_, sizeof status_, "bad value %s", field_);
        }
        mode_ = Mode::browse;
    } else {
        mode_ = Mode::value;
        std::snprintf(field_, sizeof field_, "%.10g", panel_.tokens().get(selected_token()));
        // With 90 in a fresh field, typing 4 gives 4; Backspace first leaves 9, and typing 4 then
        // gives 94.
        fresh_ = true;
        return;
    }
    field_[0] = '\0';
}

bool TokenInspector::key(Key key) {
    if (!open_) return false;
    int last = static_cast<int>(rows_.size()) - 1;
    switch (key) {
        case Key::up: selected_ = std::max(0, selected_ - 1); return true;
        case Key::down: selected_ = std::min(last, selected_ + 1); return true;
        case Key::page_up: selected_ = std::max(0, selected_ - PAGE_ROWS); return true;
        case Key::page_down: selected_ = std::min(last, selected_ + PAGE_ROWS); return true;
        case Key::enter: commit(); return true;
        case Key::escape:
            // Escape closes the inspector only from browsing; during an edit it drops the edit and
            // leaves the inspector open.
            if (mode_ == Mode::browse) close();
            mode_ = Mode::browse;
            field_[0] = '\0';
            return true;
        case Key::backspace:
            fresh_ = false;
            if (std::size_t length = std::strlen(field_); length > 0) field_[length - 1] = '\0';
            if (field_[0] == '\0' && mode_ == Mode::token_number) mode_ = Mode::browse;
            return true;
    }
    return false;
}

void TokenInspector::text(const char* typed) {
    if (!open_ || typed == nullptr) return;
    for (const char* c = typed; *c != '\0'; ++c) {
        bool digit = *c >= '0' && *c <= '9';
        bool hex = (*c >= 'a' && *c <= 'f') || (*c >= 'A' && *c <= 'F') || *c == 'x' || *c == 'X';
        bool number_sign = *c == '.' || *c == '-' || *c == '+' || *c == 'e';
        if (mode_ == Mode::browse) {
            if (!digit) continue;
            mode_ = Mode::token_number;
            field_[0] = '\0';
        }
        bool allowed = digit || hex || (mode_ == Mode::value && number_sign);
        if (allowed && fresh_) field_[0] = '\0';
        if (allowed) fresh_ = false;
        std::size_t length = std::strlen(field_);
        // One byte is kept for the terminator: the field holds 31 characters and drops what is
        // typed after them.
        if (allowed && length + 1 < sizeof field_) {
            field_[length] = *c;
            field_[length + 1] = '\0';
        }
    }
}
