/*
 * Prints the records of one gauge module as text or JSON for the inspect command. The module is
 * loaded into a temporary panel, its gauges are placed there one at a time just long enough to
 * read what their installation declared, and the results join the module's own records in one tree
 * that goes to standard output.
 */
#include "record_listing.h"

#include <cstdio>

#include "panel.h"
#include "record_tree.h"

// Installs each version-610 gauge on the panel to learn what only its
// install routine tells: the variables it binds and the click areas it
// attaches. Nothing is initialised, updated or written.
static std::vector<InstalledDeclarations> installed_declarations(Panel& panel, ModuleFile& module) {
    std::vector<InstalledDeclarations> result;
    std::vector<GaugeHeader*> headers = module.gauges();
    for (size_t i = 0; i < headers.size(); ++i) {
        InstalledDeclarations declarations;
        if (headers[i]->format_version == GAUGE_VERSION_610 && headers[i]->title != nullptr) {
            PlaceRequest request;
            request.id = "inspect" + std::to_string(i);
            request.module = module.path();
            request.gauge = headers[i]->title;
            request.install_only = true;
            std::string ignored;
            // A gauge that fails to place is no error here: its message is dropped and its entry
            // stays empty.
            if (PlacedGauge* gauge = panel.place(request, &ignored)) {
                declarations.bound_vars = gauge->bound_vars;
                declarations.mouse_list = gauge->mouse_list;
                // Killed only after its declarations are read, and before the next gauge is
                // placed, so the panel holds one inspected gauge at a time.
                panel.kill(request.id, &ignored);
            }
        }
        // Pushed even for skipped gauges, so that result[i] belongs to module.gauges()[i].
        result.push_back(declarations);
    }
    return result;
}

int inspect_command(const std::vector<std::string>& args) {
    bool as_json = false;
    std::string path;
    for (const std::string& arg : args) {
        if (arg == "--json")
            as_json = true;
        else if (path.empty() && arg.rfind("--", 0) != 0)
            path = arg;
        else {
            // A second path or an unknown option ends up here. Usage errors return 2, a module
            // that does not load returns 1.
            std::fputs("usage: panel-host inspect [--json] MODULE.gau\n", stderr);
            return 2;
        }
    }
    if (path.empty()) {
        std::fputs("usage: panel-host inspect [--json] MODULE.gau\n", stderr);
        return 2;
    }
    std::string error;
    EventLog quiet;
    Panel panel(quiet);
    ModuleFile* module = panel.load_module(path, &error);
    if (module == nullptr) {
        std::fprintf(stderr, "panel-host: %s\n", error.c_str());
        return 1;
    }
    RecordNode tree = describe_module(*module, installed_declarations(panel, *module));
    std::fputs((as_json ? record_to_json(tree) : record_to_text(tree)).c_str(), stdout);
    return 0;
}
