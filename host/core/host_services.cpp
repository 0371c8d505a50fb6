// The services table the host writes into every module's ImportTable. Its
// operations carry no context, so each forwards to the current panel.
// While the panel traces calls, each is logged first, with its arguments
// named by what they are (an element by kind and bitmap, a module by name,
// a header by title), never by address, so that a trace reads the same on
// every run and on every build. An argument is read only once it is found
// inside the calling gauge's module, as check reads records; one that is
// not is named as such and not followed.
#include <algorithm>
#include <cstdio>
#include <string>

#include "text.h"
#include "panel.h"
#include "record_bounds.h"

namespace {

constexpr size_t MAX_TRACED_AREAS = 1024;

const char* const OUTSIDE = "an address outside the module";

// The image of the module whose code calls now; null between calls.
const ModuleImage* calling_image(const Panel& panel) {
    const PlacedGauge* gauge = panel.active_gauge();
    return gauge != nullptr && gauge->module != nullptr ? &gauge->module->image() : nullptr;
}

bool inside(const Panel& panel, const void* record, size_t size) {
    const ModuleImage* image = calling_image(panel);
    return image != nullptr && image->holds(record, size);
}

std::string element_name(const Panel& panel, const Element* element) {
    if (element == nullptr) return "null";
    const PlacedGauge* gauge = panel.active_gauge();
    bool in_tree = gauge != nullptr && element == gauge->root();
    if (gauge != nullptr)
        for (const ElementState& state : gauge->elements) in_tree = in_tree || state.element == element;
    if (!in_tree) return "an element outside the gauge's tree";
    return std::string(element_kind_name(element->kind)) + " " + std::to_string(element->bitmap_id);
}

std::string module_name(const Panel& panel, ModuleHandle handle) {
    for (const auto& gauge : panel.gauges())
        if (gauge->module != nullptr && gauge->module->handle() == handle) return gauge->module->name();
    return handle == nullptr ? "null" : "an unknown module handle";
}

// Only the headers Linkage lists have titles the walk has read.
std::string header_name(const Panel& panel, const GaugeHeader* header) {
    if (header == nullptr) return "null";
    const PlacedGauge* gauge = panel.active_gauge();
    if (gauge == nullptr || gauge->module == nullptr) return OUTSIDE;
    std::vector<GaugeHeader*> listed = gauge->module->gauges();
    if (std::find(listed.begin(), listed.end(), header) == listed.end())
        return inside(panel, header, sizeof *header) ? "a header its Linkage does not list" : OUTSIDE;
    return header->title != nullptr ? quoted(header->title) : "an untitled header";
}

std::string areas_name(const Panel& panel, const MouseRect* first) {
    if (first == nullptr) return "null";
    const ModuleImage* image = calling_image(panel);
    if (image == nullptr) return OUTSIDE;
    ClickListRead read = read_click_list(*image, first, MAX_TRACED_AREAS);
    if (read.problem == ClickListRead::Problem::outside && read.at == 0) return OUTSIDE;
    if (read.problem != ClickListRead::Problem::none) return "a click-area list without its end";
    size_t areas = 0;
    u32 help = 0;
    for (size_t i = 0; i < read.entries; ++i) {
        if (first[i].entry_type == MOUSE_CLICK_AREA) ++areas;
        if (first[i].entry_type == MOUSE_GROUP_START && help == 0) help = first[i].help_text_id;
    }
    std::string name = std::to_string(areas) + (areas == 1 ? " click area" : " click areas");
    return help != 0 ? name + " help " + hex(help) : name;
}

// The size mouse_list_install is given: the root picture's own record, as
// gauges are to pass it, or some other point.
std::string size_name(const Panel& panel, const PixelPoint* size) {
    if (size == nullptr) return "null";
    const PlacedGauge* gauge = panel.active_gauge();
    bool root_size = gauge != nullptr && !gauge->elements.empty() &&
                     size == &gauge->elements.front().host_picture.head.size;
    // Before its tree is installed a gauge has no picture whose size it could pass.
    if (!root_size && !inside(panel, size, sizeof *size)) return OUTSIDE;
    return std::string(root_size ? "root size " : "size ") + std::to_string(size->x) + "x" + std::to_string(size->y);
}

// A variable may be a temporary on the gauge's stack (lookup_var), which
// the host itself reads and writes: it is followed as the host follows it.
std::string var_name(const ModuleVar* var) { return var == nullptr ? "null" : "token " + std::to_string(var->token_id); }

// Logs "call ID OPERATION(ARGUMENTS)" when the panel traces; the arguments
// are only put into words then.
template <class Arguments>
void trace(Panel& panel, const char* operation, Arguments&& arguments) {
    if (!panel.call_trace()) return;
    const PlacedGauge* gauge = panel.active_gauge();
    panel.log().add("call " + (gauge != nullptr ? gauge->id : std::string("-")) + " " + operation + "(" +
                    arguments() + ")");
}

template <class Call>
void on_panel(Call&& call) {
    if (Panel* panel = Panel::current()) call(*panel);
}

void GAUGE_CALL query(Element* root) {
    on_panel([&](Panel& p) {
        trace(p, "element_list_query", [&] { return element_name(p, root); });
        p.element_list_query(root);
    });
}
void GAUGE_CALL install(Element* root, ModuleHandle instance) {
    on_panel([&](Panel& p) {
        trace(p, "element_list_install", [&] { return element_name(p, root) + ", " + module_name(p, instance); });
        p.element_list_install(root, instance);
    });
}
void GAUGE_CALL initialize(Element* root) {
    on_panel([&](Panel& p) {
        trace(p, "element_list_initialize", [&] { return element_name(p, root); });
        p.element_list_initialize(root);
    });
}
void GAUGE_CALL update(Element* root) {
    on_panel([&](Panel& p) {
        trace(p, "element_list_update", [&] { return element_name(p, root); });
        p.element_list_update(root);
    });
}
void GAUGE_CALL generate(Element* root, u32 phase) {
    on_panel([&](Panel& p) {
        trace(p, "element_list_generate", [&] { return element_name(p, root) + ", " + std::to_string(phase); });
        p.element_list_generate(root, phase);
    });
}
void GAUGE_CALL plot(Element* root) {
    on_panel([&](Panel& p) {
        trace(p, "element_list_plot", [&] { return element_name(p, root); });
        p.element_list_plot(root);
    });
}
void GAUGE_CALL kill(Element* root) {
    on_panel([&](Panel& p) {
        trace(p, "element_list_kill", [&] { return element_name(p, root); });
        p.element_list_kill(root);
    });
}
void GAUGE_CALL mouse_install(MouseRect* first, GaugeHeader* header, PixelPoint* size) {
    on_panel([&](Panel& p) {
        trace(p, "mouse_list_install",
              [&] { return areas_name(p, first) + ", " + header_name(p, header) + ", " + size_name(p, size); });
        p.mouse_list_install(first, header, size);
    });
}
void GAUGE_CALL mouse_register(MouseRect* first, GaugeHeader* header) {
    on_panel([&](Panel& p) {
        trace(p, "mouse_list_register", [&] { return areas_name(p, first) + ", " + header_name(p, header); });
        p.mouse_list_register(first, header);
    });
}
void GAUGE_CALL mouse_unregister(MouseRect* first, GaugeHeader* header) {
    on_panel([&](Panel& p) {
        trace(p, "mouse_list_unregister", [&] { return areas_name(p, first) + ", " + header_name(p, header); });
        p.mouse_list_unregister(first, header);
    });
}
s32 GAUGE_CALL window_toggle(u32 window_id) {
    Panel* panel = Panel::current();
    if (panel == nullptr) return 0;
    trace(*panel, "panel_window_toggle", [&] { return std::to_string(window_id); });
    // A panel without that window: nothing opens, and the gauge hears so.
    auto id = static_cast<s32>(window_id);
    if (!panel->toggle_reaches(id)) {
        panel->log().add("window " + std::to_string(id) + " none");
        return 0;
    }
    return panel->panel_window_toggle(window_id);
}
void GAUGE_CALL key_event(u32 id, u32 value) {
    on_panel([&](Panel& p) {
        trace(p, "trigger_key_event", [&] { return hex(id) + ", " + std::to_string(value); });
        p.trigger_key_event(id, value);
    });
}
void GAUGE_CALL initialize_var(ModuleVar* var) {
    on_panel([&](Panel& p) {
        trace(p, "initialize_var", [&] { return var_name(var); });
        p.initialize_var(var);
    });
}
void GAUGE_CALL lookup_var(ModuleVar* var) {
    on_panel([&](Panel& p) {
        trace(p, "lookup_var", [&] { return var_name(var); });
        p.lookup_var(var);
    });
}

HostServices services = {
    .slots_before_0x60 = {},
    .element_list_query = query,
    .element_list_install = install,
    .element_list_initialize = initialize,
    .element_list_update = update,
    .element_list_generate = generate,
    .element_list_plot = plot,
    .slot_0x78 = nullptr,
    .element_list_kill = kill,
    .mouse_list_install = mouse_install,
    .mouse_list_register = mouse_register,
    .mouse_list_unregister = mouse_unregister,
    .panel_window_toggle = window_toggle,
    .trigger_key_event = key_event,
    .slot_0x94 = nullptr,
    .initialize_var = initialize_var,
    .slot_0x9C = nullptr,
    .lookup_var = lookup_var,
};

}  // namespace

HostServices* host_services_table() { return &services; }
