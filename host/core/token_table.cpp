/*
 * Stores each token in a slot that holds either a double or 32 raw bits, as the slot's type says.
 * Writes go through slot(), which creates a missing token and moves the change number; reads go
 * through find(), which creates nothing, so a token nobody wrote reads as an f64 zero. Integer
 * types come only from known_tokens() by way of reset(), which the constructor runs; a token first
 * created by a write is an f64.
 */
#include "token_table.h"

#include <cmath>
#include <cstring>

const std::vector<TokenInfo>& known_tokens() {
    static const std::vector<TokenInfo> tokens = {
        {1, TokenValueType::f64, "tick count, +1 at the start of every update cycle", 0},
        {3, TokenValueType::f64, "local hour, 0 to 23 (kept by the live model)", 0},
        {4, TokenValueType::f64, "local minute, 0 to 59 (kept by the live model)", 0},
        {5, TokenValueType::f64, "local second, 0 to 59 (kept by the live model); the hour meter's accrual gate", 0},
        {10, TokenValueType::f64, "panel lights (0 off, 1 on); picks the ADF picture set", 0},
        {11, TokenValueType::f64, "strobe lights", 0},
        {14, TokenValueType::f64, "landing lights", 0},
        {16, TokenValueType::u32, "ADF frequency, one digit per nibble (350 kHz is 0x350)", 0x350},
        {38, TokenValueType::u32, "transponder code, one digit per nibble", 0x1200},
        {39, TokenValueType::f64, "ADF bearing to the station, degrees", 0},
        {61, TokenValueType::f64, "ADF card heading (not used by the gauges)", 0},
        {83, TokenValueType::f64, "magnetic heading, degrees", 0},
        {128, TokenValueType::f64, "throttle lever position, 0 to 16383", 0},
        {130, TokenValueType::f64, "mixture lever position, 0 to 16383", 16383},
        {132, TokenValueType::s32, "key switch position, 0 off to 4 start", 0},
        {135, TokenValueType::f64, "engine speed as a fraction of token 154, in 1/65535", 0},
        {141, TokenValueType::f64, "carburettor heat", 0},
        {154, TokenValueType::f64, "engine speed that token 135 = 65535 stands for", 2700},
        {307, TokenValueType::s32, "fuel selector: 0 off, 2 left, 3 right (1, both, is no position of the selector)", 2},
        {330, TokenValueType::f64, "flaps lever position, 0 to 16383", 0},
        {354, TokenValueType::f64, "marker passage: 0 none, 1 outer, 2 middle, 3 inner", 0},
        {368, TokenValueType::f64, "beacon light", 0},
        {369, TokenValueType::f64, "taxi lights", 0},
        {399, TokenValueType::f64, "first magneto", 0},
        {400, TokenValueType::f64, "second magneto", 0},
        {401, TokenValueType::f64, "starter engaged", 0},
        {421, TokenValueType::f64, "engine running (above 0)", 0},
        {619, TokenValueType::f64, "navigation lights", 0},
        {773, TokenValueType::f64, "avionics power gate", 0},
        {783, TokenValueType::f64, "elevator trim, -0.45 to 0.45", 0},
        {848, TokenValueType::f64, "GPS switch", 0},
    };
    return tokens;
}

const char* token_type_name(TokenValueType type) {
    switch (type) {
        case TokenValueType::u32: return "u32";
        case TokenValueType::s32: return "s32";
        default: return "f64";
    }
}

TokenTable::TokenTable() { reset(); }

// Tokens added by later writes are dropped too. The change number moves here as well, through
// slot() and set(), so a reader that compares changes() notices a reset.
void TokenTable::reset() {
    dense_.assign(DENSE, Slot{TokenValueType::f64, 0.0, 0});
    dense_present_.assign(DENSE, false);
    sparse_.clear();
    for (const TokenInfo& token : known_tokens()) {
        // The type has to be in place before set(), which picks the field by it: token 38's 0x1200
        // (4608) goes to bits, but would go to f in a slot still typed f64.
        slot(token.id) = Slot{token.type, 0.0, 0};
        set(token.id, token.initial);
    }
}

namespace {
// One counter for every table: with one each, two tables could show the same number for different
// contents.
unsigned long long last_change = 0;
}

TokenTable::Slot& TokenTable::slot(u32 id) {
    changes_ = ++last_change;   // only writes ask for a slot
    if (id < DENSE) {
        dense_present_[id] = true;
        return dense_[id];
    }
    auto found = sparse_.find(id);
    if (found == sparse_.end()) found = sparse_.emplace(id, Slot{TokenValueType::f64, 0.0, 0}).first;
    return found->second;
}

const TokenTable::Slot* TokenTable::find(u32 id) const {
    if (id < DENSE) return dense_present_[id] ? &dense_[id] : nullptr;
    auto found = sparse_.find(id);
    return found != sparse_.end() ? &found->second : nullptr;
}

TokenValueType TokenTable::type_of(u32 id) const {
    const Slot* found = find(id);
    return found != nullptr ? found->type : TokenValueType::f64;
}

double TokenTable::get(u32 id) const {
    const Slot* found = find(id);
    if (found == nullptr) return 0.0;
    const Slot& s = *found;
    // The same bits 0xFFFFFFFF read as 4294967295 in a u32 token and as -1 in an s32.
    switch (s.type) {
        case TokenValueType::u32: return static_cast<double>(s.bits);
        case TokenValueType::s32: return static_cast<double>(static_cast<std::int32_t>(s.bits));
        default: return s.f;
    }
}

u32 TokenTable::get_u32(u32 id) const {
    const Slot* found = find(id);
    if (found == nullptr) return 0;
    const Slot& s = *found;
    // Going through 64 bits lets a negative value wrap, -1.0 to 0xFFFFFFFF; converting it straight
    // to unsigned is undefined. A fraction is dropped.
    if (s.type == TokenValueType::f64) return static_cast<u32>(static_cast<std::int64_t>(s.f));
    return s.bits;
}

void TokenTable::set(u32 id, double value) {
    Slot& s = slot(id);
    if (s.type == TokenValueType::f64) {
        s.f = value;
    } else {
        // Integer tokens keep the low 32 bits of the truncated value.
        double truncated = std::isfinite(value) ? std::trunc(value) : 0.0;
        // The limit lies just under 2^63 (about 9.22e18), past which the conversion to int64 is
        // undefined; larger values become 0, as infinities and NaN do. Within it, 4294967297.5 is
        // stored as 1 and -1.9 as 0xFFFFFFFF.
        if (truncated > 9.2e18 || truncated < -9.2e18) truncated = 0.0;
        s.bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(truncated));
    }
}

// An integer token takes its low 32 bits without passing through a double, so a large value is not
// turned to 0 as in set().
void TokenTable::set_integer(u32 id, std::int64_t value) {
    Slot& s = slot(id);
    if (s.type == TokenValueType::f64)
        s.f = static_cast<double>(value);
    else
        s.bits = static_cast<std::uint32_t>(value);
}

void TokenTable::read_into(ModuleVar* var) const {
    const Slot* found = find(var->token_id);
    Slot s = found != nullptr ? *found : Slot{TokenValueType::f64, 0.0, 0};
    // An integer fills only the first four bytes; without this the rest would keep parts of an
    // earlier value.
    std::memset(var->current, 0, sizeof var->current);
    if (s.type == TokenValueType::f64) {
        std::memcpy(var->current, &s.f, sizeof s.f);
    } else {
        std::memcpy(var->current, &s.bits, sizeof s.bits);
    }
    // The enum's order reaches the record: 0 is f64, 1 u32, 2 s32.
    var->value_type = static_cast<u32>(s.type);
}
