// panel-host check and inspect, as the rooms above use them. The room owns
// the bounds-checked record walk of a module in a child process (records,
// resources, function entries, and under Windows a second load at another
// base) and the record listing. It offers check_command, check_module and
// what run uses to refuse a defective module (here), and the listing
// (record_listing.h). Other rooms include this header only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "record_listing.h"

// Checks one module file in this process, with no child process: its
// defect lines, or the one line "MODULE: ok". stage, when given, hears the
// name of each stage before it starts ("load", "module init", "records",
// "pictures", "install", "kill", "module deinit", "unload"). What a
// fuzzer calls; check_command runs it in a child process per file.
struct ModuleCheck {
    std::vector<std::string> lines;
    bool clean = false;
};
ModuleCheck check_module_file(const std::string& path, const std::function<void(const char* stage)>& stage = {});

// What check finds in a module's records without running any of its code
// or decoding its pictures (of which it reads the sizes their resources
// declare): the lines run, render and view refuse a module with before its
// init runs. Empty when there is nothing.
class ModuleFile;
std::vector<std::string> module_record_defects(ModuleFile& module);

// Every pointer field of a module's records, as "0xOFFSET NAME" lines with
// the field's offset from the start of the module's image.
std::vector<std::string> module_pointer_fields(const std::string& path);

// panel-host check [--pointers] MODULE.gau...: each file in a child
// process of its own, its lines written as soon as it is done. With
// --pointers (for the tests that corrupt module files) it lists each
// module's pointer fields instead, as "MODULE: 0xOFFSET NAME".
int check_command(const std::vector<std::string>& args);
