#include "record_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "host/core/core.h"

// The returned reference points into the children vector, so it lasts only until the next add to
// the same node, which may move the elements. The functions here therefore finish a child first
// and then move it into its parent.
RecordNode& RecordNode::add(RecordNode child) {
    children.push_back(std::move(child));
    return children.back();
}

RecordNode record_object(const std::string& name) {
    RecordNode node;
    node.kind = RecordNode::Kind::object;
    node.name = name;
    return node;
}
RecordNode record_list(const std::string& name) {
    RecordNode node = record_object(name);
    node.kind = RecordNode::Kind::list;
    return node;
}
// hex affects only the text form; the JSON writer prints the integer in decimal whatever the flag
// says.
RecordNode record_integer(const std::string& name, long long value, bool hex) {
    RecordNode node;
    node.kind = RecordNode::Kind::integer;
    node.name = name;
    node.integer = value;
    node.hex = hex;
    return node;
}
RecordNode record_real(const std::string& name, double value) {
    RecordNode node;
    node.kind = RecordNode::Kind::real;
    node.name = name;
    node.real = value;
    return node;
}
RecordNode record_boolean(const std::string& name, bool value) {
    RecordNode node;
    node.kind = RecordNode::Kind::boolean;
    node.name = name;
    node.boolean = value;
    return node;
}
RecordNode record_text(const std::string& name, const std::string& value) {
    RecordNode node;
    node.kind = RecordNode::Kind::text;
    node.name = name;
    node.text = value;
    return node;
}
// Sets only the name, so the node keeps the kind a fresh RecordNode starts with. Absent records
// get such a node instead of being left out, which keeps the field visible in the listing.
RecordNode record_null(const std::string& name) {
    RecordNode node;
    node.name = name;
    return node;
}

namespace {

// The two numbers have no names, which makes this a list of plain numbers that both writers put on
// one line: x 10 and y 20 become [10, 20].
RecordNode point(const std::string& name, PixelPoint p) {
    RecordNode node = record_list(name);
    node.add(record_integer("", p.x));
    node.add(record_integer("", p.y));
    return node;
}

// Records only whether the pointer is set. The address itself can change from one load to the next
// and would make two listings of the same module differ.
template <class Function>
RecordNode callback(const std::string& name, Function function) {
    return record_boolean(name, function != nullptr);
}

RecordNode module_var(const std::string& name, const ModuleVar& var) {
    RecordNode node = record_object(name);
    node.add(record_integer("token_id", var.token_id));
    return node;
}

// Reads at most limit bytes, so text without a terminator is cut rather than read past the limit:
// with a limit of 256, a title of 300 characters gives its first 256. A null pointer gives an
// empty string; callers that want null listed as such test for it first.
std::string bounded_text(const char* text, size_t limit) {
    if (text == nullptr) return "";
    size_t length = strnlen(text, limit);
    return std::string(text, length);
}

RecordNode failure_list(const FailureRecord* first) {
    if (first == nullptr) return record_null("failure_list");
    RecordNode list = record_list("failure_list");
    for (size_t i = 0; i < MAX_FAILURE_ROWS; ++i) {
        RecordNode row = record_object();
        row.add(record_integer("failure_id", first[i].failure_id));
        row.add(record_integer("reaction", first[i].reaction));
        row.add(record_integer("reserved", first[i].reserved));
        list.add(std::move(row));
        // The test follows the add, so the closing row with id 0 is listed too: ids 3, 0 give two
        // rows. Without such a row the list stops at MAX_FAILURE_ROWS.
        if (first[i].failure_id == 0) break;
    }
    return list;
}

RecordNode angle_table(const NonlinearityEntry* table, u32 rows) {
    if (table == nullptr) return record_null("angle_table");
    RecordNode list = record_list("angle_table");
    // The row count comes from the module, so it is capped here. The caller lists angle_table_rows
    // uncapped beside the table, and the two can differ for a very long table.
    for (u32 i = 0; i < rows && i < MAX_TABLE_ROWS; ++i) {
        RecordNode row = record_object();
        row.add(point("target", table[i].target));
        row.add(record_real("at_value", table[i].at_value));
        list.add(std::move(row));
    }
    return list;
}

RecordNode mouse_rects(const std::string& name, const MouseRect* first) {
    if (first == nullptr) return record_null(name);
    RecordNode list = record_list(name);
    for (size_t i = 0; i < MAX_MOUSE_ENTRIES; ++i) {
        const MouseRect& rect = first[i];
        RecordNode entry = record_object();
        // Indexed by entry_type, so the order of the names must follow the numeric values. A type
        // of 4 or more has no name here and appears only as its number.
        static const char* const types[] = {"end of list", "group start", "click area", "group end"};
        entry.add(record_integer("entry_type", rect.entry_type));
        if (rect.entry_type < 4) entry.add(record_text("entry", types[rect.entry_type]));
        RecordNode area = record_list("area");
        // Unnamed numbers in the order x, y, width, height, written on one line.
        for (s32 v : {rect.area.x, rect.area.y, rect.area.width, rect.area.height}) area.add(record_integer("", v));
        entry.add(std::move(area));
        entry.add(record_integer("pointer_shape", rect.pointer_shape));
        entry.add(record_integer("help_text_id", rect.help_text_id, true));
        entry.add(record_integer("event_mask", rect.event_mask, true));
        entry.add(record_integer("key_event", rect.key_event, true));
        entry.add(callback("on_click", rect.on_click));
        entry.add(record_integer("reserved", rect.reserved));
        list.add(std::move(entry));
        // Leaves after the end entry has been added, so the marker and all its fields show in the
        // listing. A list without one ends at MAX_MOUSE_ENTRIES.
        if (rect.entry_type == MOUSE_LIST_END) break;
    }
    return list;
}

// Walks one gauge's element tree depth first and remembers what it has listed. describe_gauge
// makes a new one for each gauge, so an element shared by two gauges is described in full under
// both.
class ElementDescriber {
public:
    explicit ElementDescriber(bool version_700) : v700_(version_700) {}

    RecordNode describe(const std::string& name, Element* element) {
        if (element == nullptr) return record_null(name);
        // Elements stay in seen_ after their subtree is done, so this catches both a loop and an
        // element reached from two parents. The same short node stands in for further elements
        // once MAX_TREE_ELEMENTS have been listed, which bounds the recursion as well.
        if (seen_.count(element) != 0 || seen_.size() >= MAX_TREE_ELEMENTS) {
            RecordNode repeat = record_object(name);
            repeat.add(record_text("repeats", "an element already listed"));
            return repeat;
        }
        // Must come before the children are visited: if A has child B and B has child A, the inner
        // visit to A finds it here and stops. Inserted later, the two would call each other
        // without end.
        seen_.insert(element);
        RecordNode node = record_object(name);
        static const char* const kinds[] = {"static image", "needle", "string", "slider", "icon", "moving image"};
        node.add(record_integer("kind", element->kind));
        if (element->kind < 6) node.add(record_text("kind_name", kinds[element->kind]));
        node.add(record_integer("bitmap_id", element->bitmap_id));
        node.add(point("place", element->place));
        node.add(point("pivot", element->pivot));
        // Only the owner's title is listed. Describing the header itself would lead from the
        // element back to the gauge that holds it.
        node.add(element->owner != nullptr && element->owner->title != nullptr
                     ? record_text("owner", bounded_text(element->owner->title, 256))
                     : record_null("owner"));
        node.add(failure_list(element->failure_list));
        node.add(record_integer("draw_flags", element->draw_flags, true));
        node.add(record_integer("instrument_flags", element->instrument_flags, true));
        node.add(record_integer("reserved", element->reserved));
        kind_fields(node, element);
        // A null pointer is listed as null, while an array whose first entry is null gives an
        // empty list, so the two cases can be told apart.
        if (element->children == nullptr) {
            node.add(record_null("children"));
        } else {
            RecordNode children = record_list("children");
            // The array ends at its first null entry; the limit is tested first, so no entry at or
            // beyond MAX_CHILDREN is read.
            for (size_t i = 0; i < MAX_CHILDREN && element->children[i] != nullptr; ++i)
                children.add(describe("", element->children[i]));
            node.add(std::move(children));
        }
        return node;
    }

private:
    // Adds the fields that belong to the element's kind; a kind without a case gets only the
    // common ones. The v700 record types serve for every gauge version, so a field that only
    // version 700 has must be read under v700_. Otherwise the read would take bytes that an older
    // record does not have there.
    void kind_fields(RecordNode& node, Element* element) {
        switch (element->kind) {
            case ELEMENT_NEEDLE: {
                auto* needle = element_record<v700::NeedleElement>(element);
                node.add(module_var("value_var", needle->value_var));
                node.add(callback("var_hook", needle->var_hook));
                RecordNode pair = record_list("host_pair");
                pair.add(record_integer("", needle->host_pair[0]));
                pair.add(record_integer("", needle->host_pair[1]));
                node.add(std::move(pair));
                node.add(angle_table(needle->angle_table, needle->angle_table_rows));
                node.add(record_integer("angle_table_rows", needle->angle_table_rows));
                node.add(record_integer("turn_limit", needle->turn_limit));
                if (v700_) node.add(callback("element_hook", needle->element_hook));
                break;
            }
            case ELEMENT_STRING: {
                // For other versions a string element shows the common fields only; the slider
                // case does the same.
                if (!v700_) break;
                auto* string = element_record<v700::StringElement>(element);
                RecordNode vars = record_list("text_vars");
                for (const ModuleVar& var : string->text_vars) vars.add(module_var("", var));
                node.add(std::move(vars));
                node.add(point("box_size", string->box_size));
                node.add(record_integer("ink_colour", string->ink_colour, true));
                node.add(record_integer("paper_colour", string->paper_colour, true));
                node.add(record_integer("accent_colour", string->accent_colour, true));
                // The size of the array is the limit, so a name that fills it without a terminator
                // is still read correctly.
                node.add(record_text("face_name", bounded_text(string->face_name, sizeof string->face_name)));
                node.add(record_integer("face_weight", string->face_weight));
                node.add(record_integer("face_charset", string->face_charset));
                node.add(record_integer("layout_flags", string->layout_flags, true));
                node.add(record_integer("char_capacity", string->char_capacity));
                node.add(callback("element_hook", string->element_hook));
                break;
            }
            case ELEMENT_SLIDER: {
                if (!v700_) break;
                auto* slider = element_record<v700::SliderElement>(element);
                node.add(module_var("x_var", slider->x_var));
                node.add(callback("x_hook", slider->x_hook));
                node.add(record_real("x_scale", slider->x_scale));
                node.add(module_var("y_var", slider->y_var));
                node.add(callback("y_hook", slider->y_hook));
                node.add(record_real("y_scale", slider->y_scale));
                break;
            }
            case ELEMENT_ICON: {
                auto* icon = element_record<v700::IconElement>(element);
                node.add(module_var("value_var", icon->value_var));
                node.add(callback("var_hook", icon->var_hook));
                node.add(record_integer("selector_mode", icon->selector_mode));
                node.add(record_real("selector_range", icon->selector_range));
                node.add(record_integer("picture_count", icon->picture_count));
                if (v700_) node.add(callback("element_hook", icon->element_hook));
                break;
            }
            case ELEMENT_MOVING_IMAGE: {
                auto* moving = element_record<v700::MovingImageElement>(element);
                node.add(module_var("x_var", moving->x_var));
                node.add(callback("x_hook", moving->x_hook));
                node.add(record_real("x_min", moving->x_min));
                node.add(record_real("x_max", moving->x_max));
                node.add(module_var("y_var", moving->y_var));
                node.add(callback("y_hook", moving->y_hook));
                node.add(record_real("y_min", moving->y_min));
                node.add(record_real("y_max", moving->y_max));
                if (v700_) {
                    node.add(callback("x_element_hook", moving->x_element_hook));
                    node.add(callback("y_element_hook", moving->y_element_hook));
                }
                break;
            }
            default:
                break;
        }
    }

    // True only for a gauge of version 700; any other version is handled as the older layout.
    bool v700_;
    std::set<Element*> seen_;
};

RecordNode describe_gauge(GaugeHeader* header, const InstalledDeclarations& installed) {
    RecordNode node = record_object();
    bool v700 = header->format_version == GAUGE_VERSION_700;
    node.add(record_integer("format_version", header->format_version));
    node.add(header->title != nullptr ? record_text("title", bounded_text(header->title, 256)) : record_null("title"));
    ElementDescriber elements(v700);
    // A null slot and a slot that holds null both come out as null, the second through describe.
    node.add(header->root_slot != nullptr ? elements.describe("root_slot", *header->root_slot) : record_null("root_slot"));
    node.add(callback("on_query", header->on_query));
    node.add(callback("on_install", header->on_install));
    node.add(callback("on_initialize", header->on_initialize));
    node.add(callback("on_update", header->on_update));
    node.add(callback("on_generate", header->on_generate));
    node.add(callback("on_draw", header->on_draw));
    node.add(callback("on_kill", header->on_kill));
    node.add(record_integer("reserved", header->reserved));
    node.add(record_integer("width_mm", header->width_mm));
    // The size in pixels comes from the background picture that list_module loaded. Without a
    // width above zero the size counts as unknown and is listed as null.
    if (installed.width_px > 0) node.add(point("size_px", {installed.width_px, installed.height_px}));
    else node.add(record_null("size_px"));
    node.add(mouse_rects("click_areas", header->click_areas));
    node.add(callback("service_handler", header->service_handler));
    if (!v700) {
        // Known only by installing the gauge: what its install routine binds and attaches.
        node.add(mouse_rects("installed_click_areas", installed.mouse_list));
        RecordNode vars = record_list("module_variables");
        // Each pointer is followed here, so list_module passes on bound_vars only after
        // walk_installed has found the declarations sound.
        for (ModuleVar* var : installed.bound_vars) vars.add(module_var("", *var));
        node.add(std::move(vars));
    }
    return node;
}

void escape_json(std::string& out, const std::string& text) {
    out += '"';
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, pass
    // the test for below 0x20 and be escaped as control characters. As it is they are copied
    // unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

std::string number_text(double value) {
    std::string out = shortest(value);
    if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
    return out;
}

// Writes the value at the current position, without leading spaces or a final newline; the caller
// has already written the indentation and the name. indent is the depth of the node itself, so its
// children stand one step further in and its closing bracket lines up with pad.
void json(std::string& out, const RecordNode& node, int indent) {
    std::string pad(indent * 2, ' ');
    switch (node.kind) {
        case RecordNode::Kind::object:
        case RecordNode::Kind::list: {
            bool object = node.kind == RecordNode::Kind::object;
            // A list of numbers alone goes on one line. An empty list is not flat, but it skips
            // both the loop and the closing line break, and so still comes out as [].
            bool flat = !object && !node.children.empty() &&
                        std::all_of(node.children.begin(), node.children.end(), [](const RecordNode& c) {
                            return c.kind == RecordNode::Kind::integer || c.kind == RecordNode::Kind::real;
                        });
            out += object ? '{' : '[';
            for (size_t i = 0; i < node.children.size(); ++i) {
                const RecordNode& child = node.children[i];
                if (flat) {
                    out += i > 0 ? ", " : "";
                } else {
                    // Separators go before an item, never after it, so there is no comma behind
                    // the last one.
                    out += i > 0 ? ",\n" : "\n";
                    out += pad + "  ";
                }
                // Only members of an object carry their name; in a list the position is enough and
                // the name is dropped.
                if (object) {
                    escape_json(out, child.name);
                    out += ": ";
                }
                json(out, child, indent + 1);
            }
            if (!flat && !node.children.empty()) out += "\n" + pad;
            out += object ? '}' : ']';
            break;
        }
        case RecordNode::Kind::integer: out += std::to_string(node.integer); break;
        case RecordNode::Kind::real: out += number_text(node.real); break;
        case RecordNode::Kind::boolean: out += node.boolean ? "true" : "false"; break;
        case RecordNode::Kind::text: escape_json(out, node.text); break;
        case RecordNode::Kind::null: out += "null"; break;
    }
}

std::string scalar_text(const RecordNode& node) {
    switch (node.kind) {
        case RecordNode::Kind::integer: {
            if (!node.hex) return std::to_string(node.integer);
            return hex(static_cast<unsigned long long>(node.integer));
        }
        case RecordNode::Kind::real: return number_text(node.real);
        case RecordNode::Kind::boolean: return node.boolean ? "true" : "false";
        case RecordNode::Kind::text: {
            std::string out;
            escape_json(out, node.text);
            return out;
        }
        case RecordNode::Kind::null: return "null";
        default: return "";
    }
}

// The same test as flat in the JSON writer; change both together, or the two formats will lay out
// the same list differently.
bool is_flat_list(const RecordNode& node) {
    return node.kind == RecordNode::Kind::list && !node.children.empty() &&
           std::all_of(node.children.begin(), node.children.end(), [](const RecordNode& c) {
               return c.kind == RecordNode::Kind::integer || c.kind == RecordNode::Kind::real;
           });
}

void text(std::string& out, const RecordNode& node, int indent) {
    std::string pad(indent * 2, ' ');
    for (size_t i = 0; i < node.children.size(); ++i) {
        const RecordNode& child = node.children[i];
        std::string label = child.name;
        if (node.kind == RecordNode::Kind::list) label.assign("[").append(std::to_string(i)).append("]");
        if (is_flat_list(child)) {
            out += pad + label + ": [";
            for (size_t j = 0; j < child.children.size(); ++j)
                out += (j > 0 ? ", " : "") + scalar_text(child.children[j]);
            out += "]\n";
        } else if (child.kind == RecordNode::Kind::object || child.kind == RecordNode::Kind::list) {
            out += pad + label + (child.children.empty() ? (child.kind == RecordNode::Kind::list ? ": []" : ": {}") : ":") + "\n";
            text(out, child, indent + 1);
        } else {
            out += pad + label + ": " + scalar_text(child) + "\n";
        }
    }
}

}  // namespace

RecordNode describe_module(const ModuleFile& module, const std::vector<InstalledDeclarations>& installed_per_gauge) {
    RecordNode root = record_object();
    root.add(record_text("module", module.name()));
    RecordNode linkage = record_object("Linkage");
    // The linkage and the import table are followed without a null test, so the module must have
    // both. list_module gets here only after walk_module_records has found the file sound.
    const ModuleLinkage* record = module.linkage();
    linkage.add(record_integer("module_id", record->module_id, true));
    linkage.add(callback("module_init", record->module_init));
    linkage.add(callback("module_deinit", record->module_deinit));
    RecordNode reserved = record_list("reserved");
    for (u32 word : record->reserved) reserved.add(record_integer("", word));
    linkage.add(std::move(reserved));
    RecordNode gauges = record_list("gauge_headers");
    std::vector<GaugeHeader*> headers = module.gauges();
    // Gauges and declarations are paired by index. If the vector is shorter than the list of
    // headers, the remaining gauges are described with empty declarations instead of reading past
    // its end.
    for (size_t i = 0; i < headers.size(); ++i)
        gauges.add(describe_gauge(headers[i], i < installed_per_gauge.size() ? installed_per_gauge[i] : InstalledDeclarations{}));
    linkage.add(std::move(gauges));
    root.add(std::move(linkage));
    RecordNode import = record_object("ImportTable");
    import.add(record_integer("table_id", module.import_table()->table_id, true));
    import.add(record_integer("reserved", module.import_table()->reserved));
    root.add(std::move(import));
    return root;
}

std::string record_to_json(const RecordNode& node) {
    std::string out;
    json(out, node, 0);
    // The recursive writer ends at the closing bracket, so the final newline is added once here.
    // The text form needs none, as each of its lines already ends with one.
    return out + "\n";
}

std::string record_to_text(const RecordNode& node) {
    std::string out;
    text(out, node, 0);
    return out;
}
