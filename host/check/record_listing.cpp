/*
 * Prints the records of one module as text or JSON, doing the risky work in a child process.
 * inspect_command parses the arguments and hands list_module to run_in_child; on Windows the child
 * is this same command started with --child. list_module walks the records first and goes on to
 * load the module into a panel only when they are sound. Its lines come back through the report,
 * and the parent writes the listing to standard output and everything else to standard error.
 */
#include "record_listing.h"

#include <cstdio>
#include <filesystem>

#include "module_child.h"
#include "host/core/core.h"
#include "record_tree.h"
#include "record_walk.h"

namespace {

// Loads the module, walks its records and, when they are sound, installs
// each version-610 gauge on a private panel to learn what only its install
// routine tells (the variables it binds, the click areas it attaches), then
// lists everything. Nothing is initialised, updated or written.
int list_module(const std::string& path, bool as_json, ChildReport& report) {
    std::string error;
    std::error_code failed;
    std::string full_path = std::filesystem::absolute(path, failed).string();
    if (failed) full_path = path;
    report.stage("load");
    std::unique_ptr<ModuleFile> file = ModuleFile::open(path, &error);
    if (file == nullptr) {
        report.line("panel-host: " + printable(error), true);
        return 1;
    }
    report.stage("records");
    RecordWalk walk = walk_module_records(*file);
    // Defects are reported even when the walk counts as sound; only an unsound one ends the
    // listing here.
    for (const std::string& defect : walk.defects) report.line(defect, true);
    if (!walk.sound()) return 1;

    // Declared before the panel, so that it is destroyed after it.
    EventLog quiet;
    Panel panel(quiet);
    report.stage("module init");
    ModuleFile* module = panel.load_module(full_path, &error);
    if (module == nullptr) {
        report.line("panel-host: " + printable(error), true);
        return 1;
    }
    // Holds one entry per gauge header, in the same order; a gauge that is not installed gets one
    // without variables or click areas.
    std::vector<InstalledDeclarations> installed;
    std::vector<GaugeHeader*> headers = module->gauges();
    for (size_t i = 0; i < headers.size(); ++i) {
        InstalledDeclarations declarations;
        if (headers[i]->format_version == GAUGE_VERSION_610 && headers[i]->title != nullptr) {
            PlaceRequest request;
            request.id = "inspect" + std::to_string(i);
            request.module = full_path;
            request.gauge = headers[i]->title;
            request.install_only = true;
            std::string ignored;
            report.stage("install");
            // A gauge that cannot be placed is no error: the reason is dropped and the gauge is
            // listed without what its install would have told.
            if (PlacedGauge* gauge = panel.place(request, &ignored)) {
                RecordWalk declared;
                // What the install routine declared is walked before it is copied, and copied
                // before the kill below, after which gauge is not used.
                walk_installed(*module, headers[i]->title, gauge->mouse_list, gauge->bound_vars, declared);
                if (declared.sound()) {
                    declarations.bound_vars = gauge->bound_vars;
                    declarations.mouse_list = gauge->mouse_list;
                }
                for (const std::string& defect : declared.defects) report.line(defect, true);
                if (!declared.sound()) return 1;
                report.stage("kill");
                panel.kill(request.id, &ignored);
            }
        }
        // Either pointer may be null; the gauge then has no background to take a size from.
        Element* root = headers[i]->root_slot != nullptr ? *headers[i]->root_slot : nullptr;
        if (root != nullptr)
            if (std::optional<Picture> background = load_bitmap(module->handle(), root->bitmap_id)) {
                declarations.width_px = background->width;
                declarations.height_px = background->height;
            }
        installed.push_back(declarations);
    }
    // Names the stage again, so that a crash while describing is not put down to an install or
    // kill.
    report.stage("records");
    RecordNode tree = describe_module(*module, installed);
    std::string text = as_json ? record_to_json(tree) : record_to_text(tree);
    // Sent line by line because a message holds one line and a newline inside it would become '?'.
    // "a\nb\n" gives two lines, with no empty third.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        report.line(text.substr(start, end - start));
        start = end + 1;
    }
    report.stage("module deinit");
    module->release();
    report.stage("unload");
    // The name is copied out first, so the argument does not hang on the module being unloaded.
    std::string name = module->name();
    panel.unload_module(name, &error);
    return 0;
}

}  // namespace

int inspect_command(const std::vector<std::string>& args) {
    bool as_json = false, child = false;
    std::string path;
    for (const std::string& arg : args) {
        // A second path or an unknown option starting with "--" ends in the usage message and
        // status 2.
        if (arg == "--json")
            as_json = true;
        else if (arg == "--child")
            child = true;   // panel-host.exe listing one file for its parent
        else if (path.empty() && arg.rfind("--", 0) != 0)
            path = arg;
        else {
            std::fputs("usage: panel-host inspect [--json] MODULE.gau\n", stderr);
            return 2;
        }
    }
    if (path.empty()) {
        std::fputs("usage: panel-host inspect [--json] MODULE.gau\n", stderr);
        return 2;
    }
    // Captures locals by reference, which holds because both ways of running it finish before this
    // function returns.
    ChildWork work = [&](ChildReport& report) { return list_module(path, as_json, report); };
    if (child) return serve_as_child(work);
    // The Windows child parses these arguments with the loop above, so they must stay in step with
    // it.
    std::vector<std::string> child_args = {"inspect", "--child"};
    if (as_json) child_args.push_back("--json");
    child_args.push_back(path);
    ChildOutcome outcome = run_in_child(work, child_args);
    std::string name = printable(module_name_of(path));
    for (const ChildLine& line : outcome.lines) std::fprintf(line.error ? stderr : stdout, "%s\n", line.text.c_str());
    // Beside the listing, never in it.
    for (const std::string& line : printed_lines(outcome, name)) std::fprintf(stderr, "%s\n", line.c_str());
    // Comes after the lines the child managed to report, which are printed even when it crashed or
    // timed out; the status is then 1.
    if (!outcome.failure.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), outcome.failure.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    return outcome.status;
}
