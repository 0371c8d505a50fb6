/*
 * Gathers the defects of gauge modules as lines of text, each module in a child run of its own.
 * check_command turns each path into work for a child; that work calls check_module_file, which
 * opens the module, walks its records, and only then lets ModuleChecker read their fields. Records
 * come first and module code second: init, and the install of version-610 gauges, run only if the
 * walk was sound and the linkage can be bound. The checker carries shared state, the current gauge
 * and element names and the background size, which its methods set before they report.
 * module_record_defects gives the record checks alone, and module_pointer_fields lists the pointer
 * fields the walk met.
 */
#include "check.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "module_child.h"
#include "host/core/core.h"
#include "record_tree.h"
#include "record_walk.h"
#include "relocated_load.h"

namespace {

// The most characters a string element may ask for (docs/writing-a-gauge.md):
// its text is sized to fit char_capacity digits across the box.
constexpr u32 STRING_CAPACITY_MAX = 4096;

// Compares raw bytes, so one test serves integers, pointers, arrays and whole structs alike. A
// floating-point field holding -0.0 does not pass, since its sign bit is set.
bool bytes_zero(const void* field, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(field);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// A record's field, by its address and size: a reference to a field of a
// packed record may be misaligned.
#define is_zero(field) bytes_zero(&(field), sizeof(field))
// Both arms are void, so the macro can stand as a plain statement, also after an else. The name is
// evaluated only when the field is not zero, so a good record builds no strings. It calls
// defect(), hence it works only inside ModuleChecker's non-static methods.
#define host_owned(field, name) \
    (is_zero(field) ? void() : defect(std::string(name) + " is host-owned and not 0"))
// Same shape as host_owned, with other wording: these are words that must be 0 by format, not
// words the host fills in.
#define reserved(field, name) (is_zero(field) ? void() : defect(std::string(name) + " is not 0"))

// The checks on records the walk has found wholly inside the module.
class ModuleChecker {
public:
    // The module is held by reference and must outlive every check. With pictures true the stage
    // function must not be empty, because picture() calls it untested; with pictures false it is
    // not called at all.
    ModuleChecker(ModuleFile& module, std::function<void(const char*)> stage, bool pictures = true)
        : module_(module), stage_(std::move(stage)), pictures_(pictures) {}

    // Linkage and ImportTable as the module's data holds them, before the
    // host binds the module (which writes the services pointer).
    void linkage() {
        // The caller must have had an empty answer from linkage_bounds_problem first, because both
        // records are dereferenced here without a test. A wrong field does not stop the method, so
        // one run reports all of them.
        const ModuleLinkage* linkage = module_.linkage();
        const ImportTableRecord* import = module_.import_table();
        if (linkage->module_id != LINKAGE_MODULE_ID) defect("Linkage module id is " + hex(linkage->module_id) + ", not 0x13");
        if (!is_zero(linkage->reserved)) defect("Linkage's reserved words are not 0");
        if (linkage->module_init == nullptr || linkage->module_deinit == nullptr) defect("Linkage has no init or deinit routine");
        if (import->table_id != IMPORT_TABLE_ID) defect("ImportTable id is " + hex(import->table_id) + ", not 0x0F");
        if (import->services != nullptr) defect("ImportTable's services pointer is host-owned and not 0");
        if (import->reserved != 0 || import->reserved2 != nullptr) defect("ImportTable's reserved fields are not 0");
        std::vector<GaugeHeader*> headers = module_.gauges();
        // A list as long as the limit was cut off there and not ended by a null. check_module_file
        // holds the same rule: such a module is not bound.
        if (headers.size() == MAX_GAUGES_PER_MODULE) defect("Linkage's gauge list has no null end");
        if (headers.empty()) defect("Linkage lists no gauge");
    }

    // Requires a sound walk, since headers and everything they point to are read directly. gauge_
    // is set before the checks of each header so that their defects name the gauge, and cleared
    // afterwards so that later module-wide defects do not.
    void gauges() {
        std::set<std::string> titles;
        for (GaugeHeader* header : module_.gauges()) {
            // The title is read to 256 characters at most, so a title without a terminator does
            // not run on. Titles that agree in that much therefore count as the same one.
            gauge_ = header->title != nullptr ? printable(std::string(header->title, strnlen(header->title, 256))) : "(untitled)";
            // insert() gives false in its second member when the title is already in the set,
            // which is how the second gauge of a pair is found.
            if (!titles.insert(gauge_).second) defect("two gauges are titled \"" + gauge_ + "\"");
            check_gauge(header);
        }
        gauge_.clear();
    }

    // What a version-610 install told the host, its click areas held to
    // this gauge's own background.
    void installed(GaugeHeader* header, const PlacedGauge& gauge) {
        // The title must not be null here; check_module_file skips such headers before it installs
        // anything.
        gauge_ = printable(header->title);
        element_.clear();
        // Measured again for this header: gauges() has run over all headers by now and left the
        // size of the last one it measured, which would be the wrong limit for this gauge's click
        // areas.
        background_size_ = background_of(header);
        if (gauge.mouse_before_install)
            defect("its install routine calls mouse_list_install before element_list_install "
                   "(the background's size exists only after it)");
        // A gauge without click areas attaches none.
        if (gauge.mouse_list != nullptr) check_mouse_list(gauge.mouse_list, "the installed click-area list");
        for (ModuleVar* var : gauge.bound_vars) {
            element_.clear();
            if (var->token_id == 0) defect("its install routine binds a variable without a token");
            module_var(*var, "a bound variable");
        }
        gauge_.clear();
    }

    // Builds "MODULE: gauge "TITLE": element N: WHAT", leaving out the gauge or element part while
    // its string is empty. Whoever moves on to another subject must therefore set or clear gauge_
    // and element_ first, or the defect is put down to the wrong place.
    void defect(const std::string& what) {
        std::string where = printable(module_.name());
        if (!gauge_.empty()) where += ": gauge \"" + gauge_ + "\"";
        if (!element_.empty()) where += ": " + element_;
        defects_.push_back(where + ": " + what);
    }

    // Handed out as a changeable list so that check_module_file can add the defects of the walk
    // over installed records in their order among the checker's own.
    std::vector<std::string>& defects() { return defects_; }
    // Lines that leave the module clean: "MODULE: note: ...".
    const std::vector<std::string>& notes() const { return notes_; }
    // The host can install the gauges: every list it walks ends within the walk limits.
    bool installable() const { return installable_; }

private:
    // Checks only the three fields the host writes. The token is left alone here, as installed()
    // demands one of bound variables while variables inside elements may go without.
    void module_var(const ModuleVar& var, const std::string& name) {
        host_owned(var.binding, name + "'s binding");
        host_owned(var.value_type, name + "'s value_type");
        host_owned(var.spare_value, name + "'s spare_value");
    }

    void check_gauge(GaugeHeader* header) {
        element_.clear();
        // The version picks the record layouts used from here on, so an unknown one ends the check
        // of this gauge: its other fields could not be read with any meaning.
        u32 version = header->format_version;
        if (version != GAUGE_VERSION_610 && version != GAUGE_VERSION_700) {
            defect("header version is " + std::to_string(version) + ", not 610 or 700");
            return;
        }
        bool v700 = version == GAUGE_VERSION_700;
        if (header->title == nullptr || header->title[0] == '\0') defect("the header has no title");
        if (!header->on_query || !header->on_install || !header->on_initialize || !header->on_update ||
            !header->on_generate || !header->on_draw || !header->on_kill)
            defect("the header lacks a lifecycle routine");
        reserved(header->reserved, "the header's reserved word");
        host_owned(header->host_words, "the header's host_words");
        // Both fields are part of the header type shared by the two versions, but only version 700
        // may set them. A version-610 gauge hands its click areas over in its install routine, and
        // installed() checks those.
        if (!v700 && (header->click_areas != nullptr || header->service_handler != nullptr))
            defect("a version-610 header sets click_areas or service_handler");
        if (v700) {
            v700::GaugeHeader* full = v700::full_header(header);
            host_owned(full->host_word, "the header's host word at 88");
            host_owned(full->parameter_text, "the header's parameter_text");
            host_owned(full->host_words, "the header's host words from 96");
        }
        // Must come before background_of(), which follows root_slot to the root element without
        // testing either pointer.
        if (header->root_slot == nullptr || *header->root_slot == nullptr) {
            defect("the header names no root element");
            return;
        }
        Element* root = *header->root_slot;
        if (root->kind != ELEMENT_STATIC_IMAGE) defect("the root element is not a static image");
        // Set before check_mouse_list() below, which holds each click area to this size.
        background_size_ = background_of(header);
        std::set<Element*> seen;
        int index = 0;
        check_element(header, root, seen, index);
        element_.clear();
        // element_ was cleared just before, so defects of the click areas name the gauge and not
        // the last element visited.
        if (v700) check_mouse_list(header->click_areas, "click_areas");
    }

    // Walks the tree depth first, parent before children. seen and index are shared by the whole
    // walk of one gauge, so numbers follow the order of visiting: a root with children A and B,
    // where A has one child, gives root 0, A 1, A's child 2 and B 3.
    void check_element(GaugeHeader* header, Element* element, std::set<Element*>& seen, int& index) {
        // An element may have one place in the tree only. Returning here also ends the recursion
        // when a child list leads back to an ancestor.
        if (seen.count(element) != 0) {
            defect("the element tree reaches one element twice");
            return;
        }
        if (seen.size() >= MAX_TREE_ELEMENTS) return;
        seen.insert(element);
        element_ = "element " + std::to_string(index++);
        bool v700 = header->format_version == GAUGE_VERSION_700;
        // Size 0 marks a kind the version does not have. Its fields and children are then left
        // unread, because check_kind() would have no record type to read them as.
        if (record_size(element->kind, v700) == 0) {
            defect("kind " + std::to_string(element->kind) + " is not an element kind of version " +
                   std::to_string(header->format_version));
            return;
        }
        if (element->owner != header) defect("owner is not the gauge's header");
        host_owned(element->last_place, "last_place");
        host_owned(element->prior, "prior");
        if (element->instrument_flags != 0) defect("instrument_flags is not 0");
        reserved(element->reserved, "reserved");
        // A pivot has meaning for needles alone; other kinds must leave both coordinates 0.
        if (element->kind != ELEMENT_NEEDLE && (element->pivot.x != 0 || element->pivot.y != 0))
            defect("pivot is set on an element that is not a needle");
        if (element->failure_list != nullptr) {
            size_t row = 0;
            // Stops at the first row whose failure_id is 0, the end row, or at the limit. The test
            // of row comes first so that no row past the limit is read.
            for (; row < MAX_FAILURE_ROWS && element->failure_list[row].failure_id != 0; ++row)
                reserved(element->failure_list[row].reserved, "failure_list row " + std::to_string(row) + "'s reserved");
            // With an end row found, row is its index, and its reserved field is checked like
            // those of the rows before it. At the limit there is no such row to read.
            if (row == MAX_FAILURE_ROWS) defect("the failure list has no end row");
            else reserved(element->failure_list[row].reserved, "failure_list row " + std::to_string(row) + "'s reserved");
        }
        check_kind(element, v700);
        if (element->children != nullptr) {
            size_t count = 0;
            while (count < MAX_CHILDREN && element->children[count] != nullptr) ++count;
            // Without a null end the children counted so far are still checked, but the module is
            // marked not installable, so the host's own walk over this list is never started from
            // here.
            if (count == MAX_CHILDREN) {
                defect("the children list has no null end");
                installable_ = false;
            }
            // Each recursive call overwrites element_, so the parent's name is kept and put back
            // once its children are done.
            std::string here = element_;
            for (size_t i = 0; i < count; ++i) check_element(header, element->children[i], seen, index);
            element_ = here;
        }
    }

    // Strings and sliders exist in version 700 only, so they give 0 for version 610, as does an
    // unknown kind. check_element() cares only whether the result is 0.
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

    // The size of the background a gauge's click areas lie on, as its
    // resource declares it; 0 by 0 when it has none.
    PixelPoint background_of(GaugeHeader* header) const {
        // A size of 0 by 0 has an effect further on: check_mouse_list() then skips the test
        // against the background's edges, so a missing bitmap does not bring a defect for each
        // click area as well.
        std::optional<DibSize> size = bitmap_size(module_.handle(), (*header->root_slot)->bitmap_id);
        return size ? PixelPoint{size->width, size->height} : PixelPoint{0, 0};
    }

    // A picture an element needs: decoded, or (without pictures) only the
    // size its resource declares.
    std::optional<DibSize> picture(u32 id, const std::string& role) {
        // On this path a picture whose size cannot be read gives no defect, just an empty result.
        // Callers must allow for an empty result on both paths.
        if (!pictures_) return bitmap_size(module_.handle(), id);
        std::string error;
        // The stage is switched for the decoding alone and put back before the outcome is looked
        // at, so a failed decode leaves the stage at "records" too.
        stage_("pictures");
        auto loaded = load_bitmap(module_.handle(), id, &error);
        stage_("records");
        if (!loaded) {
            defect(role + ": " + error);
            return std::nullopt;
        }
        return DibSize{loaded->width, loaded->height};
    }

    void check_kind(Element* element, bool v700) {
        // Picture ids lie 3 apart in version 610 and 1 apart in version 700. An icon with
        // bitmap_id 100 and three pictures uses 100, 103 and 106 in the first, and 100, 101 and
        // 102 in the second.
        u32 step = v700 ? 1 : 3;
        u32 id = element->bitmap_id;
        switch (element->kind) {
            case ELEMENT_STATIC_IMAGE: {
                if (v700) {
                    auto* image = element_record<v700::StaticImageElement>(element);
                    host_owned(image->host_picture, "host_picture");
                    host_owned(image->host_words, "host_words");
                } else {
                    auto* image = element_record<v610::StaticImageElement>(element);
                    host_owned(image->host_picture, "host_picture");
                    host_owned(image->host_words, "host_words");
                }
                picture(id, "its bitmap");
                break;
            }
            case ELEMENT_NEEDLE: {
                // The version-610 record serves both versions for the fields they share; only
                // host_words2 needs the version-700 type.
                auto* needle = element_record<v610::NeedleElement>(element);
                // Pointer and row count must both be set or both be empty. A null table with 5
                // rows and a real table with 0 rows are each a defect; null with 0 is a needle
                // without a table.
                if ((needle->angle_table == nullptr) != (needle->angle_table_rows == 0))
                    defect("angle_table and angle_table_rows disagree");
                // An oversized table bars installation, and the loop below stops at MAX_TABLE_ROWS
                // whatever the count says.
                if (needle->angle_table_rows > MAX_TABLE_ROWS) {
                    defect("angle_table_rows is implausibly large");
                    installable_ = false;
                }
                if (v700 && needle->var_hook != nullptr) defect("a version-700 needle sets var_hook");
                module_var(needle->value_var, "value_var");
                reserved(needle->reserved, "reserved words at 92");
                host_owned(needle->host_words, "host words from 124");
                if (v700) host_owned(element_record<v700::NeedleElement>(element)->host_words2, "host words after element_hook");
                if (needle->angle_table != nullptr)
                    for (u32 row = 0; row < needle->angle_table_rows && row < MAX_TABLE_ROWS; ++row)
                        host_owned(needle->angle_table[row].host_angle, "angle_table row " + std::to_string(row) + "'s host_angle");
                picture(id, "its bitmap");
                break;
            }
            case ELEMENT_STRING: {
                auto* string = element_record<v700::StringElement>(element);
                // Strings are drawn from text, so the id must be the "no bitmap" value, and this
                // case makes no call to picture().
                if (id != ELEMENT_NO_BITMAP) defect("a string names a bitmap");
                host_owned(string->text_buffer, "text_buffer");
                if (string->char_capacity == 0) defect("char_capacity is 0");
                if (string->char_capacity > STRING_CAPACITY_MAX)
                    defect("char_capacity " + std::to_string(string->char_capacity) + " is more than " +
                           std::to_string(STRING_CAPACITY_MAX) +
                           " (a string's text is sized so that its capacity fits across its box)");
                // strnlen returns the full array size only when no NUL lies within it. A name that
                // fills the array to the last byte is therefore a defect.
                if (strnlen(string->face_name, sizeof string->face_name) == sizeof string->face_name)
                    defect("face_name has no NUL");
                if (string->element_hook == nullptr) defect("a string has no element_hook");
                for (int i = 0; i < 3; ++i) module_var(string->text_vars[i], "text_vars[" + std::to_string(i) + "]");
                host_owned(string->host_words, "host words at 144");
                host_owned(string->host_word, "host word at 188");
                host_owned(string->host_words2, "host words at 200");
                host_owned(string->host_words3, "host words at 220");
                reserved(string->reserved, "reserved words at 296");
                break;
            }
            case ELEMENT_SLIDER: {
                auto* slider = element_record<v700::SliderElement>(element);
                module_var(slider->x_var, "x_var");
                module_var(slider->y_var, "y_var");
                reserved(slider->reserved, "reserved word at 100");
                reserved(slider->reserved2, "reserved word at 144");
                host_owned(slider->host_words, "host words from 148");
                picture(id, "its bitmap");
                break;
            }
            case ELEMENT_ICON: {
                auto* icon = element_record<v610::IconElement>(element);
                module_var(icon->value_var, "value_var");
                reserved(icon->reserved, "reserved word at 96");
                reserved(icon->reserved2, "reserved word at 108");
                host_owned(icon->host_words, "host words from 116");
                if (v700 && icon->var_hook != nullptr) defect("a version-700 icon sets var_hook");
                // The break leaves the case before any picture is loaded. A count of 0 has no
                // picture 0 to compare with, and a huge one would send the loop below through that
                // many ids.
                if (icon->picture_count < 1 || icon->picture_count > 64) {
                    defect("picture_count is " + std::to_string(icon->picture_count));
                    break;
                }
                // Picture 0 sets the size the others must match. If it or the other one could not
                // be read the comparison is skipped, so one missing picture does not also count as
                // a size mismatch.
                auto first = picture(id, "picture 0");
                for (u32 n = 1; n < icon->picture_count; ++n) {
                    auto next = picture(id + n * step, "picture " + std::to_string(n));
                    if (first && next && (next->width != first->width || next->height != first->height))
                        defect("picture " + std::to_string(n) + " differs in size from picture 0");
                }
                break;
            }
            case ELEMENT_MOVING_IMAGE: {
                auto* moving = element_record<v610::MovingImageElement>(element);
                module_var(moving->x_var, "x_var");
                module_var(moving->y_var, "y_var");
                reserved(moving->reserved, "reserved word at 108");
                reserved(moving->reserved2, "reserved word at 160");
                if (v700) {
                    auto* full = element_record<v700::MovingImageElement>(element);
                    if (full->x_hook != nullptr || full->y_hook != nullptr) defect("a version-700 moving image sets x_hook or y_hook");
                    host_owned(full->host_words, "host words from 164");
                    host_owned(full->host_words2, "host words after y_element_hook");
                } else {
                    host_owned(moving->host_words, "host words from 164");
                }
                picture(id, "its strip");
                // The window picture is the next id after the strip by the version's step: for a
                // strip with id 200 it is 203 in version 610 and 201 in version 700.
                picture(id + step, "its window picture");
                break;
            }
        }
    }

    // Accepts one form of list: a group start, any number of click areas, a group end, the end of
    // list. The shortest is three entries, with no click area between. Used both for a version-700
    // header's list and for the one a version-610 install hands over.
    void check_mouse_list(const MouseRect* first, const std::string& what) {
        element_.clear();
        if (first == nullptr) return;   // a gauge may have no click areas
        if (first[0].entry_type != MOUSE_GROUP_START) defect(what + " does not open with a group start");
        reserved(first[0].reserved, what + " entry 0's reserved");
        size_t i = 1;
        // i outlives the loop on purpose: it stops at the first entry that is not a click area,
        // where the group end has to be.
        for (; i < MAX_MOUSE_ENTRIES && first[i].entry_type == MOUSE_CLICK_AREA; ++i) {
            const MouseRect& area = first[i];
            std::string name = what + " entry " + std::to_string(i);
            if (area.area.width <= 0 || area.area.height <= 0) defect(name + " has an empty area");
            if (area.event_mask == 0) defect(name + " answers no event");
            if (area.on_click == nullptr && area.key_event == 0) defect(name + " has neither a handler nor a key event");
            if (area.help_text_id != 0) defect(name + " carries a help text id (group starts do)");
            // Only a note, as the module stays usable: the event is sent but has no effect in this
            // host. An area with a handler is passed over, because its key event is not its only
            // answer to a click.
            if (area.on_click == nullptr && area.key_event != 0 && !host_knows_key_event(area.key_event))
                note(name + ": key event " + hex(area.key_event) +
                     " is not one the host knows: a click only logs it (is the id mistyped?)");
            reserved(area.reserved, name + "'s reserved");
            // The far edge may touch the background's edge but not cross it. On a background 200
            // wide, x 150 with width 50 ends at 200 and passes; width 60 ends at 210 and is a
            // defect.
            if (background_size_.x > 0 &&
                (area.area.x < 0 || area.area.y < 0 || area.area.x + area.area.width > background_size_.x ||
                 area.area.y + area.area.height > background_size_.y))
                defect(name + " reaches outside the background bitmap");
        }
        // Tells whether an entry that only marks structure is empty; its pointer_shape must be -1,
        // not 0. help_text_id is left out because a group start may carry one, so the two closing
        // entries are tested for it separately.
        auto plain = [](const MouseRect& entry) {
            return entry.area.x == 0 && entry.area.y == 0 && entry.area.width == 0 && entry.area.height == 0 &&
                   entry.pointer_shape == -1 && entry.event_mask == 0 && entry.key_event == 0 && entry.on_click == nullptr;
        };
        if (!plain(first[0])) defect(what + ": the group start carries click-area fields");
        // The limit is tested first so that neither entry is read when i has run to the end. The
        // return is needed for the same reason: the checks below read both entries.
        if (i + 1 >= MAX_MOUSE_ENTRIES || first[i].entry_type != MOUSE_GROUP_END || first[i + 1].entry_type != MOUSE_LIST_END) {
            defect(what + " does not close with a group end and the end of list");
            return;
        }
        if (!plain(first[i]) || first[i].help_text_id != 0 || !plain(first[i + 1]) || first[i + 1].help_text_id != 0)
            defect(what + ": the group end or end of list carries fields");
        reserved(first[i].reserved, what + " entry " + std::to_string(i) + "'s reserved");
        reserved(first[i + 1].reserved, what + " entry " + std::to_string(i + 1) + "'s reserved");
    }

    // Kept apart from defects because check_module_file decides whether a module is clean from the
    // defects alone. No element is named, as notes come only from click areas.
    void note(const std::string& what) {
        std::string where = printable(module_.name()) + ": note:";
        if (!gauge_.empty()) where += " gauge \"" + gauge_ + "\":";
        notes_.push_back(where + " " + what);
    }

    static bool host_knows_key_event(u32 id) {
        for (const KeyEventInfo& known : known_key_events())
            if (known.id == id) return true;
        return false;
    }

    ModuleFile& module_;
    std::function<void(const char*)> stage_;
    bool pictures_;
    // The place defect() puts in front of its text; empty means the defect belongs to the module,
    // or to the gauge, as a whole.
    std::string gauge_, element_;
    PixelPoint background_size_{};
    std::vector<std::string> defects_, notes_;
    // Starts true and is never set back to true once cleared, so one endless list or oversized
    // table in any gauge keeps all gauges of the module from being installed.
    bool installable_ = true;
};

void append(std::vector<std::string>& to, const std::vector<std::string>& lines) { to.insert(to.end(), lines.begin(), lines.end()); }

#undef reserved
#undef host_owned
#undef is_zero

}  // namespace

// Works on a module that is already open, reads sizes of pictures without decoding them, and
// installs nothing. The walk's defects come first, then the checker's; notes are not returned.
std::vector<std::string> module_record_defects(ModuleFile& module) {
    RecordWalk walk = walk_module_records(module);
    // If the linkage itself does not lie in bounds the checker has nothing it may read, so the
    // walk's defects are the whole answer.
    if (!linkage_bounds_problem(module).empty()) return walk.defects;
    ModuleChecker checker(module, [](const char*) {}, false);
    checker.linkage();
    std::vector<std::string> lines = walk.defects;
    // The linkage checks need only the bounds test above, but gauges() follows pointers between
    // records and so needs the whole walk to be sound.
    if (walk.sound()) checker.gauges();
    append(lines, checker.defects());
    return lines;
}

// Runs every check on one file, in stages announced through stage_hook, which may be empty. The
// result holds defects first, then notes, then an "ok" line if there were no defects.
ModuleCheck check_module_file(const std::string& path, const std::function<void(const char*)>& stage_hook) {
    auto stage = [&](const char* name) {
        if (stage_hook) stage_hook(name);
    };
    ModuleCheck result;
    std::string error;
    // The panel loads by path only when the argument reads as one.
    std::error_code failed;
    std::string full_path = std::filesystem::absolute(path, failed).string();
    if (failed) full_path = path;
    stage("load");
    std::string why;
    std::unique_ptr<ModuleFile> file = ModuleFile::open(path, &error, &why);
    if (file == nullptr) {
        result.lines.push_back(printable(module_name_of(path)) + ": " + printable(why));
        return result;
    }
    stage("records");
    // Nothing is read of the records, nor any module code run, before the
    // walk has found them inside the module.
    RecordWalk walk = walk_module_records(*file);
    ModuleChecker checker(*file, stage);
    bool linkage_readable = linkage_bounds_problem(*file).empty();
    if (linkage_readable) checker.linkage();
    append(result.lines, walk.defects);
    // The order of the conditions matters: the two ids and the gauge list are read only after
    // linkage_readable has held. A module failing any of these is never handed to the panel,
    // whatever the walk said.
    bool bindable = linkage_readable && file->linkage()->module_id == LINKAGE_MODULE_ID &&
                    file->import_table()->table_id == IMPORT_TABLE_ID && file->gauges().size() < MAX_GAUGES_PER_MODULE;
    if (walk.sound()) checker.gauges();

    // Module code runs only on records found sound: module init, and the
    // query, install and kill of each version-610 gauge.
    {
        // A block of its own, so that the panel and its log are destroyed before the file is
        // closed below.
        EventLog quiet;
        Panel panel(quiet);
        ModuleFile* bound = nullptr;
        if (bindable && walk.sound()) {
            stage("module init");
            bound = panel.load_module(full_path, &error);
            if (bound == nullptr) checker.defect("cannot be bound: " + error);
        }
        // Beyond a sound walk this asks that all lists end within limits, since placing a gauge
        // makes the host walk them.
        if (bound != nullptr && walk.sound() && checker.installable()) {
            for (GaugeHeader* header : bound->gauges()) {
                // Version-700 gauges are skipped because their click areas stand in the header,
                // where gauges() has checked them. A null title is skipped because the request
                // names its gauge by title, and a string cannot be made from null.
                if (header->format_version != GAUGE_VERSION_610 || header->title == nullptr) continue;
                PlaceRequest request;
                // Each gauge is placed under the same id, so one must be killed before the next is
                // placed. A failed place goes to the next gauge without a kill.
                request.id = "check";
                request.module = full_path;
                request.gauge = header->title;
                request.install_only = true;
                stage("install");
                PlacedGauge* gauge = panel.place(request, &error);
                stage("records");
                if (gauge == nullptr) {
                    checker.defect("gauge \"" + printable(header->title) + "\" cannot be installed: " + printable(error));
                    continue;
                }
                // What the install routine handed over was not there for the first walk, so it
                // gets a walk of its own before installed() reads it. This must happen before the
                // kill below, while the placed gauge still exists.
                RecordWalk installed;
                walk_installed(*bound, header->title, gauge->mouse_list, gauge->bound_vars, installed);
                append(checker.defects(), installed.defects);
                if (installed.sound()) checker.installed(header, *gauge);
                stage("kill");
                panel.kill(request.id, &error);
            }
        }
        // Deinit comes before unload, because the routine's code is part of the module. It is done
        // whether or not any gauge was installed, as binding alone has already run module init.
        if (bound != nullptr) {
            stage("module deinit");
            bound->release();
            stage("unload");
            std::string name = bound->name();
            panel.unload_module(name, &error);
        }
        // Named again for the panel's destructor, which runs at the closing brace, also when no
        // module was bound.
        stage("unload");
    }
    // From here on the checker may only be asked for its collected lines. defect() and the checks
    // go through module_, which refers to the object destroyed here.
    file.reset();
    append(result.lines, checker.defects());
#if defined(_WIN32)
    if (bindable) append(result.lines, relocated_defects(path, result.lines, stage));
#endif
    // Decided before the notes are added, so they cannot make a module unclean. A module with one
    // note and no defect gives the note's line followed by its "ok" line.
    result.clean = result.lines.empty();
    append(result.lines, checker.notes());
    if (result.clean) result.lines.push_back(printable(module_name_of(path)) + ": ok");
    return result;
}

std::vector<std::string> module_pointer_fields(const std::string& path) {
    std::string error, why;
    std::unique_ptr<ModuleFile> file = ModuleFile::open(path, &error, &why);
    if (file == nullptr) return {printable(why)};   // the caller names the module
    std::vector<std::string> lines;
    // The temporary walk lives for the whole loop because pointers is a data member of it. Behind
    // a member function returning a reference, it would be gone before the first pass in C++
    // before C++23.
    for (const RecordPointer& pointer : walk_module_records(*file).pointers) {
        // Offsets are counted from the image's base, so they do not depend on where the module was
        // loaded: a field at 0x10003010 in an image based at 0x10000000 is listed as offset
        // 0x3010.
        lines.push_back(hex(reinterpret_cast<std::uintptr_t>(pointer.field) - file->image().base()) + " " + pointer.name);
    }
    return lines;
}

// Returns 0 when every module came out with status 0, 1 when any did not, and 2 for a call without
// paths. Options may stand anywhere among the paths, as they are sorted out first.
int check_command(const std::vector<std::string>& args) {
    bool child = false, pointers = false;
    std::vector<std::string> paths;
    for (const std::string& arg : args) {
        if (arg == "--child")
            child = true;   // panel-host.exe checking one file for its parent
        else if (arg == "--pointers")
            pointers = true;
        else
            paths.push_back(arg);
    }
    if (paths.empty()) {
        std::fputs("usage: panel-host check MODULE.gau...\n", stderr);
        return 2;
    }
    auto work_for = [pointers](const std::string& path) -> ChildWork {
        // The path is captured by value, so the work can be kept and run after work_for has
        // returned.
        return [path, pointers](ChildReport& report) {
            if (pointers) {
                std::string name = printable(module_name_of(path));
                for (const std::string& line : module_pointer_fields(path)) report.line(name + ": " + line);
                return 0;
            }
            ModuleCheck result = check_module_file(path, [&](const char* stage) { report.stage(stage); });
            for (const std::string& line : result.lines) report.line(line);
            return result.clean ? 0 : 1;
        };
    };
    // A child handles exactly one file; any other number gives 2, before any module is opened.
    if (child) return paths.size() == 1 ? serve_as_child(work_for(paths[0])) : 2;
    int status = 0;
    for (const std::string& path : paths) {
        // The same job is given in two forms, as a function and as a command line. --pointers has
        // to be repeated in the latter, because a child started from it reads its options afresh.
        std::vector<std::string> child_args = {"check", "--child"};
        if (pointers) child_args.push_back("--pointers");
        child_args.push_back(path);
        ChildOutcome outcome = run_in_child(work_for(path), child_args);
        std::string name = printable(module_name_of(path));
        for (const ChildLine& line : outcome.lines) std::printf("%s\n", line.text.c_str());
        for (const std::string& line : printed_lines(outcome, name)) std::printf("%s\n", line.c_str());
        if (!outcome.failure.empty()) std::printf("%s: %s\n", name.c_str(), outcome.failure.c_str());
        // Flushed after each module so that its lines are out before work on the next one begins.
        std::fflush(stdout);
        // Only ever raised to 1, so a later clean module does not hide an earlier bad one, and the
        // remaining modules are still checked.
        if (outcome.status != 0) status = 1;
    }
    return status;
}
