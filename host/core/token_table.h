// The host's token variables: what lookup_var and initialize_var read.
// Each token has a fixed type: most hold an f64, some an integer that
// reaches the gauge as a u32 or s32 in the first four bytes of current.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <string>
#include <vector>

#include "framework/gauge_records.h"

enum class TokenValueType { f64, u32, s32 };

struct TokenInfo {
    u32 id;
    TokenValueType type;
    const char* role;
    double initial;
};

// Every token the gauges of this system read, with its type and role.
const std::vector<TokenInfo>& known_tokens();

class TokenTable {
public:
    TokenTable();

    TokenValueType type_of(u32 id) const;
    double get(u32 id) const;                 // the value as an f64
    u32 get_u32(u32 id) const;
    void set(u32 id, double value);           // stored in the token's type
    void set_integer(u32 id, std::int64_t value);

    // Fills current (and the host-owned type word) the way lookup_var does.
    void read_into(ModuleVar* var) const;

    void reset();
    // Moves at every write, to a number no table had: what was read of the
    // table holds while it stays.
    unsigned long long changes() const { return changes_; }

private:
    struct Slot {
        TokenValueType type;
        double f;
        std::uint32_t bits;  // integer tokens
    };
    Slot& slot(u32 id);
    // The slot of a token written or known, else null.
    const Slot* find(u32 id) const;
    // Every id the gauges use is small: those are an index, the rest hashed.
    static constexpr u32 DENSE = 1024;
    std::vector<Slot> dense_;              // DENSE slots
    std::vector<bool> dense_present_;
    std::unordered_map<u32, Slot> sparse_;
    unsigned long long changes_ = 0;
};

const char* token_type_name(TokenValueType type);
