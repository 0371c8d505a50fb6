#include "record_walk.h"

#include <cstring>
#include <map>
#include <set>

#include "function_entries.h"
#include "host/core/core.h"
#include "record_tree.h"
#include "resource_walk.h"

namespace {

// WRITE includes the read bit, so asking for it demands both. target() relies on the two being
// different to tell a read-only record from one outside the module.
constexpr unsigned READ = ModuleImage::read, WRITE = ModuleImage::read | ModuleImage::write;
// Counts the NUL: the search covers 256 bytes, so the longest title accepted has 255 characters.
constexpr size_t TITLE_LIMIT = 256;

// The bytes that must be present before kind_fields() reads an element. Version-610 string and
// slider elements count as a bare Element because no field past the header is read from them.
size_t element_record_size(u32 kind, bool v700) {
    switch (kind) {
        case ELEMENT_STATIC_IMAGE: return v700 ? sizeof(v700::StaticImageElement) : sizeof(v610::StaticImageElement);
        case ELEMENT_NEEDLE: return v700 ? sizeof(v700::NeedleElement) : sizeof(v610::NeedleElement);
        case ELEMENT_STRING: return v700 ? sizeof(v700::StringElement) : sizeof(Element);
        case ELEMENT_SLIDER: return v700 ? sizeof(v700::SliderElement) : sizeof(Element);
        case ELEMENT_ICON: return v700 ? sizeof(v700::IconElement) : sizeof(v610::IconElement);
        case ELEMENT_MOVING_IMAGE: return v700 ? sizeof(v700::MovingImageElement) : sizeof(v610::MovingImageElement);
        default: return sizeof(Element);   // only the element header is read
    }
}

// Every kind's record and the longer header are read where the element or
// header is, once that is found aligned for its own type.
static_assert(alignof(v700::GaugeHeader) <= alignof(GaugeHeader));
static_assert(alignof(v610::StaticImageElement) <= alignof(Element) && alignof(v700::StaticImageElement) <= alignof(Element));
static_assert(alignof(v610::NeedleElement) <= alignof(Element) && alignof(v700::NeedleElement) <= alignof(Element));
static_assert(alignof(v610::IconElement) <= alignof(Element) && alignof(v700::IconElement) <= alignof(Element));
static_assert(alignof(v610::MovingImageElement) <= alignof(Element) && alignof(v700::MovingImageElement) <= alignof(Element));
static_assert(alignof(v700::StringElement) <= alignof(Element) && alignof(v700::SliderElement) <= alignof(Element));

// Linkage's entry for gauge i, as defects name it.
std::string gauge_entry(size_t i) {
    std::string name = "gauge_headers[";
    name += std::to_string(i);
    name += ']';
    return name;
}

// A callback field: where it is and the code it names, read through the
// member itself (a reference to a field of a packed record may be
// misaligned).
#define hook(field, name) callback(&(field), reinterpret_cast<const void*>(field), name)

// Where each record the walk reaches starts, and what defects call it: a
// list that reads on into one of them has lost its end.
using RecordStarts = std::map<std::uintptr_t, std::string>;

class Walker {
public:
    Walker(const ModuleFile& module, RecordWalk& walk, RecordStarts* found = nullptr, const RecordStarts* known = nullptr)
        : module_(module), image_(module.image()), walk_(walk), found_(found), known_(known) {}

    // Callbacks must name one of these where the module says where its functions start.
    void hold_callbacks_to(const std::set<std::uintptr_t>* entries) { entries_ = entries; }

    // Walks every gauge as records of this version, whatever its header says.
    void read_as(u32 version) { forced_version_ = version; }

    void module_records() {
        context_ = "Linkage";
        const ModuleLinkage* linkage = module_.linkage();
        if (!image_.holds(linkage, offsetof(ModuleLinkage, gauge_headers))) {
            defect("Linkage does not lie wholly inside the module");
            return;
        }
        if (misaligned<ModuleLinkage>(linkage, "Linkage")) return;
        hook(linkage->module_init, "module_init");
        hook(linkage->module_deinit, "module_deinit");
        std::vector<GaugeHeader*> headers;
        for (size_t i = 0; i < MAX_GAUGES_PER_MODULE; ++i) {
            GaugeHeader* const* entry = &linkage->gauge_headers[i];
            if (!image_.holds(entry, sizeof *entry)) {
                defect("Linkage's gauge list runs out of the module");
                break;
            }
            // Through the packed record: the entry may sit off a pointer's alignment.
            GaugeHeader* header = linkage->gauge_headers[i];
            if (header == nullptr) break;
            std::string field = gauge_entry(i);
            pointer(entry, field);
            headers.push_back(header);
        }
        context_ = "ImportTable";
        if (!image_.holds(module_.import_table(), sizeof(ImportTableRecord), WRITE))
            defect("ImportTable does not lie wholly inside the module's writable data");
        else
            misaligned<ImportTableRecord>(module_.import_table(), "ImportTable");
        for (size_t i = 0; i < headers.size(); ++i) gauge(headers[i], i);
    }

    // One gauge alone, as the records of the given version.
    void gauge_only(GaugeHeader* header, size_t index) { gauge(header, index); }

    // Checks what an install routine handed over rather than what a header names. There is no
    // header to start from, so the context is built from the gauge name given, and gauge_context_
    // is set too because named() strips it from defect names.
    void installed(const std::string& gauge_name, const MouseRect* list, const std::vector<ModuleVar*>& vars) {
        context_ = "gauge \"" + printable(gauge_name) + "\"";
        gauge_context_ = context_;
        if (list != nullptr) mouse_list(list, "the installed click-area list");
        for (ModuleVar* var : vars)
            if (!image_.holds(var, sizeof *var, WRITE))
                defect("its install routine binds a variable that does not lie wholly inside the module's writable data");
            else
                misaligned<ModuleVar>(var, "a variable its install routine binds");
    }

private:
    // Builds a line from module, context and fault, such as: M: gauge "T": element 2: children
    // does not lie wholly inside the module. Callers must have context_ right before they call.
    void defect(const std::string& what) {
        std::string line = printable(module_.name()) + ": ";
        if (!context_.empty()) line += context_ + ": ";
        walk_.defects.push_back(line + what);
    }

    std::string where(const std::string& field) const { return context_.empty() ? field : context_ + ": " + field; }

    // Records the address of the field, not the address stored in it. Callers do this before
    // judging the target, so a field that names a bad address is still listed.
    void pointer(const void* field, const std::string& name) { walk_.pointers.push_back({field, where(name)}); }

    // The map keeps the first name given to an address, so a list reached again through another
    // field stays known by the name it had first.
    void record_start(const void* record, const std::string& name) {
        if (found_ != nullptr) found_->emplace(reinterpret_cast<std::uintptr_t>(record), where(name));
    }

    // A list an element names: "gauge \"T\": element 2's children list".
    void record_start_of_element(const void* record, const std::string& what) {
        if (found_ != nullptr) found_->emplace(reinterpret_cast<std::uintptr_t>(record), context_ + "'s " + what);
    }

    // The record another list or record starts at the address, by its
    // defect name (relative to this gauge where it is one of its own).
    const std::string* record_at(const void* address) const { return record_within(address, 1); }
    // The first record another list or record starts within size bytes from address.
    const std::string* record_within(const void* address, size_t size) const {
        if (known_ == nullptr) return nullptr;
        auto begin = reinterpret_cast<std::uintptr_t>(address);
        auto found = known_->lower_bound(begin);
        return found != known_->end() && found->first - begin < size ? &found->second : nullptr;
    }
    // A version-700 record whose bytes past the version-610 layout holds the
    // start of another record: a sign it was declared as version 610.
    bool note_overlap(const void* record, size_t size_610, size_t size_700) {
        if (known_ == nullptr || size_700 <= size_610) return false;
        auto begin = reinterpret_cast<std::uintptr_t>(record);
        auto next = known_->lower_bound(begin + size_610);
        if (next == known_->end() || next->first >= begin + size_700) return false;
        overlaps_next_ = true;
        return true;
    }

    // Drops the current gauge's prefix, since the defect line carries it already: within gauge
    // "T", the name gauge "T": element 2's children list becomes element 2's children list. A
    // record of another gauge keeps its full name.
    std::string named(const std::string& name) const {
        std::string own = gauge_context_ + ": ";
        return name.rfind(own, 0) == 0 ? name.substr(own.size()) : name;
    }

    // A record read in place must sit where its layout's alignment puts it:
    // elsewhere its fields cannot be read as such. True (and a defect) when it does not.
    template <class T>
    bool misaligned(const void* record, const std::string& name) {
        if (aligned_for<T>(record)) return false;
        defect(name + " is not aligned to " + std::to_string(alignof(T)) + " bytes");
        return true;
    }

    // count records of type T the pointer stored at field names; false (and
    // a defect) when they are not wholly inside or not aligned.
    template <class T>
    bool target(const void* field, const T* record, size_t count, unsigned access, const std::string& name) {
        // Null gives false without a defect, so an optional field can be passed straight in.
        // Callers may read the record only after a true result.
        if (record == nullptr) return false;
        pointer(field, name);
        size_t size = count * sizeof(T);
        if (image_.holds(record, size, access)) return !misaligned<T>(record, name);
        // Reached once the wanted access has failed. If the same bytes can be read, the address is
        // good and only the section is wrong, which deserves its own wording.
        if (access != READ && image_.holds(record, size, READ))
            defect(name + " names a record in a read-only part of the module");
        else
            defect(name + " does not lie wholly inside the module");
        return false;
    }


    // A null callback is allowed and is not recorded. Without a set of entries, lying in the
    // module's code is enough; with one, the address must also equal a function's start.
    void callback(const void* field, const void* code, const std::string& name) {
        if (code == nullptr) return;
        pointer(field, name);
        if (!image_.holds_code(code))
            defect(name + " points outside the module's code");
        else if (entries_ != nullptr && entries_->count(reinterpret_cast<std::uintptr_t>(code)) == 0)
            defect(name + " points into the module's code but not at the start of a function");
    }

    // A NUL-terminated string within limit bytes, wholly inside the module.
    bool string(const void* field, const char* text, const std::string& name, size_t limit) {
        if (text == nullptr) return false;
        pointer(field, name);
        size_t room = image_.readable_from(text);
        if (room == 0) {
            defect(name + " does not lie wholly inside the module");
            return false;
        }
        // The search stops at whichever comes first, the end of readable bytes or the limit. With
        // 40 bytes left and a limit of 256 it covers 40 and says the text runs out of the module;
        // with 1000 left it covers 256 and says no NUL was found within the limit.
        if (std::memchr(text, '\0', std::min(room, limit)) == nullptr) {
            defect(name + (room < limit ? " runs out of the module before its NUL"
                                        : " has no NUL within " + std::to_string(limit) + " bytes"));
            return false;
        }
        return true;
    }

    void gauge(GaugeHeader* header, size_t index) {
        context_ = "Linkage";
        std::string field = gauge_entry(index);
        if (!image_.holds(header, sizeof(GaugeHeader), WRITE)) {
            defect(field + (image_.holds(header, sizeof(GaugeHeader)) ? " names a record in a read-only part of the module"
                                                                       : " does not lie wholly inside the module"));
            return;
        }
        if (misaligned<GaugeHeader>(header, field)) return;
        u32 version = forced_version_ != 0 ? forced_version_ : header->format_version;
        bool v700 = version == GAUGE_VERSION_700;
        if (forced_version_ == 0 && header->format_version == GAUGE_VERSION_700 && !image_.holds(header, sizeof(v700::GaugeHeader), WRITE)) {
            defect(field + " does not lie wholly inside the module's writable data (a version-700 header)");
            return;
        }
        context_ = "gauge " + std::to_string(index);
        if (string(&header->title, header->title, "title", TITLE_LIMIT)) {
            context_ = "gauge \"" + printable(header->title) + "\"";
            walk_.pointers.back().name = where("title");
        }
        gauge_context_ = context_;
        headers_.insert(header);
        if (found_ != nullptr) found_->emplace(reinterpret_cast<std::uintptr_t>(header), context_ + "'s header");
        size_t defects_before = walk_.defects.size();
        if (v700) note_overlap(header, sizeof(GaugeHeader), sizeof(v700::GaugeHeader));
        hook(header->on_query, "on_query");
        hook(header->on_install, "on_install");
        hook(header->on_initialize, "on_initialize");
        hook(header->on_update, "on_update");
        hook(header->on_generate, "on_generate");
        hook(header->on_draw, "on_draw");
        hook(header->on_kill, "on_kill");
        hook(header->service_handler, "service_handler");
        const std::string& gauge_context = gauge_context_;
        if (header->click_areas != nullptr) {
            pointer(&header->click_areas, "click_areas");
            mouse_list(header->click_areas, "click_areas");
        }
        context_ = gauge_context;
        if (target(&header->root_slot, header->root_slot, 1, READ, "root_slot") &&
            target(header->root_slot, *header->root_slot, 1, WRITE, "root_slot[0]")) {
            std::set<const Element*> seen;
            int next = 0;
            walk_element(*header->root_slot, v700, seen, next);
        }
        context_ = gauge_context;
        if (forced_version_ == 0 && overlaps_next_ && walk_.defects.size() > defects_before)
            version_mismatch(header, index, defects_before);
        overlaps_next_ = false;
        misfits_.clear();
    }

    // Records declared for the other version read wrong at every field
    // past the shorter layout. When they read sound as that version, that
    // is the one defect to name.
    void version_mismatch(GaugeHeader* header, size_t index, size_t defects_before) {
        u32 declared = header->format_version;
        if (declared != GAUGE_VERSION_610 && declared != GAUGE_VERSION_700) return;
        u32 other = declared == GAUGE_VERSION_700 ? GAUGE_VERSION_610 : GAUGE_VERSION_700;
        RecordWalk trial;
        Walker reader(module_, trial, nullptr, known_);
        reader.read_as(other);
        reader.headers_ = headers_;
        reader.gauge_only(header, index);
        if (!trial.sound()) return;
        walk_.defects.resize(defects_before);
        std::string says = " but its header says " + std::to_string(declared);
        // Each record that misfits is named; the header itself, when only it does.
        for (const std::string& element : misfits_) {
            context_ = element;
            defect("its record is a version-" + std::to_string(other) + " record" + says);
        }
        context_ = gauge_context_;
        if (misfits_.empty()) defect("its records are version-" + std::to_string(other) + " records" + says);
    }

    void walk_element(Element* element, bool v700, std::set<const Element*>& seen, int& next) {
        if (seen.count(element) != 0 || seen.size() >= MAX_TREE_ELEMENTS) return;
        seen.insert(element);
        context_ = gauge_context_ + ": element " + std::to_string(next++);
        if (found_ != nullptr) found_->emplace(reinterpret_cast<std::uintptr_t>(element), context_);
        size_t size = element_record_size(element->kind, v700);
        bool overlapped = v700 && note_overlap(element, element_record_size(element->kind, false), size);
        size_t defects_before = walk_.defects.size();
        bool as_610 = v700 && reads_as_610(element);
        if (as_610) size = element_record_size(element->kind, false);
        if (!image_.holds(element, size, WRITE)) {
            defect("the record does not lie wholly inside the module's writable data");
            return;
        }
        // By value: a pointer field of a packed record may sit off its own alignment.
        const GaugeHeader* owner = element->owner;
        if (owner != nullptr && headers_.count(owner) == 0) {
            // inspect names the owner by its title
            if (target(&element->owner, element->owner, 1, READ, "owner"))
                string(&element->owner->title, element->owner->title, "owner's title", TITLE_LIMIT);
        } else if (element->owner != nullptr) {
            pointer(&element->owner, "owner");
        }
        if (element->failure_list != nullptr) {
            pointer(&element->failure_list, "failure_list");
            record_start_of_element(element->failure_list, "failure_list");
            for (size_t row = 0; row < MAX_FAILURE_ROWS; ++row) {
                const FailureRecord* record = &element->failure_list[row];
                if (!image_.holds(record, sizeof *record)) {
                    defect(row == 0 ? "failure_list does not lie wholly inside the module"
                                    : "failure_list runs out of the module before its end row");
                    break;
                }
                if (row == 0 && misaligned<FailureRecord>(record, "failure_list")) break;
                if (record->failure_id == 0) break;
            }
        }
        kind_fields(element, v700 && !as_610);
        // A record the header's version misfits, named should the whole gauge read sound as version 610.
        if (as_610 || (overlapped && walk_.defects.size() > defects_before)) misfits_.push_back(context_);
        if (element->children == nullptr) return;
        pointer(&element->children, "children");
        record_start_of_element(element->children, "children list");
        std::vector<Element*> children;
        for (size_t i = 0; i < MAX_CHILDREN; ++i) {
            Element* const* entry = &element->children[i];
            if (const std::string* other = i > 0 ? record_at(entry) : nullptr) {
                defect("its children list has no end (it runs into " + named(*other) + ")");
                break;
            }
            if (!image_.holds(entry, sizeof *entry)) {
                defect(i == 0 ? "children does not lie wholly inside the module"
                              : "children runs out of the module before its null end");
                break;
            }
            if (i == 0 && misaligned<Element*>(entry, "children")) break;
            if (*entry == nullptr) break;
            // A list that runs into other data is reported once, where it leaves the module.
            if (!target(entry, *entry, 1, WRITE, "children[" + std::to_string(i) + "]")) break;
            children.push_back(*entry);
        }
        std::string here = context_;
        for (Element* child : children) {
            walk_element(child, v700, seen, next);
            context_ = here;
        }
    }

    // Whether code is the start of one of the module's functions.
    bool names_function(const void* code) const {
        return code != nullptr && image_.holds_code(code) &&
               (entries_ == nullptr || entries_->count(reinterpret_cast<std::uintptr_t>(code)) != 0);
    }

    // A version-610 record in a version-700 tree: it sets a version-610
    // hook, and where version 700 reads its own hooks (past the record's
    // end, or in its host words) it names none, or runs out of the
    // module's data. True (and the defect) when so: it is then read as the
    // version-610 record it is.
    bool reads_as_610(Element* element) {
        if (forced_version_ != 0 || !image_.holds(element, element_record_size(element->kind, false), WRITE)) return false;
        bool fits_700 = image_.holds(element, element_record_size(element->kind, true), WRITE);
        bool hook_610 = false, hook_700 = false;
        switch (element->kind) {
            case ELEMENT_NEEDLE:
                hook_610 = element_record<v610::NeedleElement>(element)->var_hook != nullptr;
                hook_700 = fits_700 && names_function(reinterpret_cast<const void*>(
                                           element_record<v700::NeedleElement>(element)->element_hook));
                break;
            case ELEMENT_ICON:
                hook_610 = element_record<v610::IconElement>(element)->var_hook != nullptr;
                hook_700 = fits_700 && names_function(reinterpret_cast<const void*>(
                                           element_record<v700::IconElement>(element)->element_hook));
                break;
            case ELEMENT_MOVING_IMAGE: {
                auto* moving = element_record<v610::MovingImageElement>(element);
                hook_610 = moving->x_hook != nullptr || moving->y_hook != nullptr;
                if (fits_700) {
                    auto* full = element_record<v700::MovingImageElement>(element);
                    hook_700 = names_function(reinterpret_cast<const void*>(full->x_element_hook)) ||
                               names_function(reinterpret_cast<const void*>(full->y_element_hook));
                }
                break;
            }
            default:
                break;
        }
        if (!hook_610 || hook_700) return false;
        defect("its record is a version-610 record but its header says 700");
        return true;
    }

    void kind_fields(Element* element, bool v700) {
        switch (element->kind) {
            case ELEMENT_NEEDLE: {
                // The version-610 layout serves both versions for the fields they share; the
                // version-700 type is used just for the hook that the longer record adds.
                auto* needle = element_record<v610::NeedleElement>(element);
                hook(needle->var_hook, "var_hook");
                if (needle->angle_table != nullptr) {
                    record_start_of_element(needle->angle_table, "angle_table");
                    // Keeps the checked count between 1 and 256: 0 rows still tests one row,
                    // because the table pointer is set, and 1000 rows tests 256.
                    size_t rows = std::min<size_t>(needle->angle_table_rows, MAX_TABLE_ROWS);
                    target(&needle->angle_table, needle->angle_table, std::max<size_t>(rows, 1), WRITE, "angle_table");
                }
                if (v700) hook(element_record<v700::NeedleElement>(element)->element_hook, "element_hook");
                break;
            }
            case ELEMENT_STRING:
                if (v700) hook(element_record<v700::StringElement>(element)->element_hook, "element_hook");
                break;
            case ELEMENT_SLIDER:
                if (v700) {
                    hook(element_record<v700::SliderElement>(element)->x_hook, "x_hook");
                    hook(element_record<v700::SliderElement>(element)->y_hook, "y_hook");
                }
                break;
            case ELEMENT_ICON:
                hook(element_record<v610::IconElement>(element)->var_hook, "var_hook");
                if (v700) hook(element_record<v700::IconElement>(element)->element_hook, "element_hook");
                break;
            case ELEMENT_MOVING_IMAGE:
                hook(element_record<v610::MovingImageElement>(element)->x_hook, "x_hook");
                hook(element_record<v610::MovingImageElement>(element)->y_hook, "y_hook");
                if (v700) {
                    hook(element_record<v700::MovingImageElement>(element)->x_element_hook, "x_element_hook");
                    hook(element_record<v700::MovingImageElement>(element)->y_element_hook, "y_element_hook");
                }
                break;
            default:
                break;
        }
    }

    void mouse_list(const MouseRect* first, const std::string& name) {
        std::string list_context = context_;
        record_start(first, name);
        ClickListRead read = read_click_list(image_, first, MAX_MOUSE_ENTRIES);
        size_t entries = read.problem == ClickListRead::Problem::none ? read.entries : read.at;
        size_t last = read.problem == ClickListRead::Problem::none ? read.entries - 1 : std::min(read.at, MAX_MOUSE_ENTRIES - 1);
        for (size_t i = 1; i <= last; ++i)
            // Another record may start part way into an entry: the list ran into the gap before it.
            if (const std::string* other = record_within(&first[i], sizeof(MouseRect))) {
                defect(name + " has no end of list (it runs into " + named(*other) + ")");
                return;
            }
        using Problem = ClickListRead::Problem;
        switch (read.problem) {
            case Problem::none:
                break;
            case Problem::misaligned:
                defect(name + " is not aligned to " + std::to_string(alignof(MouseRect)) + " bytes");
                return;
            case Problem::outside:
                defect(read.at == 0 ? name + " does not lie wholly inside the module"
                                    : name + " runs out of the module before its end of list");
                break;
            case Problem::unended:
                defect(name + " has no end of list after its group end (entry " + std::to_string(read.at) +
                       " is no end of list)");
                break;
            case Problem::too_long:
                defect(name + " has no end of list within " + std::to_string(MAX_MOUSE_ENTRIES) + " entries");
                break;
        }
        // The handlers of the entries read as the list's own.
        for (size_t i = 0; i < entries; ++i) {
            context_ = where(name + " entry " + std::to_string(i));
            hook(first[i].on_click, "on_click");
            context_ = list_context;
        }
        context_ = list_context;
    }

    const ModuleFile& module_;
    const ModuleImage& image_;
    RecordWalk& walk_;
    RecordStarts* found_;
    const RecordStarts* known_;
    const std::set<std::uintptr_t>* entries_ = nullptr;
    u32 forced_version_ = 0;
    bool overlaps_next_ = false;
    std::vector<std::string> misfits_;   // the elements of this gauge that read as version-610 records
    std::string context_, gauge_context_;
    std::set<const GaugeHeader*> headers_;
};

#undef hook

}  // namespace

namespace {

// A first walk finds where the records start; the second walks with them known.
RecordStarts record_starts(const ModuleFile& module) {
    // Its defects are dropped because the second pass finds them again. A full pass is needed
    // first, since a list in one gauge can run into a record of a gauge not yet reached.
    RecordWalk quiet;
    RecordStarts starts;
    Walker(module, quiet, &starts).module_records();
    return starts;
}

}  // namespace

RecordWalk walk_module_records(const ModuleFile& module) {
    RecordStarts starts = record_starts(module);
    std::optional<std::set<std::uintptr_t>> entries = function_entries(module);
    RecordWalk walk;
    Walker walker(module, walk, nullptr, &starts);
    // The walker keeps a pointer into this local set, so the set must live until the walk ends.
    // When the module yields no entries, callbacks are only held to its code range.
    if (entries) walker.hold_callbacks_to(&*entries);
    walker.module_records();
    walk_resources(module, walk);
    return walk;
}

// Adds to the caller's walk instead of starting a new one, so results from several gauges can
// gather in one place. The record starts are found afresh, which lets an installed list be seen
// running into the module's declared records.
void walk_installed(const ModuleFile& module, const std::string& gauge, const MouseRect* mouse_list,
                    const std::vector<ModuleVar*>& bound_vars, RecordWalk& walk) {
    RecordStarts starts = record_starts(module);
    std::optional<std::set<std::uintptr_t>> entries = function_entries(module);
    Walker walker(module, walk, nullptr, &starts);
    if (entries) walker.hold_callbacks_to(&*entries);
    walker.installed(gauge, mouse_list, bound_vars);
}
