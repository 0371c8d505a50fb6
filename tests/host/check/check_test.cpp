#include <gtest/gtest.h>

#include <elf.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/check/check.h"
#include "host/check/module_child.h"
#include "host/check/record_listing.h"
#include "tests/support/processes.h"

namespace fs = std::filesystem;

namespace {

// Each name is both the file's stem and the prefix of its lines in the output. The corruption
// tests walk this table too, so a module added here needs a .data section and more than ten
// pointer fields filled by relocations.
const char* const modules[] = {"VORNAK_CARB_HT_SW", "VORNAK_L_LIGHT_SW", "VORNAK_STROBE_LT_SW", "VORNAK_PRIMER",
                               "VORNAK_PANEL_LT_SW", "VORNAK_NAV_LT_SW", "VORNAK_TAXI_LT_SW", "VORNAK_BEACON_LT_SW",
                               "pellomar", "brv_xpndr_b", "ZEL.RPM.HRS", "marvik", "brv_audio_omi", "brv_adf"};

std::string module_path(const std::string& name) { return std::string(GAUGE_MODULES_DIR) + "/" + name + ".gau"; }

// The status is what the command returned; err stays empty after checked(), which captures
// standard output only.
struct Outcome {
    int status = 0;
    std::string out, err;
};

// All paths go to one call, so a test can also see that the order of files is kept and that one
// bad file does not stop the next. Captures of the same stream cannot be nested.
Outcome checked(const std::vector<std::string>& paths) {
    Outcome run;
    testing::internal::CaptureStdout();
    run.status = check_command(paths);
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

// Captures both streams because a listing goes to standard output and the reason for refusing a
// module to standard error; tests require the first to be empty when the second is used.
Outcome inspected(const std::vector<std::string>& args) {
    Outcome run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.status = inspect_command(args);
    run.err = testing::internal::GetCapturedStderr();
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

// A final newline adds no empty line, so the size of the result is the number of lines printed:
// "a\nb\n" gives two.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of one module's output.
std::vector<std::string> lines_for(const std::string& text, const std::string& module) {
    // The prefix includes the colon and blank, so "marvik.moved1" does not also collect the lines
    // of "marvik.moved10".
    std::vector<std::string> found;
    for (const std::string& line : lines_of(text))
        if (line.rfind(module + ": ", 0) == 0) found.push_back(line);
    return found;
}

// A folder of its own for files the test makes, with the libraries the
// modules need beside them.
class Scratch {
public:
    // A folder left by an earlier process with the same id is removed first. Two objects alive at
    // once in one process would share the folder, and the second would empty it under the first.
    Scratch() {
        folder_ = fs::temp_directory_path() / ("check_test." + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const auto& entry : fs::directory_iterator(GAUGE_MODULES_DIR))
            if (entry.path().extension() == ".so") fs::create_symlink(entry.path(), folder_ / entry.path().filename());
    }
    // Removes the links to the libraries, not the libraries they point to.
    ~Scratch() { fs::remove_all(folder_); }
    // The stream is a temporary, closed at the end of its statement, so the bytes are in the file
    // before the path is handed to a check.
    std::string write(const std::string& name, const std::vector<char>& bytes) const {
        std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

// A native module file as the corruptions need it: where its .data lies
// in the file and its dynamic relocations, whose addends are the values
// the loader stores into the records' pointer fields.
struct ElfModule {
    std::vector<char> bytes;
    // Offset and address of .data are kept apart: bytes are patched by file offset, while
    // relocations name their targets by address.
    size_t data_offset = 0, data_size = 0;
    std::uint64_t data_address = 0;
    std::vector<size_t> relocations;   // file offsets of Elf64_Rela entries

    // Expects a 64-bit ELF file with section headers. Structures are copied out with memcpy
    // because the byte buffer promises no alignment for them.
    static ElfModule read(const std::string& path) {
        ElfModule module;
        std::ifstream in(path, std::ios::binary);
        module.bytes.assign(std::istreambuf_iterator<char>(in), {});
        Elf64_Ehdr header;
        std::memcpy(&header, module.bytes.data(), sizeof header);
        auto section = [&](int i) {
            Elf64_Shdr s;
            std::memcpy(&s, module.bytes.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
            return s;
        };
        // Section names are offsets into this string table, so it has to be found before .data can
        // be recognised.
        Elf64_Shdr names = section(header.e_shstrndx);
        for (int i = 0; i < header.e_shnum; ++i) {
            Elf64_Shdr s = section(i);
            std::string name = module.bytes.data() + names.sh_offset + s.sh_name;
            if (name == ".data") {
                module.data_offset = s.sh_offset;
                module.data_size = s.sh_size;
                module.data_address = s.sh_addr;
            }
            // Collects from all sections of this type, whatever their names. The bound in the loop
            // leaves out an incomplete entry at a section's end.
            if (s.sh_type == SHT_RELA)
                for (size_t at = s.sh_offset; at + sizeof(Elf64_Rela) <= s.sh_offset + s.sh_size; at += sizeof(Elf64_Rela))
                    module.relocations.push_back(at);
        }
        return module;
    }
    Elf64_Rela relocation(size_t at) const {
        Elf64_Rela rela;
        std::memcpy(&rela, bytes.data() + at, sizeof rela);
        return rela;
    }
    // The relocation that fills the pointer at this address, or none.
    const size_t* relocation_of(std::uint64_t address) const {
        // Iterates by reference because the address of the element is returned; it stays valid
        // only while this object's relocation list lives unchanged.
        for (const size_t& at : relocations)
            if (relocation(at).r_offset == address) return &at;
        return nullptr;
    }
    // Works on a buffer passed in, so a caller can patch a copy and keep the module as read. For a
    // relative relocation the loader stores load base plus addend, so adding 1 moves the loaded
    // pointer by one byte. Changing the bytes of the pointer field itself would have no effect, as
    // the loader overwrites them.
    static void add_to_addend(std::vector<char>& bytes, size_t at, std::int64_t delta) {
        Elf64_Rela rela;
        std::memcpy(&rela, bytes.data() + at, sizeof rela);
        rela.r_addend += delta;
        std::memcpy(bytes.data() + at, &rela, sizeof rela);
    }
};

// The offset is comparable with a relocation's r_offset, which is how a field is matched to the
// entry that fills it.
struct PointerField {
    std::uint64_t offset;
    std::string name;
};

// A line is a hexadecimal offset, a blank and the field's name. Only the first blank splits, so
// the name may hold blanks itself: "4010 element 0: owner" gives 16400 and "element 0: owner".
std::vector<PointerField> pointer_fields(const std::string& path) {
    std::vector<PointerField> fields;
    for (const std::string& line : module_pointer_fields(path)) {
        size_t blank = line.find(' ');
        fields.push_back({std::stoull(line.substr(0, blank), nullptr, 16), line.substr(blank + 1)});
    }
    return fields;
}

// Cuts the path to a field down to the field, so "element 0: owner" becomes "owner"; a name
// without a separator is returned whole.
std::string last_part(const std::string& name) {
    size_t colon = name.rfind(": ");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// The whole output is compared, so an extra line, a lost line or a changed order fails as well as
// a defect does.
TEST(Check, TheModulesAreClean) {
    std::vector<std::string> paths;
    std::string expected;
    for (const char* module : modules) {
        paths.push_back(module_path(module));
        expected += std::string(module) + ": ok\n";
    }
    Outcome run = checked(paths);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
}

// The newline added to each expected text ties it to the end of a line, so a longer message does
// not pass for it. Only row 0 of the angle table may be reported; the last expectation catches a
// report on row 1.
TEST(Check, ListsEveryDefect) {
    Outcome run = checked({DEFECTIVE_MODULE});
    EXPECT_EQ(run.status, 1);
    const char* const expected[] = {
        "defective: gauge \"defective\": the header's host_words is host-owned and not 0",
        "defective: gauge \"defective\": element 0: owner is not the gauge's header",
        "defective: gauge \"defective\": element 0: failure_list row 0's reserved is not 0",
        "defective: gauge \"defective\": element 1: picture 0: bitmap 500 is missing",
        "defective: gauge \"defective\": element 1: picture 1: bitmap 501 is missing",
        "defective: gauge \"defective\": element 2: kind 9 is not an element kind of version 700",
        "defective: gauge \"defective\": element 3: reserved is not 0",
        "defective: gauge \"defective\": element 3: value_var's value_type is host-owned and not 0",
        "defective: gauge \"defective\": element 3: reserved words at 92 is not 0",
        "defective: gauge \"defective\": element 3: angle_table row 0's host_angle is host-owned and not 0",
        "defective: gauge \"defective\": click_areas entry 0's reserved is not 0",
        "defective: gauge \"defective\": click_areas entry 1 answers no event",
        "defective: gauge \"defective\": click_areas entry 1 has neither a handler nor a key event",
        "defective: gauge \"defective\": click_areas does not close with a group end and the end of list",
    };
    for (const char* line : expected) EXPECT_NE(run.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << run.out;
    EXPECT_EQ(run.out.find("angle_table row 1"), std::string::npos) << run.out;
}

// Each is one line, named by its module as every line of check is: a
// library that is no gauge module, a missing file, a FIFO and a folder.
TEST(Check, FilesThatAreNoModules) {
    Scratch scratch;
    ASSERT_EQ(mkfifo((scratch.folder() / "fifo.gau").c_str(), 0644), 0);
    fs::create_directory(scratch.folder() / "folder.gau");
    Outcome run = checked({GAUGE_MODULES_DIR "/libFSSound.so", GAUGE_MODULES_DIR "/no such module.gau",
                           (scratch.folder() / "fifo.gau").string(), (scratch.folder() / "folder.gau").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("libFSSound.so: not a gauge module: it does not export Linkage\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("no such module: no such file\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("fifo: not a regular file\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("folder: a folder, not a module file\n"), std::string::npos) << run.out;
    EXPECT_EQ(lines_of(run.out).size(), 4u) << run.out;
    for (const char* name : {"libFSSound.so", "no such module", "fifo", "folder"})
        EXPECT_EQ(lines_for(run.out, name).size(), 1u) << name << " in\n" << run.out;
}

// Files the loader must not be handed, each named for what it is before
// dlopen: a module cut short (the loader would map pages past the file's
// end and die of SIGBUS), one built for another machine, a folder.
TEST(Check, AModuleFileTheLoaderCannotTakeIsNamedBeforeItLoads) {
    Scratch scratch;
    ElfModule marvik = ElfModule::read(module_path("marvik"));
    std::vector<char> arm = marvik.bytes;
    arm[18] = static_cast<char>(EM_AARCH64);
    arm[19] = 0;
    std::vector<std::string> paths = {scratch.write("arm.gau", arm)};
    for (size_t cut : {1000, 30000, 200000})
        paths.push_back(scratch.write("cut" + std::to_string(cut) + ".gau",
                                      std::vector<char>(marvik.bytes.begin(), marvik.bytes.begin() + cut)));
    fs::create_directory(scratch.folder() / "folder.gau");
    paths.push_back((scratch.folder() / "folder.gau").string());
    Outcome run = checked(paths);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines_for(run.out, "arm"), std::vector<std::string>{"arm: cannot load: built for aarch64, not x86-64"});
    for (size_t cut : {1000, 30000, 200000}) {
        std::vector<std::string> lines = lines_for(run.out, "cut" + std::to_string(cut));
        ASSERT_EQ(lines.size(), 1u) << run.out;
        EXPECT_NE(lines[0].find(": cannot load: it is cut short: "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(", the file at byte " + std::to_string(cut)), std::string::npos) << lines[0];
    }
    Outcome folder = inspected({(scratch.folder() / "folder.gau").string()});
    EXPECT_EQ(folder.err, "panel-host: " + (scratch.folder() / "folder.gau").string() + " is a folder, not a module file\n");
}

// What module code prints never passes for a line of check's report or
// of inspect's listing: it is quoted apart, control bytes escaped.
TEST(Check, WhatAModulePrintsIsQuotedApartFromTheReport) {
    std::string path = std::string(BROKEN_MODULES_DIR) + "/broken_prints_fake_report.gau";
    Outcome run = checked({path});
    EXPECT_EQ(lines_of(run.out), (std::vector<std::string>{"broken_prints_fake_report: ok",
                                                           "broken_prints_fake_report: printed: fakeout: ok"}));
    Outcome listed = inspected({"--json", path});
    EXPECT_EQ(listed.out.find("fakeout"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.front(), '{') << listed.out;
    EXPECT_EQ(listed.err, "broken_prints_fake_report: printed: fakeout: ok\n");

    ChildOutcome outcome;
    outcome.printed = "one\n\x1b]0;title\x07\x1b[2J\n";
    outcome.printed_bytes = outcome.printed.size() + 1000;
    EXPECT_EQ(printed_lines(outcome, "m"), (std::vector<std::string>{"m: printed: one", "m: printed: \\x1b]0;title\\x07\\x1b[2J",
                                                                     "m: printed 1000 bytes more"}));
}

// Module code that faults ends only the child checking that file.
TEST(Check, ACrashInModuleCodeIsOneDefectAndTheNextFilesAreStillChecked) {
    // The crashing modules stand between two sound ones, so the last line shows that checking went
    // on after both crashes.
    Outcome run = checked({module_path("VORNAK_L_LIGHT_SW"), CRASHING_MODULES "/crash_in_init.gau",
                       CRASHING_MODULES "/crash_in_install.gau", module_path("VORNAK_PRIMER")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "VORNAK_L_LIGHT_SW: ok\n"
              "crash_in_init: crashed in module init (signal 11)\n"
              "crash_in_install: crashed in install (signal 11)\n"
              "VORNAK_PRIMER: ok\n");

    // Inspecting the same module must print no partial listing: the crash goes to standard error
    // alone.
    Outcome listing = inspected({CRASHING_MODULES "/crash_in_install.gau"});
    EXPECT_EQ(listing.status, 1);
    EXPECT_EQ(listing.out, "");
    EXPECT_EQ(listing.err, "crash_in_install: crashed in install (signal 11)\n");
}

// Under AddressSanitizer an allocation past the child's bound comes back
// null, as the C library's does, instead of ending the child at once.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

// Module code that never gives back what it takes: a child that closes its
// report pipe and waits, one whose forked process holds the pipe open, one
// that allocates without end, one that writes into its report without end.
// Each is ended well within its limit and named.
TEST(Check, ARunawayChildIsEndedWithItsWholeGroupWithinTheLimit) {
    // Only the one that must time out has a short limit: the others reach
    // theirs first however slow a loaded machine or a sanitizer makes them.
    struct Case {
        // The expected failure is empty for the module that forks, because its own check finishes
        // normally; what matters there is that the forked process is gone afterwards.
        const char* module;
        int seconds;           // the time limit
        const char* failure;   // the outcome's failure
    } cases[] = {
        {"runaway_closes_report", 3, "timed out in module init (after 3 s)"},
        {"runaway_forks", 20, ""},
        {"runaway_allocates", 20, "ran out of memory in module init"},
        {"runaway_floods", 20, "wrote more than 64 MiB of report in module init"},
    };
    Scratch scratch;
    std::string pid_file = (scratch.folder() / "forked.pid").string();
    // Set before any child starts, so that the module code inherits it and can leave the forked
    // process's id in that file.
    setenv("RUNAWAY_PID_FILE", pid_file.c_str(), 1);
    for (const Case& c : cases) {
        std::string path = std::string(CRASHING_MODULES "/") + c.module + ".gau";
        // Runs in the child. The stage is reported as the check enters it, which is how a failure
        // text can say "in module init" although the child never returned a result.
        ChildWork work = [&](ChildReport& report) {
            ModuleCheck result = check_module_file(path, [&](const char* stage) { report.stage(stage); });
            for (const std::string& line : result.lines) report.line(line);
            return result.clean ? 0 : 1;
        };
        auto start = std::chrono::steady_clock::now();
        ChildOutcome outcome = run_in_child(work, {}, c.seconds);
        // Thirty seconds leave ten beyond the longest limit in the table, for ending the child and
        // for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.module;
        EXPECT_EQ(outcome.failure, c.failure) << c.module;
    }
    unsetenv("RUNAWAY_PID_FILE");
    std::ifstream forked(pid_file);
    int pid = 0;
    // Without an id that was read there is no process to ask about, so the test stops here and
    // does not go on with 0.
    ASSERT_TRUE(forked >> pid);
    EXPECT_TRUE(ended_soon(pid)) << "the process the module forked, " << pid << ", outlived the check";
}

// The limit counts from the child's start: a child that closes its report
// and runs on is ended at the deadline it had, not at one counted afresh
// from the close (which would be 7 s here).
TEST(Check, AChildThatClosesItsReportIsEndedAtItsFirstDeadline) {
    ChildWork work = [](ChildReport& report) {
        report.stage("waiting");
        sleep(3);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        for (;;) pause();
        return 0;
    };
    auto start = std::chrono::steady_clock::now();
    ChildOutcome outcome = run_in_child(work, {}, 4);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.failure, "timed out in waiting (after 4 s)");
    EXPECT_LT(took, std::chrono::seconds(6)) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// The child's 2 GiB of address space are counted from what the host holds
// when it forks: a host already holding 3 GiB still gets its checks done,
// and more than the bound is still refused.
TEST(Check, TheChildsMemoryBoundCountsFromWhatTheHostHolds) {
    const size_t held_size = 3ull << 30;
    void* held = mmap(nullptr, held_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(held, MAP_FAILED);
    struct Case {
        size_t size;    // the child asks for this much more
        bool granted;
    } cases[] = {{256u << 20, true}, {(2ull << 30) + (256u << 20), false}};
    for (const Case& c : cases) {
        ChildOutcome outcome = run_in_child(
            [&](ChildReport&) {
                void* more = mmap(nullptr, c.size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
                return more == MAP_FAILED ? 1 : 0;
            },
            {}, 20);
        EXPECT_EQ(outcome.failure, "") << c.size;
        EXPECT_EQ(outcome.status, c.granted ? 0 : 1) << (c.size >> 20) << " MiB more";
    }
    munmap(held, held_size);
}

// The program: a bare file name is the file in the current folder, and
// piped output keeps every file's lines, in order, also around a crash.
TEST(Check, TheProgramChecksTheFileInTheCurrentFolderAndWritesFileByFile) {
    Scratch scratch;
    // The pipe through cat makes the program's standard output a pipe, and standard error is
    // joined to it. The shell then returns cat's status, so 0 is expected even when the check
    // finds defects; the program's own status is not tested here.
    auto run_in_scratch = [&](const std::string& arguments) {
        std::string out_file = (scratch.folder() / "out.txt").string();
        std::string command = "cd '" + scratch.folder().string() + "' && '" PANEL_HOST_PROGRAM "' " + arguments +
                              " 2>&1 | cat > '" + out_file + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(out_file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Asked before the copy is made, so the bare name has to fail in the scratch folder even
    // though a module of that name exists in the modules folder.
    EXPECT_EQ(run_in_scratch("check VORNAK_L_LIGHT_SW.gau"), "VORNAK_L_LIGHT_SW: no such file\n");
    fs::copy_file(module_path("VORNAK_L_LIGHT_SW"), scratch.folder() / "VORNAK_L_LIGHT_SW.gau");
    fs::copy_file(CRASHING_MODULES "/crash_in_install.gau", scratch.folder() / "crash_in_install.gau");
    // The same file named twice is checked twice, once on each side of the crash, which shows
    // lost, merged or reordered output.
    EXPECT_EQ(run_in_scratch("check VORNAK_L_LIGHT_SW.gau crash_in_install.gau VORNAK_L_LIGHT_SW.gau"),
              "VORNAK_L_LIGHT_SW: ok\ncrash_in_install: crashed in install (signal 11)\nVORNAK_L_LIGHT_SW: ok\n");
}

// A field that names a record read in place (not code, not a string).
bool names_a_record(const std::string& field) {
    // Prefixes are used because some names carry more after them, such as the index after
    // "gauge_headers["; "owner" has to match in full.
    for (const char* prefix : {"gauge_headers[", "root_slot", "children", "failure_list", "click_areas", "angle_table"})
        if (field.rfind(prefix, 0) == 0) return true;
    return field == "owner";
}

// A field that names code.
bool names_a_callback(const std::string& field) {
    // "hook" may stand anywhere in the name, the other names are matched from the start or in
    // full. A field missed here is left out of the one-byte move inside code.
    return field.rfind("on_", 0) == 0 || field.find("hook") != std::string::npos || field == "service_handler" ||
           field == "module_init" || field == "module_deinit";
}

// Each pointer of every module's records moved, one at a time, in a copy
// of the file: check and inspect name that field. 256 MiB away it leaves
// the module; moved by one byte, a record pointer names an address its
// record cannot be read at, and a callback the inside of a function.
TEST(Check, EveryMovedPointerIsADefect) {
    // The function picks the fields a move applies to, and a copy passes when one of the texts in
    // named_as follows the field's name. The far move takes all fields and has two texts, since
    // data and code pointers are refused in different words.
    struct Move {
        const char* what;
        std::int64_t delta;
        bool (*moves)(const std::string& field);
        std::vector<std::string> named_as;
    };
    const Move moves[] = {
        {"256 MiB away", std::int64_t(256) << 20, [](const std::string&) { return true; },
         {" does not lie wholly inside the module", " points outside the module's code"}},
        {"by 1 byte", 1, names_a_record, {" is not aligned to "}},
        {"by 1 byte, inside the code", 1, names_a_callback,
         {" points into the module's code but not at the start of a function"}},
    };
    Scratch scratch;
    struct Copy {
        std::string path, module, field;
        const Move* move;
    };
    std::vector<Copy> copies;
    for (const Move& move : moves)
        for (const char* module : modules) {
            ElfModule elf = ElfModule::read(module_path(module));
            std::vector<PointerField> fields = pointer_fields(module_path(module));
            // Guards against passing with nothing tested, should the field list come back empty or
            // short.
            EXPECT_GT(fields.size(), 10u) << module;
            for (size_t i = 0; i < fields.size(); ++i) {
                std::string field = last_part(fields[i].name);
                if (!move.moves(field)) continue;
                // A pointer can be moved only through the relocation that fills it. A field
                // without one is reported as a failure, so it does not drop silently out of the
                // test.
                const size_t* relocation = elf.relocation_of(fields[i].offset);
                if (relocation == nullptr) {
                    ADD_FAILURE() << module << ": no relocation fills " << fields[i].name;
                    continue;
                }
                // Starts from the unchanged bytes for each field, so a copy has exactly one moved
                // pointer and its defect can be tied to it.
                std::vector<char> bytes = elf.bytes;
                ElfModule::add_to_addend(bytes, *relocation, move.delta);
                // The running count makes the name unique over all moves and modules, and the same
                // name finds the copy's lines in the shared output.
                std::string name = std::string(module) + ".moved" + std::to_string(copies.size());
                copies.push_back({scratch.write(name + ".gau", bytes), name, field, &move});
            }
        }
    std::vector<std::string> paths;
    for (const Copy& copy : copies) paths.push_back(copy.path);
    Outcome run = checked(paths);
    EXPECT_EQ(run.status, 1);
    for (const Copy& copy : copies) {
        std::vector<std::string> found = lines_for(run.out, copy.module);
        bool named = false;
        for (const std::string& line : found) {
            // A crash would mean the moved pointer was followed before it was refused.
            EXPECT_EQ(line.find("crashed"), std::string::npos) << line;
            for (const std::string& as : copy.move->named_as)
                named = named || line.find(": " + copy.field + as) != std::string::npos;
        }
        EXPECT_TRUE(named) << copy.module << " (" << copy.field << " moved " << copy.move->what << "):\n"
                           << testing::PrintToString(found);

        // Inspect must refuse the copy too, with an empty listing and the same field named on
        // standard error.
        Outcome listing = inspected({copy.path});
        EXPECT_EQ(listing.status, 1) << copy.module;
        EXPECT_EQ(listing.out, "") << copy.module;
        EXPECT_EQ(listing.err.find("crashed"), std::string::npos) << listing.err;
        EXPECT_NE(listing.err.find(copy.field), std::string::npos) << copy.module << ": " << listing.err;
    }
}

// A wave resource's bytes changed where the sound code would trust them:
// check reads each chunk's size as stated and names the wave.
TEST(Check, ABrokenWaveResourceIsADefect) {
    // Offsets count from the "RIFF" mark: its size is at 4, the first chunk's name at 12, that
    // chunk's size at 16 and its format tag at 20.
    struct Break {
        const char* what;
        size_t offset;        // from the start of the RIFF file
        std::uint32_t value;  // written little-endian
        const char* named_as;
    };
    const Break breaks[] = {
        {"RIFF size", 4, 0x7FFFFFF0, "its RIFF size 2147483632 runs past its data"},
        {"fmt size", 16, 0x7FFFFFF0, "its \"fmt \" chunk's size 2147483632 runs past its RIFF size"},
        {"fmt size below 16", 16, 8, "its \"fmt \" chunk's size 8 is below 16"},
        {"format tag", 20, 3, "its samples are not PCM (format 3)"},
    };
    Scratch scratch;
    ElfModule elf = ElfModule::read(module_path("VORNAK_L_LIGHT_SW"));
    const char riff[] = "RIFF";
    // Searches for four bytes, without the string's closing null. The first match is used, and the
    // assertion on "fmt " confirms that the fixed offsets fit this wave.
    auto found = std::search(elf.bytes.begin(), elf.bytes.end(), riff, riff + 4);
    ASSERT_NE(found, elf.bytes.end());
    size_t wave = static_cast<size_t>(found - elf.bytes.begin());
    ASSERT_EQ(std::string(elf.bytes.data() + wave + 12, 4), "fmt ");
    for (const Break& change : breaks) {
        std::vector<char> bytes = elf.bytes;
        // Four bytes are written even for the two-byte format tag, so value 3 also sets the
        // channel count behind it to 0; the message must still name the format.
        for (int i = 0; i < 4; ++i) bytes[wave + change.offset + i] = static_cast<char>(change.value >> (8 * i));
        // The index comes from the element's address, which works because the loop variable is a
        // reference into the table.
        std::string path = scratch.write(std::string("wave_") + std::to_string(&change - breaks) + ".gau", bytes);
        Outcome run = checked({path});
        EXPECT_EQ(run.status, 1) << change.what;
        EXPECT_NE(run.out.find(" (wave CLICK2): " + std::string(change.named_as) + "\n"), std::string::npos)
            << change.what << ":\n" << run.out;
    }
}

// Random bytes of the records' data changed, and random pointers of them
// redirected, in a few hundred copies: every copy ends with its defect
// lines or ok. Module code may fault on data like that; check's own
// reading never does.
TEST(Check, RandomlyCorruptedModulesEndInDefectsOrOk) {
    Scratch scratch;
    // A fixed seed gives the same changes in each run for the same module files, so a failing copy
    // can be made again.
    std::mt19937 random(0x5eed);
    std::vector<std::string> paths, names;
    for (int n = 0; n < 280; ++n) {
        // With 14 modules, 280 copies give 20 of each.
        const char* module = modules[n % std::size(modules)];
        ElfModule elf = ElfModule::read(module_path(module));
        ASSERT_GT(elf.data_size, 0u) << module;
        std::vector<char> bytes = elf.bytes;
        // Between one and eight bytes are drawn. They may repeat a position, keep the old value or
        // fall under a pointer the loader overwrites, so a copy may well remain ok.
        for (int changes = 1 + static_cast<int>(random() % 8); changes > 0; --changes)
            bytes[elf.data_offset + random() % elf.data_size] = static_cast<char>(random());
        std::vector<size_t> in_data;
        // Keeps only relocations whose target lies inside .data, the end excluded, so that
        // redirected pointers are ones stored there and not the module's other tables.
        for (size_t at : elf.relocations) {
            std::uint64_t target = elf.relocation(at).r_offset;
            if (target >= elf.data_address && target < elf.data_address + elf.data_size) in_data.push_back(at);
        }
        if (!in_data.empty() && random() % 2 == 0) {
            // Somewhere else in the module, or near it.
            std::int64_t delta = static_cast<std::int64_t>(random() % 0x8000) - 0x4000;
            // The distance runs from -16384 to 16383 bytes, 0 included. It is added to the addend,
            // since that decides what the loaded pointer holds.
            ElfModule::add_to_addend(bytes, in_data[random() % in_data.size()], delta);
        }
        names.push_back(std::string(module) + ".random" + std::to_string(n));
        paths.push_back(scratch.write(names.back() + ".gau", bytes));
    }
    Outcome run = checked(paths);
    EXPECT_TRUE(run.status == 0 || run.status == 1);
    int module_code_faults = 0;
    for (const std::string& name : names) {
        std::vector<std::string> found = lines_for(run.out, name);
        // Even an untroubled copy prints its ok line, so no line at all means a file was lost from
        // the output.
        EXPECT_FALSE(found.empty()) << name;
        for (const std::string& line : found) {
            // These stages are the check's own reading, where a crash is not allowed whatever the
            // data. A crash in another stage is put down to module code and only counted.
            for (const char* own : {"crashed in load", "crashed in records", "crashed in pictures", "timed out", "ended in"})
                EXPECT_EQ(line.find(own), std::string::npos) << line;
            if (line.find("crashed in") != std::string::npos) ++module_code_faults;
        }
    }
    // A listing is made for one copy in four, 70 in all, and held to the same rule.
    for (size_t i = 0; i < paths.size(); i += 4) {
        Outcome listing = inspected({paths[i]});
        EXPECT_TRUE(listing.status == 0 || listing.status == 1) << names[i];
        for (const char* own : {"crashed in load", "crashed in records", "crashed in pictures", "timed out", "ended in"})
            EXPECT_EQ(listing.err.find(own), std::string::npos) << listing.err;
    }
    // The count goes into the test report for information; no expectation rests on it.
    RecordProperty("module_code_faults", module_code_faults);
}

// One row of broken_modules.table.
struct BrokenModule {
    std::string mistake, check_line, run_line, trace_line;
    int run_status = 0;
    std::string native_only;   // why the Windows host cannot meet the mistake (native_ rows)
};

// A row in a failure message: its name, not its bytes.
void PrintTo(const BrokenModule& row, std::ostream* out) { *out << row.mistake; }

std::string trimmed(const std::string& text) {
    // Only blanks are removed, not tabs. Text of blanks alone has no first character to keep and
    // gives an empty string.
    size_t begin = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
    return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

// Fills in the table's placeholders: with module "broken_x", "MODULE: FAULT" becomes "broken_x:
// signal 11". The search resumes behind the inserted text, so a name that contained the
// placeholder could not make it loop forever.
std::string with_names(std::string line, const std::string& module) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"MODULE", module}, {"FAULT", "signal 11"}})
        for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
            line.replace(at, from.size(), to);
    return line;
}

std::vector<BrokenModule> broken_modules() {
    std::vector<BrokenModule> rows;
    std::ifstream in(BROKEN_MODULES_TABLE);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '|');) fields.push_back(trimmed(field));
        fields.resize(6);
        std::string module = "broken_" + fields[0];
        rows.push_back({fields[0], with_names(fields[1], module), with_names(fields[2], module),
                        with_names(fields[4], module), std::atoi(fields[3].c_str()), fields[5]});
    }
    return rows;
}

// Compares whole lines, so a longer line that merely contains the text does not count.
bool has_line(const std::string& text, const std::string& line) {
    for (const std::string& found : lines_of(text))
        if (found == line) return true;
    return false;
}

// A file that cannot be opened reads as empty text.
std::string file_text(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The table read whole; a row only the native host meets says why, and
// no other row does (the Wine run holds every other row to its verdict).
TEST(BrokenModuleTable, EveryRowOneVerdictOrAReason) {
    std::vector<BrokenModule> rows = broken_modules();
    ASSERT_GE(rows.size(), 12u);
    for (const BrokenModule& row : rows)
        EXPECT_EQ(row.mistake.rfind("native_", 0) == 0, !row.native_only.empty()) << row.mistake;
}

// Every mistake of the table is named by check and by run, in one line
// each, and neither tool crashes on it: a test per row.
class BrokenModules : public testing::TestWithParam<BrokenModule> {};

TEST_P(BrokenModules, CheckAndRunNameTheMistake) {
    Scratch scratch;
    const BrokenModule& row = GetParam();
    std::string module = "broken_" + row.mistake;
    std::string path = std::string(BROKEN_MODULES_DIR) + "/" + module + ".gau";
    Outcome check = checked({path});
    EXPECT_TRUE(has_line(check.out, row.check_line)) << check.out;
    EXPECT_EQ(check.status, has_line(check.out, module + ": ok") ? 0 : 1) << check.out;

    fs::path script = scratch.folder() / (row.mistake + ".script");
    std::ofstream(script) << "place g " << module << "!broken\ncycle 2\nclick g 5 5\nkill g\n";
    fs::path out = scratch.folder() / "out.txt", err = scratch.folder() / "err.txt";
    std::string command = "'" PANEL_HOST_PROGRAM "' run --trace --modules '" BROKEN_MODULES_DIR "' '" + script.string() +
                          "' > '" + out.string() + "' 2> '" + err.string() + "'";
    int status = std::system(command.c_str());
    std::string run_out = file_text(out), run_err = file_text(err);
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), row.run_status) << run_err;
    if (row.run_line.empty())
        EXPECT_EQ(run_err, "");
    else
        EXPECT_TRUE(has_line(run_err, row.run_line)) << run_err;
    if (!row.trace_line.empty()) {
        EXPECT_TRUE(has_line(run_out, row.trace_line)) << run_out;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenModules, testing::ValuesIn(broken_modules()),
                         [](const testing::TestParamInfo<BrokenModule>& row) { return row.param.mistake; });

// run and render given a panel whose module is cut short: one line naming
// it, status 2, never the loader's bus error. A module whose file is whole
// but whose load faults (a relocation aimed outside its image) is one line
// as a fault in its code is, status 3.
TEST(LoadingModules, AModuleThatCannotLoadStopsRunAndRenderWithOneLine) {
    Scratch scratch;
    fs::path modules = scratch.folder() / "tm";
    fs::create_directory(modules);
    for (const auto& entry : fs::directory_iterator(GAUGE_MODULES_DIR)) fs::copy(entry.path(), modules / entry.path().filename());
    fs::path script = scratch.folder() / "empty.script", out = scratch.folder() / "out.txt", err = scratch.folder() / "err.txt";
    std::ofstream(script) << "cycle 1\n";
    ElfModule marvik = ElfModule::read(module_path("marvik"));
    fs::path panel = fs::path(PANEL_HOST_PROGRAM).parent_path().parent_path() / "panels" / "default";
    auto run = [&](const std::vector<char>& bytes, bool render) {
        std::ofstream(modules / "marvik.gau", std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::string command = "'" PANEL_HOST_PROGRAM "' " + std::string(render ? "render" : "run") + " --modules '" +
                              modules.string() + "' --data '" + scratch.folder().string() + "' " +
                              (render ? "--script '" + script.string() + "' -o '" + (scratch.folder() / "p.png").string() + "'"
                                      : "--panel '" + panel.string() + "' '" + script.string() + "'") +
                              " > '" + out.string() + "' 2> '" + err.string() + "'";
        Outcome outcome;
        int status = std::system(command.c_str());
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.err = file_text(err);
        return outcome;
    };
    for (size_t cut : {1000, 30000, 200000}) {
        for (bool render : {false, true}) {
            SCOPED_TRACE(std::to_string(cut) + (render ? " render" : " run"));
            Outcome outcome = run(std::vector<char>(marvik.bytes.begin(), marvik.bytes.begin() + cut), render);
            EXPECT_EQ(outcome.status, 2);
            ASSERT_EQ(lines_of(outcome.err).size(), 1u) << outcome.err;
            EXPECT_NE(outcome.err.find("marvik.gau: cannot load: it is cut short: "), std::string::npos) << outcome.err;
        }
    }
    std::vector<char> aimed_away = marvik.bytes;
    ASSERT_FALSE(marvik.relocations.empty());
    Elf64_Rela first = marvik.relocation(marvik.relocations.front());
    first.r_offset += std::uint64_t(1) << 40;
    std::memcpy(aimed_away.data() + marvik.relocations.front(), &first, sizeof first);
    for (bool render : {false, true}) {
        Outcome outcome = run(aimed_away, render);
        EXPECT_EQ(outcome.status, 3);
        EXPECT_EQ(outcome.err, "marvik: crashed in load (signal 11)\n");
    }
}

}  // namespace
