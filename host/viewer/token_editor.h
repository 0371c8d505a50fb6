// The token inspector: every token the host knows, and any other a pilot
// names by number, with its type and present value; one of them can be
// given a new value. Keys arrive already named (the viewer turns SDL's
// into these), text as it is typed.
#pragma once

#include <string>
#include <vector>

#include "host/core/core.h"

class TokenInspector {
public:
    enum class Key { up, down, page_up, page_down, enter, escape, backspace };
    enum class Mode { browse, token_number, value };

    explicit TokenInspector(Panel& panel);

    bool is_open() const { return open_; }
    void open();
    void close();
    // A key while open; false when it is not the inspector's (it is then free).
    bool key(Key key);
    // Typed characters: digits (and '.', '-', 'x' for values) edit the field;
    // a digit while browsing starts naming a token.
    void text(const char* typed);

    Mode mode() const { return mode_; }
    const std::vector<u32>& rows() const { return rows_; }
    int selected() const { return selected_; }
    u32 selected_token() const { return rows_.empty() ? 0 : rows_[static_cast<size_t>(selected_)]; }
    const char* field() const { return field_; }
    // The outcome of the last edit ("token 83 = 90", "bad value x").
    const char* status() const { return status_; }
    // The role the host gives a token, or "".
    static const char* role_of(u32 token);

private:
    void select_token(u32 token);
    void commit();

    Panel& panel_;
    bool open_ = false;
    Mode mode_ = Mode::browse;
    std::vector<u32> rows_;
    int selected_ = 0;
    char field_[32] = "";
    bool fresh_ = false;   // the value field still holds the present value: typing replaces it
    char status_[96] = "";
};
