/*
 * Validates the modules named on the command line and prints one line for each defect.
 * check_command gives each module a fresh Panel, then the checker reads its linkage, its gauge
 * headers, their element trees and their click areas. Findings are collected rather than thrown,
 * so one bad field does not hide the next. The gauge and element being visited are kept as state,
 * and defect() turns them into the line's prefix. Version-610 gauges are also installed on the
 * panel, because their click areas and variables are known only afterwards.
 */
#include "check.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "panel.h"
#include "record_tree.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Bytes of header that must lie inside the module. The 700 header runs 28 bytes past the 610 one,
// and those extra fields are reached through v700::full_header.
constexpr size_t VERSION_610_HEADER = 88, VERSION_700_HEADER = 116;

// Holds references, so the panel and the module must outlive it. Use one object for one run(),
// since defects_ is not emptied between runs.
class ModuleChecker {
public:
    ModuleChecker(Panel& panel, ModuleFile& module) : panel_(panel), module_(module) {}

    // Linkage defects are added while gauge_ is still empty, so their lines name only the module.
    // The loop then sets gauge_ for the checks below it.
    std::vector<std::string> run() {
        const ModuleLinkage* linkage = module_.linkage();
        if (linkage->module_id != LINKAGE_MODULE_ID) defect("Linkage module id is " + hex(linkage->module_id) + ", not 0x13");
        for (u32 word : linkage->reserved)
            if (word != 0) defect("Linkage reserved words are not 0");
        if (linkage->module_init == nullptr || linkage->module_deinit == nullptr) defect("Linkage has no init or deinit routine");
        if (module_.import_table()->table_id != IMPORT_TABLE_ID)
            defect("ImportTable id is " + hex(module_.import_table()->table_id) + ", not 0x0F");
        std::vector<GaugeHeader*> headers = module_.gauges();
        // A list that fills the limit is taken as one whose null end was not found, so one with
        // exactly MAX_GAUGES_PER_MODULE entries is reported too.
        if (headers.size() == MAX_GAUGES_PER_MODULE) defect("Linkage's gauge list has no null end");
        if (headers.empty()) defect("Linkage lists no gauge");
        std::set<std::string> titles;
        for (GaugeHeader* header : headers) {
            // The length is capped at 256 because the title may lack a NUL. A null title becomes
            // "(untitled)", and a second such gauge is then reported as a duplicate as well.
            gauge_ = header->title != nullptr ? std::string(header->title, strnlen(header->title, 256)) : "(untitled)";
            if (!titles.insert(gauge_).second) defect("two gauges are titled \"" + gauge_ + "\"");
            check_gauge(header);
        }
        return defects_;
    }

private:
    static std::string hex(u32 value) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", value);
        return text;
    }

    // Builds a line such as NAME: gauge "Title": element 2: owner is not the gauge's header. An
    // empty gauge_ or element_ drops its part, which is why element_ is cleared once a check
    // leaves the tree.
    void defect(const std::string& what) {
        std::string where = module_.name();
        if (!gauge_.empty()) where += ": gauge \"" + gauge_ + "\"";
        if (!element_.empty()) where += ": " + element_;
        defects_.push_back(where + ": " + what);
    }

    // The record must lie wholly inside the module's own image.
    void check_inside_module(const void* record, size_t size, const std::string& what) {
#if !defined(_WIN32)
        // Looks up the first and the last byte, so size must be at least 1; for an 88-byte header
        // the last is at offset 87. Both must resolve to one loaded object whose file name
        // contains the module's name, and a failed lookup counts as outside.
        Dl_info first{}, last{};
        if (dladdr(record, &first) == 0 || dladdr(static_cast<const char*>(record) + size - 1, &last) == 0 ||
            first.dli_fbase != last.dli_fbase || first.dli_fname == nullptr ||
            std::string(first.dli_fname).find(module_.name()) == std::string::npos)
            defect(what + " does not lie inside the module (" + std::to_string(size) + " bytes)");
#else
        // Both ends in the image the module's handle names.
        auto image_of = [](const void* address) -> const void* {
            // A module's handle is its base address, and VirtualQuery gives the base of the
            // allocation that holds an address, so the two can be compared directly. A failed
            // query gives null, which does not match.
            MEMORY_BASIC_INFORMATION region{};
            return VirtualQuery(address, &region, sizeof region) != 0 ? region.AllocationBase : nullptr;
        };
        if (image_of(record) != module_.handle() || image_of(static_cast<const char*>(record) + size - 1) != module_.handle())
            defect(what + " does not lie inside the module (" + std::to_string(size) + " bytes)");
#endif
    }

    // Goes from the header to the root, down the tree, then to the click areas. An unknown version
    // ends the check at once, as the record layouts depend on it; so does a missing root, which
    // leaves no tree to visit.
    void check_gauge(GaugeHeader* header) {
        element_.clear();
        u32 version = header->format_version;
        if (version != GAUGE_VERSION_610 && version != GAUGE_VERSION_700) {
            defect("header version is " + std::to_string(version) + ", not 610 or 700");
            return;
        }
        bool v700 = version == GAUGE_VERSION_700;
        check_inside_module(header, v700 ? VERSION_700_HEADER : VERSION_610_HEADER, "the header");
        if (header->title == nullptr || header->title[0] == '\0') defect("the header has no title");
        if (!header->on_query || !header->on_install || !header->on_initialize || !header->on_update ||
            !header->on_generate || !header->on_draw || !header->on_kill)
            defect("the header lacks a lifecycle routine");
        if (header->reserved != 0) defect("the header's reserved word is not 0");
        for (u32 word : header->host_words)
            if (word != 0) defect("a host-owned header word is not 0");
        // A version-610 gauge supplies its click areas from its install routine, so this header
        // field must stay null.
        if (!v700 && (header->click_areas != nullptr || header->service_handler != nullptr))
            defect("a version-610 header sets click_areas or service_handler");
        if (v700) {
            v700::GaugeHeader* full = v700::full_header(header);
            if (full->host_word != 0 || full->parameter_text != nullptr) defect("a host-owned header word is not 0");
            for (u32 word : full->host_words)
                if (word != 0) defect("a host-owned header word is not 0");
        }
        if (header->root_slot == nullptr || *header->root_slot == nullptr) {
            defect("the header names no root element");
            return;
        }
        Element* root = *header->root_slot;
        if (root->kind != ELEMENT_STATIC_IMAGE) defect("the root element is not a static image");
        // No error text is asked for, since check_kind loads a static image's bitmap again and
        // reports the failure there. A size of 0 by 0 turns off the bounds test for click areas.
        auto background = load_bitmap(module_.handle(), root->bitmap_id);
        background_size_ = background ? PixelPoint{background->width, background->height} : PixelPoint{0, 0};
        std::set<Element*> seen;
        int index = 0;
        check_element(header, root, seen, index);
        element_.clear();
        if (v700) {
            check_mouse_list(header->click_areas, "click_areas");
        } else {
            check_installed_610(header);
        }
    }

    // Places the gauge with install_only so that its install routine runs, then reads what the
    // routine attached. The list and the variables must be read before the kill, which also frees
    // the id "check" for the next gauge.
    void check_installed_610(GaugeHeader* header) {
        PlaceRequest request;
        request.id = "check";
        request.module = module_.path();
        request.gauge = header->title;
        request.install_only = true;
        std::string error;
        PlacedGauge* gauge = panel_.place(request, &error);
        if (gauge == nullptr) {
            defect("cannot be installed: " + error);
            return;
        }
        if (gauge->mouse_list == nullptr)
            defect("its install routine attaches no click-area list");
        else
            check_mouse_list(gauge->mouse_list, "the installed click-area list");
        for (ModuleVar* var : gauge->bound_vars)
            if (var->token_id == 0) defect("its install routine binds a variable without a token");
        panel_.kill(request.id, &error);
    }

    // Visits parents before children, numbering from 0 at the root. seen holds the addresses
    // already visited, so a shared element or a loop is reported and not entered again. Once
    // MAX_TREE_ELEMENTS have been visited, further ones are skipped without a line.
    void check_element(GaugeHeader* header, Element* element, std::set<Element*>& seen, int& index) {
        if (seen.count(element) != 0) {
            defect("the element tree reaches one element twice");
            return;
        }
        if (seen.size() >= MAX_TREE_ELEMENTS) return;
        seen.insert(element);
        element_ = "element " + std::to_string(index++);
        bool v700 = header->format_version == GAUGE_VERSION_700;
        // Zero means the version has no such kind, as with a string in a 610 gauge. The layout is
        // then unknown, so neither the other fields nor the children are looked at.
        size_t size = record_size(element->kind, v700);
        if (size == 0) {
            defect("kind " + std::to_string(element->kind) + " is not an element kind of version " +
                   std::to_string(header->format_version));
            return;
        }
        check_inside_module(element, size, "the record");
        if (element->owner != header) defect("owner is not the gauge's header");
        if (element->last_place.x != 0 || element->last_place.y != 0 || element->prior != nullptr)
            defect("a host-owned field is not 0");
        if (element->instrument_flags != 0 || element->reserved != 0) defect("instrument_flags or reserved is not 0");
        if (element->kind != ELEMENT_NEEDLE && (element->pivot.x != 0 || element->pivot.y != 0))
            defect("pivot is set on an element that is not a needle");
        if (element->failure_list != nullptr) {
            size_t row = 0;
            while (row < MAX_FAILURE_ROWS && element->failure_list[row].failure_id != 0) ++row;
            if (row == MAX_FAILURE_ROWS) defect("the failure list has no end row");
        }
        check_kind(header, element, v700);
        if (element->children != nullptr) {
            size_t count = 0;
            while (count < MAX_CHILDREN && element->children[count] != nullptr) ++count;
            if (count == MAX_CHILDREN) defect("the children list has no null end");
            // Each visit below overwrites element_, so this element's name is kept and put back
            // after the loop.
            std::string here = element_;
            for (size_t i = 0; i < count; ++i) check_element(header, element->children[i], seen, index);
            element_ = here;
        }
    }

    static size_t record_size(u32 kind, bool v700) {
        switch (kind) {
            case ELEMENT_STATIC_IMAGE: return v700 ? sizeof(v700::StaticImageElement) : sizeof(v610::StaticImageElement);
            case ELEMENT_NEEDLE: return v700 ? sizeof(v700::NeedleElement) : sizeof(v610::NeedleElement);
            case ELEMENT_STRING: return v700 ? sizeof(v700::StringElement) : 0;
            case ELEMENT_SLIDER: return v700 ? sizeof(v700::SliderElement) : 0;
            case ELEMENT_ICON: return v700 ? sizeof(v700::IconElement) : sizeof(v610::IconElement);
            case ELEMENT_MOVING_IMAGE: return v700 ? sizeof(v700::MovingImageElement) : sizeof(v610::MovingImageElement);
            default: return 0;
        }
    }

    std::optional<Picture> picture(u32 id, const std::string& role) {
        std::string error;
        auto loaded = load_bitmap(module_.handle(), id, &error);
        if (!loaded) defect(role + ": " + error);
        return loaded;
    }

    void check_kind(GaugeHeader* header, Element* element, bool v700) {
        // Bitmap ids of one element lie 1 apart in a 700 gauge and 3 apart in a 610 gauge. An icon
        // of three pictures from id 100 uses 100, 101, 102 in the first and 100, 103, 106 in the
        // second.
        u32 step = v700 ? 1 : 3;
        u32 id = element->bitmap_id;
        switch (element->kind) {
            case ELEMENT_STATIC_IMAGE: {
                if (element_record<v610::StaticImageElement>(element)->host_picture != nullptr)
                    defect("host_picture is not 0 in the module's data");
                picture(id, "its bitmap");
                break;
            }
            case ELEMENT_NEEDLE: {
                auto* needle = element_record<v610::NeedleElement>(element);
                if ((needle->angle_table == nullptr) != (needle->angle_table_rows == 0))
                    defect("angle_table and angle_table_rows disagree");
                if (needle->angle_table_rows > MAX_TABLE_ROWS) defect("angle_table_rows is implausibly large");
                if (v700 && needle->var_hook != nullptr) defect("a version-700 needle sets var_hook");
                picture(id, "its bitmap");
                break;
            }
            case ELEMENT_STRING: {
                auto* string = element_record<v700::StringElement>(element);
                if (id != ELEMENT_NO_BITMAP) defect("a string names a bitmap");
                if (string->text_buffer != nullptr) defect("text_buffer is not 0 in the module's data");
                if (string->char_capacity == 0) defect("char_capacity is 0");
                if (strnlen(string->face_name, sizeof string->face_name) == sizeof string->face_name)
                    defect("face_name has no NUL");
                if (string->element_hook == nullptr) defect("a string has no element_hook");
                break;
            }
            case ELEMENT_SLIDER:
                picture(id, "its bitmap");
                break;
            case ELEMENT_ICON: {
                auto* icon = element_record<v610::IconElement>(element);
                // Leaves the case before the loop below, where a huge count would go on loading
                // bitmaps.
                if (icon->picture_count < 1 || icon->picture_count > 64) {
                    defect("picture_count is " + std::to_string(icon->picture_count));
                    break;
                }
                if (v700 && icon->var_hook != nullptr) defect("a version-700 icon sets var_hook");
                auto first = picture(id, "picture 0");
                for (u32 n = 1; n < icon->picture_count; ++n) {
                    auto next = picture(id + n * step, "picture " + std::to_string(n));
                    // Compared only when both loaded; a picture that did not load already has its
                    // own line.
                    if (first && next && (next->width != first->width || next->height != first->height))
                        defect("picture " + std::to_string(n) + " differs in size from picture 0");
                }
                break;
            }
            case ELEMENT_MOVING_IMAGE: {
                picture(id, "its strip");
                picture(id + step, "its window picture");
                break;
            }
        }
        (void)header;
    }

    // The list must be a single group: a start, click areas, a group end, then the end of list.
    // With two areas these are entry 0, entries 1 and 2, entry 3 and entry 4, and the loop leaves
    // i at 3.
    void check_mouse_list(const MouseRect* first, const std::string& what) {
        element_.clear();
        if (first == nullptr) {
            defect(what + " is missing");
            return;
        }
        if (first[0].entry_type != MOUSE_GROUP_START) defect(what + " does not open with a group start");
        size_t i = 1;
        for (; i < MAX_MOUSE_ENTRIES && first[i].entry_type == MOUSE_CLICK_AREA; ++i) {
            const MouseRect& area = first[i];
            std::string name = what + " entry " + std::to_string(i);
            if (area.area.width <= 0 || area.area.height <= 0) defect(name + " has an empty area");
            if (area.event_mask == 0) defect(name + " answers no event");
            if (area.on_click == nullptr && area.key_event == 0) defect(name + " has neither a handler nor a key event");
            if (area.help_text_id != 0) defect(name + " carries a help text id (group starts do)");
            // An area may touch the edge but not pass it: on a background 100 wide, x 80 with
            // width 20 fits and x 81 does not. Without a background size the test is skipped.
            if (background_size_.x > 0 &&
                (area.area.x < 0 || area.area.y < 0 || area.area.x + area.area.width > background_size_.x ||
                 area.area.y + area.area.height > background_size_.y))
                defect(name + " reaches outside the background bitmap");
        }
        // Start and end entries must hold no click-area data, and for pointer_shape the unset
        // value is -1, not 0. help_text_id is left out because a group start may carry one; the
        // end entries are tested for it separately.
        auto plain = [](const MouseRect& entry) {
            return entry.area.x == 0 && entry.area.y == 0 && entry.area.width == 0 && entry.area.height == 0 &&
                   entry.pointer_shape == -1 && entry.event_mask == 0 && entry.key_event == 0 && entry.on_click == nullptr;
        };
        if (!plain(first[0])) defect(what + ": the group start carries click-area fields");
        // The limit is tested first, so entries i and i + 1 are read only when both lie below
        // MAX_MOUSE_ENTRIES.
        if (i + 1 >= MAX_MOUSE_ENTRIES || first[i].entry_type != MOUSE_GROUP_END || first[i + 1].entry_type != MOUSE_LIST_END) {
            defect(what + " does not close with a group end and the end of list");
            return;
        }
        if (!plain(first[i]) || first[i].help_text_id != 0 || !plain(first[i + 1]) || first[i + 1].help_text_id != 0)
            defect(what + ": the group end or end of list carries fields");
    }

    Panel& panel_;
    ModuleFile& module_;
    std::string gauge_, element_;
    PixelPoint background_size_{};
    std::vector<std::string> defects_;
};

}  // namespace

// Returns 2 for a usage error, 1 when there is at least one defect and 0 when there is none. A
// module that does not load counts as one defect, and the rest are still checked.
int check_command(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fputs("usage: panel-host check MODULE.gau...\n", stderr);
        return 2;
    }
    int defects = 0;
    for (const std::string& path : args) {
        EventLog quiet;
        Panel panel(quiet);
        std::string error;
        ModuleFile* module = panel.load_module(path, &error);
        if (module == nullptr) {
            std::printf("%s\n", error.c_str());
            ++defects;
            continue;
        }
        std::vector<std::string> found = ModuleChecker(panel, *module).run();
        for (const std::string& line : found) std::printf("%s\n", line.c_str());
        if (found.empty()) std::printf("%s: ok\n", module->name().c_str());
        defects += static_cast<int>(found.size());
    }
    return defects == 0 ? 0 : 1;
}
