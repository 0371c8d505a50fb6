// The Windows build's code as a Pentium would run it, read from
// i686-w64-mingw32-objdump's disassembly of every DLL (the modules, the
// test modules and our FSSound.dll, with whatever the link pulled in from
// the compiler's libraries): no instruction a Pentium lacks, and x87
// arithmetic only where exact_f64 has set the precision.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path windows_build = GAUGE_WINDOWS_BUILD_DIR;
const std::string objdump = GAUGE_OBJDUMP;
// nm of the same binutils, beside it.
const std::string nm = objdump.empty() ? "" : objdump.substr(0, objdump.size() - 7) + "nm";

struct Instruction {
    std::uint32_t address;
    std::string text;  // Intel syntax, mnemonic first
};

struct Function {
    std::uint32_t address;
    std::string name;  // the one objdump shows
    std::vector<Instruction> code;
};

struct Disassembly {
    std::vector<Function> functions;  // in address order
    std::map<std::uint32_t, std::set<std::string>> symbols;  // every name at an address (nm)
    std::vector<std::uint8_t> data;  // the data sections' bytes, one after another
    bool has_symbols = false;
};

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
    pclose(pipe);
    return output;
}

Disassembly disassemble(const fs::path& file) {
    Disassembly result;
    std::istringstream listing(run(objdump + " -d -M intel --no-show-raw-insn '" + file.string() + "' 2>/dev/null"));
    static const std::regex function_line(R"(^([0-9a-f]+) <(.*)>:$)");
    static const std::regex instruction_line(R"(^ *([0-9a-f]+):\t(.*)$)");
    std::smatch match;
    for (std::string line; std::getline(listing, line);) {
        if (std::regex_match(line, match, function_line)) {
            result.functions.push_back({std::uint32_t(std::stoul(match[1], nullptr, 16)), match[2], {}});
            if (match[2] != ".text") result.has_symbols = true;
        } else if (std::regex_match(line, match, instruction_line) && !result.functions.empty()) {
            result.functions.back().code.push_back({std::uint32_t(std::stoul(match[1], nullptr, 16)), match[2]});
        }
    }
    // Several names may mark one address (a linker's symbol beside a
    // function's); objdump shows only one of them.
    std::istringstream names(run(nm + " '" + file.string() + "' 2>/dev/null"));
    static const std::regex name_line(R"(^([0-9a-f]+) [A-Za-z] (.*)$)");
    for (std::string line; std::getline(names, line);)
        if (std::regex_match(line, match, name_line))
            result.symbols[std::uint32_t(std::stoul(match[1], nullptr, 16))].insert(match[2]);
    // The data sections as bytes, where records hold the routines' addresses.
    std::istringstream dump(run(objdump + " -s -j .data -j .rdata '" + file.string() + "' 2>/dev/null"));
    // " ADDRESS WORD WORD WORD WORD  TEXT": the words end at the first two spaces.
    static const std::regex dump_line(R"(^ [0-9a-f]+ [0-9a-f].*$)");
    for (std::string line; std::getline(dump, line);) {
        if (!std::regex_match(line, dump_line)) continue;
        std::istringstream words(line.substr(0, line.find("  ", 1)));
        std::string word;
        words >> word;  // the address
        while (words >> word)
            for (size_t i = 0; i + 1 < word.size(); i += 2)
                result.data.push_back(std::uint8_t(std::stoul(word.substr(i, 2), nullptr, 16)));
    }
    return result;
}

std::vector<fs::path> windows_dlls() {
    std::vector<fs::path> files;
    for (const fs::path& folder : {windows_build / "gauges", windows_build / "bin", windows_build / "test-modules"}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".gau" || extension == ".dll")) files.push_back(entry.path());
        }
    }
    return files;
}

#define NEED_WINDOWS_BUILD_AND_OBJDUMP()                                                                    \
    do {                                                                                                    \
        std::string missing = objdump.empty() ? "no i686-w64-mingw32-objdump (binutils-mingw-w64-i686)"   \
                              : !fs::exists(windows_build / "bin" / "FSSound.dll")                          \
                                  ? "no Windows build at " + windows_build.string()                         \
                                  : "";                                                                     \
        if (!missing.empty()) {                                                                             \
            if (std::getenv("CI") != nullptr) FAIL() << missing << ": CI disassembles the Windows build";  \
            GTEST_SKIP() << missing;                                                                        \
        }                                                                                                   \
    } while (0)

std::string mnemonic(const std::string& text) { return text.substr(0, text.find_first_of(" \t")); }

// What a Pentium (P5, no MMX) does not have: SSE and MMX registers, the
// conditional moves (P6), FCOMI and FUCOMI (P6), the P6's long NOP and
// FXSAVE, SYSENTER, and the later instructions that name no SSE register.
bool pentium_lacks(const std::string& text) {
    static const std::regex registers(R"(\b([xyz]mm[0-9]+|mm[0-7])\b)");
    static const std::regex mnemonics(
        R"(^(cmov[a-z]+|fcmov[a-z]+|f(u)?comip?|fisttp[a-z]*|fxsave|fxrstor|sysenter|sysexit|[ls]fence|mfence|)"
        R"(prefetch[a-z0-9]*|movnti|clflush|[ls]dmxcsr|emms|popcnt|lzcnt|tzcnt|movbe|crc32|rdpmc)$)");
    std::string op = mnemonic(text);
    bool long_nop = op == "nop" && text.size() > 3;
    return long_nop || std::regex_match(op, mnemonics) || std::regex_search(text, registers);
}

// The x87 instructions whose result the precision (or rounding) control
// rounds: arithmetic, square root, remainders, rounding, scaling and the
// transcendental ones.
bool x87_arithmetic(const std::string& text) {
    static const std::regex mnemonics(
        R"(^(f(i?add|i?sub|i?subr|i?mul|i?div|i?divr)p?|fsqrt|fprem1?|frndint|fscale|fsin|fcos|fsincos|fptan|fpatan|f2xm1|fyl2x|fyl2xp1|fxtract)$)");
    return std::regex_match(mnemonic(text), mnemonics);
}

TEST(PentiumCode, NoDllHoldsAnInstructionAPentiumLacks) {
    NEED_WINDOWS_BUILD_AND_OBJDUMP();
    std::vector<fs::path> files = windows_dlls();
    ASSERT_GE(files.size(), 15u) << "the fourteen modules and FSSound.dll";
    for (const fs::path& file : files) {
        Disassembly code = disassemble(file);
        ASSERT_FALSE(code.functions.empty()) << "cannot disassemble " << file;
        for (const Function& function : code.functions)
            for (const Instruction& instruction : function.code)
                EXPECT_FALSE(pentium_lacks(instruction.text))
                    << fs::relative(file, windows_build).string() << ": " << function.name << ": " << std::hex
                    << instruction.address << ": " << instruction.text;
    }
}

// A routine that computes in f64 runs under exact_f64, at 53 bits: every
// function with x87 arithmetic is reached only through the wrapper's call
// of it, or by direct calls from functions themselves reached only so. Its
// address may appear nowhere else: not in a record (the host would call it
// at its own precision), not taken in other code.
class ExactReach {
public:
    explicit ExactReach(const Disassembly& code) : code_(code) {
        for (const Function& function : code.functions) {
            static const std::regex target(R"(^(call|jmp) +([0-9a-f]+) <[^+>]*>$)");
            static const std::regex immediate(R"(0x([0-9a-f]+))");
            for (const Instruction& instruction : function.code) {
                std::smatch match;
                if (std::regex_match(instruction.text, match, target)) {
                    std::uint32_t to = std::uint32_t(std::stoul(match[2], nullptr, 16));
                    if (to != function.address) references_[to].push_back({&function, true});
                    continue;
                }
                for (auto it = std::sregex_iterator(instruction.text.begin(), instruction.text.end(), immediate);
                     it != std::sregex_iterator(); ++it) {
                    std::uint32_t to = std::uint32_t(std::stoul((*it)[1], nullptr, 16));
                    if (code.symbols.count(to) != 0) references_[to].push_back({&function, false});
                }
            }
        }
    }

    bool wrapper(const Function& function) const {
        auto names = code_.symbols.find(function.address);
        if (names == code_.symbols.end()) return false;
        for (const std::string& name : names->second)
            if (name.find("9gauge_x875ExactI") != std::string::npos) return true;
        return false;
    }

    // Why `function` may run outside exact_f64; empty when it cannot.
    std::string escape(const Function& function, std::set<std::uint32_t>& seen) const {
        if (wrapper(function) || !seen.insert(function.address).second) return "";
        for (size_t i = 0; i + 4 <= code_.data.size(); ++i) {
            std::uint32_t word = code_.data[i] | code_.data[i + 1] << 8 | code_.data[i + 2] << 16 |
                                 std::uint32_t(code_.data[i + 3]) << 24;
            if (word == function.address)
                return function.name + " is named in the data (a record): name exact_f64<...> there";
        }
        auto found = references_.find(function.address);
        if (found == references_.end()) return function.name + " is reached from nowhere the disassembly shows";
        for (const Reference& reference : found->second) {
            if (!reference.call && !wrapper(*reference.from))
                return function.name + "'s address is taken in " + reference.from->name;
            if (reference.call) {
                std::string why = escape(*reference.from, seen);
                if (!why.empty()) return function.name + " is called by " + reference.from->name + ", and " + why;
            }
        }
        return "";
    }

private:
    struct Reference {
        const Function* from;
        bool call;  // a direct call or jump; else an address taken
    };
    const Disassembly& code_;
    std::map<std::uint32_t, std::vector<Reference>> references_;
};

// The shipped DLLs are stripped; the build keeps each as linked, with its
// function names, under unstripped/TARGET/.
std::vector<fs::path> dlls_with_names() {
    std::vector<fs::path> files = windows_dlls();
    fs::path kept = windows_build / "unstripped";
    if (fs::is_directory(kept))
        for (const auto& entry : fs::recursive_directory_iterator(kept))
            if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

TEST(PentiumCode, X87ArithmeticRunsOnlyUnderExactF64) {
    NEED_WINDOWS_BUILD_AND_OBJDUMP();
    int checked = 0;
    for (const fs::path& file : dlls_with_names()) {
        Disassembly code = disassemble(file);
        if (!code.has_symbols) continue;  // a stripped file names no function
        ++checked;
        ExactReach reach(code);
        for (const Function& function : code.functions) {
            bool computes = false;
            for (const Instruction& instruction : function.code) computes = computes || x87_arithmetic(instruction.text);
            if (!computes || reach.wrapper(function)) continue;
            std::set<std::uint32_t> seen;
            std::string why = reach.escape(function, seen);
            EXPECT_EQ(why, "") << fs::relative(file, windows_build).string() << ": " << function.name
                               << " computes on the x87 and may run at the caller's precision";
        }
    }
    // The fourteen modules and FSSound.dll at least, each by its kept copy.
    if (fs::is_directory(windows_build / "unstripped")) {
        EXPECT_GE(checked, 15);
    }
    if (checked == 0) GTEST_SKIP() << "every DLL is stripped: no function to attribute the arithmetic to";
}

}  // namespace
