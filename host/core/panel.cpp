/*
 * Places gauges on a panel, runs their code cycle by cycle and keeps the element states that
 * drawing reads. place loads and binds the module, checks header, size and picture limits, and
 * then installs the gauge. The host drives a version-700 gauge's element tree itself and talks to
 * it through service codes, while a version-610 gauge's own routines call back into the
 * element_list and mouse_list operations. Gauge routines run inside with_gauge, which sets active_
 * so that those operations know whose call they serve. Whatever changes a gauge's look moves its
 * stamp, and stamped_since lists the gauges changed. Teardown runs the other way: gauges retire
 * first, then their module is released, and its file is unloaded last.
 */
#include "panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <type_traits>

#include "aircraft_state.h"
#include "text.h"
#include "host_paths.h"
#include "module_code_faults.h"
#include "record_bounds.h"
#include "needle_geometry.h"
#include "platform/module_resources.h"

namespace {

// The panel opened last. Each panel remembers the one before it in previous_current_ and puts it
// back when it closes, so panels are expected to close in the reverse of the order they opened.
Panel* current_panel = nullptr;
// Shared by all panels and raised before use, so no two installs get the same number and 0 is
// never given out. bind_host_fields reads 0 as elements set by hand.
unsigned long long last_elements_generation = 0;
// One counter for all panels, so a list generation kept from one panel cannot match the list of
// another.
unsigned long long last_gauge_list_generation = 0;
// One callback for the whole process, not one a panel. While it is empty, open_vetted skips the
// check.
Panel::ModuleVetting module_vetting;

// Ends the process as report_unbalanced_call does when a call into gauge
// code left the stack pointer elsewhere than it found it, naming the
// routine called.
inline void expect_balanced(std::uintptr_t before, std::uintptr_t after, const char* routine) {
    if (after == before) [[likely]]
        return;
    // with_gauge has recorded a broad label such as "update"; this narrows it to the hook that was
    // called. A null routine means no module code is recorded as running, and it is left so.
    if (running_module_code.routine != nullptr) running_module_code.routine = routine;
    // Signed, so the report can tell the direction: a pointer of 1000 before and 1008 after gives
    // -8.
    report_unbalanced_call(long(before) - long(after));
}

// A call into gauge code between two reads of the stack pointer: on 32-bit
// Windows a routine declared without GAUGE_CALL leaves it as many bytes off
// as its arguments took. Read around the call itself, not around the host
// code that makes it, whose own frame would put the stack back; elsewhere
// both reads are 0.
template <class Routine, class... Arguments>
[[gnu::always_inline]] inline auto guarded_call(const char* routine, Routine gauge_routine, Arguments... arguments) {
    std::uintptr_t stack = stack_pointer_now();
    // A void result cannot be held in a variable, hence the two branches. In both, the second read
    // follows the call directly, before anything else of the host runs.
    if constexpr (std::is_void_v<decltype(gauge_routine(arguments...))>) {
        gauge_routine(arguments...);
        expect_balanced(stack, stack_pointer_now(), routine);
    } else {
        auto result = gauge_routine(arguments...);
        expect_balanced(stack, stack_pointer_now(), routine);
        return result;
    }
}

// A service code as a routine a fault report names.
const char* service_routine(s32 code) {
    // String literals, because the running-code record keeps the bare pointer while the handler
    // runs: a name built on the spot could be gone when a fault is reported.
    static const char* const names[] = {
        "service handler (code 0)",  "service handler (code 1)",  "service handler (code 2)",
        "service handler (code 3)",  "service handler (code 4)",  "service handler (code 5)",
        "service handler (code 6)",  "service handler (code 7)",  "service handler (code 8)",
        "service handler (code 9)",  "service handler (code 10)", "service handler (code 11)",
        "service handler (code 12)",
    };
    return code >= 0 && code < static_cast<s32>(std::size(names)) ? names[code] : "service handler";
}
// Counts every stamp of every panel. A new panel starts its stamped_from_ here, so it does not
// answer for changes older than itself.
unsigned long long last_state_stamp = 0;

// Bounds the walk over a tree that lives in module data, and with it the number of states a gauge
// can have.
constexpr size_t MAX_ELEMENTS = 4096;
// These bytes follow a string's terminator and hold TEXT_GUARD. refresh_element looks at them
// after the hook has run: any other value there shows that the hook wrote too far.
constexpr size_t TEXT_GUARD_BYTES = 16;
constexpr char TEXT_GUARD = '\x5A';

// Companion pictures follow a bitmap id in steps of 3 (version 610) or 1.
u32 picture_step(const GaugeHeader* header) { return header->format_version == GAUGE_VERSION_610 ? 3 : 1; }

// Rounded half away from zero, as lround does, but in our own double
// arithmetic: the 32-bit C library's rounding runs on x87 registers.
int scaled(int size, double scale) {
    double exact = size * scale;
    // NaN fails both comparisons and also gives 1. The bounds keep the cast defined, and the upper
    // one leaves room for ++whole: the largest whole that gets through is 2147483646.
    if (!(exact > -2147483648.0 && exact < 2147483647.0)) return 1;
    int whole = static_cast<int>(exact);
    double rest = exact - whole;  // exact: whole is exact's integer part
    // 101 pixels at 0.5 are 50.5: whole is 50 and rest 0.5, so the result is 51.
    if (rest >= 0.5) ++whole;
    if (rest <= -0.5) --whole;
    // No picture shrinks to nothing: 3 pixels at 0.1 are 0.3, whole is 0, and the result is 1.
    return std::max(1, whole);
}

// The bitmaps an element's pictures come from: an icon's pictures, a
// moving image's strip and window, else its one bitmap; none for strings.
// At most 64 of them, made without an allocation: every element of every gauge placed asks.
struct PictureIds {
    u32 ids[64];
    u32 count = 0;
    // Does not check for room: the caller must stay within 64. picture_ids stops an icon's loop
    // there and adds at most two ids for other kinds.
    void push_back(u32 id) { ids[count++] = id; }
    const u32* begin() const { return ids; }
    const u32* end() const { return ids + count; }
};

PictureIds picture_ids(const Element* element, u32 step) {
    PictureIds ids;
    switch (element->kind) {
        case ELEMENT_STATIC_IMAGE:
        case ELEMENT_NEEDLE:
        case ELEMENT_SLIDER:
            ids.push_back(element->bitmap_id);
            break;
        case ELEMENT_ICON: {
            // element_record is given a mutable pointer, so const is cast away; the record is only
            // read here.
            u32 count = element_record<v610::IconElement>(const_cast<Element*>(element))->picture_count;
            // An icon with a count of 0 still has its first picture. With bitmap 100, a count of 3
            // and a step of 3 the ids are 100, 103 and 106.
            for (u32 n = 0; n < std::max<u32>(count, 1) && n < 64; ++n) ids.push_back(element->bitmap_id + n * step);
            break;
        }
        // The order matters: strip_shift takes the first picture as the strip and the second as
        // the window.
        case ELEMENT_MOVING_IMAGE:
            ids.push_back(element->bitmap_id);
            ids.push_back(element->bitmap_id + step);
            break;
        default:
            break;
    }
    return ids;
}

// Walks a tree depth first, parents before their children, each element
// once and at most MAX_ELEMENTS of them: visit(element, parent index,
// depth), indices counting the elements in the order visited.
template <class Visit>
void walk_elements(Element* root, Visit&& visit) {
    // An element reached twice is visited once, so a tree whose children point back to a parent
    // still ends.
    std::set<Element*> seen;
    int count = 0;
    std::function<void(Element*, int, int)> step = [&](Element* element, int parent, int depth) {
        if (element == nullptr || seen.count(element) != 0 || seen.size() >= MAX_ELEMENTS) return;
        seen.insert(element);
        visit(element, parent, depth);
        // The number is taken after the visit and before the children, so it equals the element's
        // place in a list that visit appends to. install_elements stores parent indices that rely
        // on this.
        int index = count++;
        // The child list has no count: it runs up to a null pointer.
        if (element->children != nullptr)
            for (Element** child = element->children; *child != nullptr; ++child) step(*child, index, depth + 1);
    };
    step(root, -1, 0);
}

}  // namespace

// Gives the size without decoding the pixels, so size_pictures can judge a whole tree cheaply
// before anything is made.
std::optional<DibSize> bitmap_size(ModuleHandle module, u32 bitmap_id) {
    ResourceHandle found = platform_find_resource(module, PLATFORM_RESOURCE_ID(bitmap_id), PLATFORM_RESOURCE_BITMAP);
    // Integer resource ids are 16 bits wide on Windows, so a larger number names no bitmap, even
    // if the look-up came back with one.
    if (found == nullptr || bitmap_id > 0xFFFF) return std::nullopt;
    const void* bytes = platform_lock_resource(platform_load_resource(module, found));
    return dib_size(bytes, platform_sizeof_resource(module, found));
}

namespace {

// "" when a picture of that size is within the bounds, else why not.
std::string oversized(long long width, long long height) {
    if (width > PLACED_SIDE_MAX || height > PLACED_SIDE_MAX)
        return "a side may be at most " + std::to_string(PLACED_SIDE_MAX) + " pixels";
    // Both sides come from ints, so their product cannot overflow a long long.
    if (width * height > PLACED_PICTURE_MAX_PIXELS)
        return "a picture may hold at most " + std::to_string(PLACED_PICTURE_MAX_PIXELS) + " pixels";
    return "";
}

}  // namespace

const char* element_kind_name(u32 kind) {
    switch (kind) {
        case ELEMENT_STATIC_IMAGE: return "static";
        case ELEMENT_NEEDLE: return "needle";
        case ELEMENT_STRING: return "string";
        case ELEMENT_SLIDER: return "slider";
        case ELEMENT_ICON: return "icon";
        case ELEMENT_MOVING_IMAGE: return "moving";
        default: return "unknown";
    }
}

// Decodes anew at each call; placed_picture is the way to a picture that gauges share. Without a
// picture the reason goes to *error, which may be null when the caller does not want it, and tells
// a missing bitmap from one that cannot be decoded.
std::optional<Picture> load_bitmap(ModuleHandle module, u32 bitmap_id, std::string* error) {
    ResourceHandle found = platform_find_resource(module, PLATFORM_RESOURCE_ID(bitmap_id), PLATFORM_RESOURCE_BITMAP);
    if (found == nullptr || bitmap_id > 0xFFFF) {
        if (error != nullptr) *error = "bitmap " + std::to_string(bitmap_id) + " is missing";
        return std::nullopt;
    }
    const void* bytes = platform_lock_resource(platform_load_resource(module, found));
    std::string why;
    auto picture = decode_dib(bytes, platform_sizeof_resource(module, found), &why);
    if (!picture && error != nullptr) *error = "bitmap " + std::to_string(bitmap_id) + ": " + why;
    return picture;
}

// The panel becomes the current one at once. Its stamp list starts empty, so stamped_from_ is set
// to the latest stamp given: stamped_since refuses any older number.
Panel::Panel(EventLog& log)
    : log_(log),
      gauge_list_generation_(++last_gauge_list_generation),
      stamped_from_(last_state_stamp),
      previous_current_(current_panel) {
    current_panel = this;
}

Panel::~Panel() {
    // The panel closes: gauges still placed get service code 12 and kill, in
    // placement order, so they release what they hold; what they do then is
    // no longer part of the log.
    log_.stream_to(nullptr);
    // Nothing finds a gauge by its id while they close, nor asks which
    // changed: the ids go at once, and the list of those stamped grows no more.
    by_id_.clear();
    // stamp still numbers a closing gauge but no longer lists it, so no pointer to a gauge about
    // to be freed is kept.
    closing_ = true;
    stamped_ = {};
    // Walked by index with the size asked again at each step, so the loop stays valid if code run
    // by retire changes the length of gauges_.
    for (size_t i = 0; i < gauges_.size(); ++i) retire(*gauges_[i]);
    gauges_.clear();
    // Gauges are gone by now, since their kill routines are code of these modules. Modules go last
    // loaded first, and each runs its deinit before pop_back destroys it and unloads its file.
    while (!modules_.empty()) {
        release_module(*modules_.back());
        modules_.pop_back();
    }
    found_modules_.clear();
    // A panel that is no longer the current one leaves the pointer to whichever panel is.
    if (current_panel == this) current_panel = previous_current_;
}

Panel* Panel::current() { return current_panel; }

// Turns a module name into the file to open. An absolute path is taken as it stands, without
// looking whether the file exists; other names are searched in the modules folder. Returns "" on
// failure, with the reason in *error, and fills *name only when it is asked for.
std::string Panel::module_path(const std::string& module, std::string* name, std::string* error) const {
    if (std::filesystem::path(module).is_absolute()) {
        if (name != nullptr) *name = module_name_of(module);
        return module;
    }
    std::string path, known;
    if (!find_module_file(module_files_, modules_folder_, module, path, known, error)) return "";
    if (name != nullptr) *name = known;
    return path;
}

// The look-up is kept under the name as it was written, so "Maker\Pedestal" and
// "maker/pedestal.gau" have an entry each, both pointing to the same module. Null when the module
// is not loaded.
ModuleFile* Panel::find_module(const std::string& name) const {
    if (auto found = found_modules_.find(name); found != found_modules_.end()) return found->second;
    std::string wanted = module_key(name);
    ModuleFile* found = nullptr;
    for (const auto& module : modules_)
        if (module_key(module->name()) == wanted) {
            found = module.get();
            break;
        }
    // Misses are kept too. Every change to modules_ must therefore clear found_modules_, or a
    // module loaded since stays unfound and one unloaded leaves a dangling pointer.
    found_modules_.emplace(name, found);
    return found;
}

// Tells whether load_module would have a file to open, without running anything of it. A module
// already loaded counts even if its file has gone since.
bool Panel::module_available(const std::string& module) const {
    if (find_module(module) != nullptr) return true;
    std::error_code error;
    std::string path = module_path(module, nullptr, nullptr);
    // The overload with an error code returns false where the other would throw.
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Gives the module already loaded under that name, or opens, vets and binds its file. Null on
// failure, and then nothing is added to modules_.
ModuleFile* Panel::load_module(const std::string& module, std::string* error) {
    if (ModuleFile* loaded = find_module(module)) return loaded;
    // The name comes from a script or panel line: quoted in part.
    auto failed = [&]() -> ModuleFile* {
        const std::string quoted = excerpt(module);
        // Messages from further down may hold the whole name. Each occurrence is swapped for the
        // excerpt, and the search goes on behind it, so text just put in is not searched again.
        if (error != nullptr && quoted != module)
            for (size_t at = 0; (at = error->find(module, at)) != std::string::npos; at += quoted.size())
                error->replace(at, module.size(), quoted);
        return nullptr;
    };
    std::string name;
    std::string path = module_path(module, &name, error);
    if (path.empty()) return failed();
    std::unique_ptr<ModuleFile> file = open_vetted(path, name, error);
    // Vetting comes before binding, so a module that fails it never has its init run. On either
    // failure the file is unloaded when the unique_ptr goes out of scope.
    if (file == nullptr || !bind_module(*file, error)) return failed();
    modules_.push_back(std::move(file));
    // The find_module call at the top has just kept this name as not loaded; without the clear the
    // next look-up would repeat that answer.
    found_modules_.clear();
    return modules_.back().get();
}

// Opens the file, or a fresh copy of it when module_copies_ names a folder, and runs the vetting
// on it. The module is loaded but not bound afterwards. The caller owns it, and must drop its
// module_sources_ entry if it gives the file up.
std::unique_ptr<ModuleFile> Panel::open_vetted(const std::string& source, const std::string& name, std::string* error) {
    std::string path = source;
    if (!module_copies_.empty()) {
        // A name no copy had, so that the loader never takes it for one it has loaded.
        static unsigned long long copies_made = 0;
        // The third copy made, of Pedestal.gau, is called "3-Pedestal.gau". The count is static,
        // so panels of one process do not reuse each other's names either.
        std::filesystem::path copy = std::filesystem::path(module_copies_) /
                                     (std::to_string(++copies_made) + "-" + std::filesystem::path(source).filename().string());
        std::error_code failed;
        std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing, failed);
        if (failed) {
            if (error != nullptr) *error = "module " + name + ": cannot copy " + source + ": " + failed.message();
            return nullptr;
        }
        path = copy.string();
    }
    // The name is passed along because it would otherwise be derived from the path, and a copy
    // would be known as "3-Pedestal".
    std::unique_ptr<ModuleFile> file = ModuleFile::open(path, error, nullptr, name);
    if (file == nullptr) return nullptr;
    if (module_vetting) {
        std::vector<std::string> defects = module_vetting(*file);
        if (!defects.empty()) {
            if (error != nullptr) {
                *error = "module " + file->name() + " fails check:";
                for (const std::string& line : defects) *error += "\n" + line;
            }
            // Leaving here destroys the file and so unloads it. Its source has not been noted yet,
            // so there is no entry to take back.
            return nullptr;
        }
    }
    // path() may name the copy, while a reload has to read the original again. The key is an
    // address: an entry left behind could be taken for that of a later module placed at the same
    // address.
    module_sources_[file.get()] = source;
    return file;
}

bool Panel::bind_module(ModuleFile& file, std::string* error) {
    // Recorded so that a fault during init is reported against this module. There is no gauge yet,
    // hence the two nulls.
    RunningCode before = enter_module_code({&file.name(), nullptr, nullptr, "module init"});
    bool bound = file.bind(host_services_table(), error);
    leave_module_code(before);
    if (!bound) module_sources_.erase(&file);
    return bound;
}

const std::string& Panel::module_source(const ModuleFile& module) const {
    auto found = module_sources_.find(&module);
    return found != module_sources_.end() ? found->second : module.path();
}

// Replaces a loaded module by its file as it is now and places its gauges again. The new file is
// opened and vetted, and each placed title looked up in it, before the old module is touched: a
// failure up to there leaves the panel as it was.
bool Panel::reload_module(const std::string& module, std::string* error) {
    ModuleFile* old = find_module(module);
    if (old == nullptr) {
        if (error != nullptr) *error = "module " + excerpt(module) + " is not loaded";
        return false;
    }
    std::unique_ptr<ModuleFile> file = open_vetted(module_source(*old), old->name(), error);
    if (file == nullptr) return false;
    // Its gauges as they were placed, and where they were in the list: they
    // come back there, so that they draw in the same order.
    struct Replaced {
        size_t index;
        PlaceRequest request;
    };
    // All requests are collected first, as copies: kill frees the gauges they are taken from.
    std::vector<Replaced> replaced;
    for (size_t i = 0; i < gauges_.size(); ++i) {
        const PlacedGauge& gauge = *gauges_[i];
        if (gauge.module != old) continue;
        GaugeHeader* header = file->find_gauge(gauge.title);
        if (header == nullptr) {
            if (error != nullptr) *error = "module " + old->name() + " no longer has gauge \"" + excerpt(gauge.title) + "\"";
            // The new file goes away unbound, so the note open_vetted made of it goes too.
            module_sources_.erase(file.get());
            return false;
        }
        PlaceRequest request;
        request.id = gauge.id;
        request.module = old->name();
        request.gauge = gauge.title;
        request.x = gauge.x;
        request.y = gauge.y;
        // At the scale it had: a background drawn at another size shows at its new size.
        Element* root = header->root_slot != nullptr ? *header->root_slot : nullptr;
        if (root != nullptr && bitmap_size(file->handle(), root->bitmap_id)) {
            // A gauge at scale 2 whose background has grown from 100 to 120 pixels comes back 240
            // pixels wide, not 200.
            request.scale_x = gauge.scale_x();
            request.scale_y = gauge.scale_y();
        } else {
            // Without a background bitmap place has nothing to take a size from and demands both
            // width and height.
            request.width = gauge.width;
            request.height = gauge.height;
        }
        // Set only if there was one: a gauge without a parameter gets a null parameter_text, which
        // differs from an empty text.
        if (gauge.has_parameter) request.parameter = gauge.parameter;
        request.window_id = gauge.window_id;
        request.install_only = gauge.install_only;
        replaced.push_back({i, std::move(request)});
    }
    // The gauges' kill code belongs to the old module, so they go before it is released. The id
    // passed is the request's copy, which outlives the gauge.
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) kill(it->request.id, nullptr);
    // Pictures are kept by module handle, and the loader may give a later module the same handle,
    // which would then show these.
    pictures_.forget(old->handle());
    release_module(*old);
    module_sources_.erase(old);
    modules_.erase(std::find_if(modules_.begin(), modules_.end(), [&](const auto& owned) { return owned.get() == old; }));
    found_modules_.clear();
    // The old module and its gauges are gone by this point: if init fails, the panel goes on
    // without them.
    if (!bind_module(*file, error)) return false;
    modules_.push_back(std::move(file));
    found_modules_.clear();
    std::string lost;
    for (const Replaced& gauge : replaced) {
        std::string why;
        // One gauge that cannot be placed does not stop the others: its reason is collected and
        // the result is false at the end.
        if (place(gauge.request, &why) == nullptr) {
            lost += (lost.empty() ? "" : "; ") + gauge.request.id + ": " + why;
            continue;
        }
        // place has appended the gauge. With A, B, C placed and B reloaded, the list is A, C after
        // the kill and A, C, B after placing; rotating from index 1 gives A, B, C. Going through
        // replaced in ascending order puts earlier gauges back first, and the min covers a list
        // shortened by gauges that were lost.
        size_t at = std::min(gauge.index, gauges_.size() - 1);
        std::rotate(gauges_.begin() + static_cast<std::ptrdiff_t>(at), gauges_.end() - 1, gauges_.end());
        positions_stale_ = true;
    }
    // The order changed after place had stamped the gauges. Raising stamped_from_ makes
    // stamped_since refuse older numbers, so whoever asks with one has to look at all gauges
    // again.
    stamped_.clear();
    stamped_from_ = last_state_stamp;
    if (!lost.empty() && error != nullptr) *error = "gauges not placed again: " + lost;
    return lost.empty();
}

// Holds for all panels of the process, and for modules opened from now on; those already loaded
// are not checked again.
void Panel::set_module_vetting(ModuleVetting vetting) { module_vetting = std::move(vetting); }

// Runs the module's deinit but leaves the file loaded. Its gauges must be retired before, and the
// ModuleFile destroyed after.
void Panel::release_module(ModuleFile& module) {
    RunningCode before = enter_module_code({&module.name(), nullptr, nullptr, "module deinit"});
    module.release();
    leave_module_code(before);
}

void Panel::warn_missing_picture(const PlacedGauge& gauge, u32 bitmap_id) {
    // Warns once for each module and bitmap. install_only is tested first, so such a gauge does
    // not use up the warning for one that is placed to be drawn later.
    if (gauge.install_only || !missing_pictures_.insert({gauge.module->name(), bitmap_id}).second) return;
    std::fprintf(stderr, "panel-host: warning: %s: bitmap %u is missing: gauge \"%s\" draws nothing in its place\n",
                 gauge.module->name().c_str(), bitmap_id, gauge.title.c_str());
}

// Refuses while a gauge of the module is placed, because a PlacedGauge points at the module and at
// a header inside it.
bool Panel::unload_module(const std::string& module, std::string* error) {
    ModuleFile* file = find_module(module);
    if (file == nullptr) {
        if (error != nullptr) *error = "module " + excerpt(module) + " is not loaded";
        return false;
    }
    for (const auto& gauge : gauges_) {
        if (gauge->module == file) {
            if (error != nullptr) *error = "module " + excerpt(module) + " still has gauge " + excerpt(gauge->id) + " placed";
            return false;
        }
    }
    // The handle is needed to find the pictures, and deinit needs the code, so the module is
    // erased after both.
    pictures_.forget(file->handle());
    release_module(*file);
    module_sources_.erase(file);
    modules_.erase(std::find_if(modules_.begin(), modules_.end(),
                                [&](const auto& owned) { return owned.get() == file; }));
    found_modules_.clear();
    return true;
}

void Panel::reserve_gauges(size_t more) {
    gauges_.reserve(gauges_.size() + more);
    by_id_.reserve(by_id_.size() + more);
}

// Null for an unknown id, and also for one that place has claimed but not yet filled.
PlacedGauge* Panel::find_gauge(const std::string& id) const {
    auto found = by_id_.find(id);
    return found != by_id_.end() ? found->second : nullptr;
}

// While a gauge's code runs, the operation it calls is taken to be for that gauge, and root is not
// compared. Outside such a call the first placed gauge with that root is taken.
PlacedGauge* Panel::gauge_for(Element* root) {
    if (active_ != nullptr) return active_;
    for (const auto& gauge : gauges_)
        if (gauge->root() == root) return gauge.get();
    return nullptr;
}

// Runs call as code of one gauge. Calls nest: code of one gauge may lead to code of another, so
// the outer gauge, its running-code record and its host fields are put back afterwards. Fields are
// bound again because two placements of one gauge share the records in the module, and the inner
// call may have pointed them at its own states.
template <class Call>
void Panel::with_gauge(PlacedGauge& gauge, const char* routine, Call&& call) {
    PlacedGauge* outer = active_;
    active_ = &gauge;
    bind_host_fields(gauge);
    RunningCode before =
        enter_module_code({&gauge.module->name(), &gauge.title, &gauge.id, routine});
    call();
    // Of what the drawing reads, only the texts are the gauge's code's to
    // write but through the host, which moves the stamp itself.
    if (gauge.has_text) note_texts(gauge);
    leave_module_code(before);
    active_ = outer;
    if (outer != nullptr) bind_host_fields(*outer);
}

// Claims the id, loads the module, checks the header, works out the size and checks the pictures,
// all before any routine of the gauge runs. Each failure on the way returns null and leaves no
// gauge behind, though a module loaded for it stays loaded.
PlacedGauge* Panel::place(const PlaceRequest& request, std::string* error) {
    auto fail = [&](const std::string& why) -> PlacedGauge* {
        if (error != nullptr) *error = why;
        return nullptr;
    };
    // The id is claimed with the one look-up a panel line makes, and given
    // back if the gauge is not placed; no look-up adds an id before then.
    auto [claimed, added] = by_id_.try_emplace(request.id, nullptr);
    if (!added && claimed->second != nullptr) return fail("a gauge named " + excerpt(request.id) + " is already placed");
    // A reference into an unordered_map stays valid when other ids are added, so the slot can be
    // filled after the module has been loaded.
    PlacedGauge*& id_slot = claimed->second;
    // Runs on every way out of place: a slot still null means the gauge was not placed, and the id
    // is free again.
    struct Claim {
        std::unordered_map<std::string, PlacedGauge*>& ids;
        const std::string& id;
        PlacedGauge*& slot;
        ~Claim() {
            if (slot == nullptr) ids.erase(id);
        }
    } claim{by_id_, request.id, id_slot};
    ModuleFile* module = load_module(request.module, error);
    if (module == nullptr) return nullptr;
    GaugeHeader* header = module->find_gauge(request.gauge);
    if (header == nullptr) {
        std::string titles;
        for (GaugeHeader* known : module->gauges())
            titles += (titles.empty() ? "" : ", ") + quoted(known->title != nullptr ? known->title : "");
        return fail("module " + module->name() + " has no gauge titled \"" + excerpt(request.gauge) + "\" (its gauges: " + titles + ")");
    }
    if (header->format_version != GAUGE_VERSION_610 && header->format_version != GAUGE_VERSION_700)
        return fail("gauge \"" + excerpt(request.gauge) + "\" has header version " + std::to_string(header->format_version));
    // Two steps: root_slot points to a variable of the module, and that variable holds the root
    // element.
    if (header->root_slot == nullptr || *header->root_slot == nullptr)
        return fail("gauge \"" + excerpt(request.gauge) + "\" has no root element");

    auto gauge = std::make_unique<PlacedGauge>();
    gauge->id = request.id;
    gauge->title = request.gauge;
    gauge->module = module;
    gauge->header = header;
    gauge->x = request.x;
    gauge->y = request.y;
    gauge->window_id = request.window_id;
    gauge->install_only = request.install_only;
    gauge->has_parameter = request.parameter.has_value();
    gauge->parameter = request.parameter.value_or("");
    // The root's bitmap is the background and sets the natural size. Without one both stay 0, and
    // the request must give the size.
    if (auto background = bitmap_size(module->handle(), gauge->root()->bitmap_id)) {
        gauge->natural_width = background->width;
        gauge->natural_height = background->height;
    }
    if (request.width && *request.width <= 0) return fail("a placed width must be above 0");
    if (request.height && *request.height <= 0) return fail("a placed height must be above 0");
    if (gauge->natural_width == 0 && !(request.width && request.height))
        return fail("gauge \"" + excerpt(request.gauge) + "\" has no background bitmap to take its size from");
    // The size in the request's units, then in pixels.
    double units_w = request.width.value_or(gauge->natural_width), units_h;
    // A missing height follows the width: a 200x100 background asked for at width 300 gets 100 *
    // 1.5 = 150. With a scale of 2 the gauge is then placed at 600x300.
    if (request.height)
        units_h = *request.height;
    else if (request.width && gauge->natural_width > 0)
        units_h = gauge->natural_height * (double(*request.width) / gauge->natural_width);
    else
        units_h = gauge->natural_height;
    // Written as a negated condition so that NaN is refused too.
    if (!(request.scale_x > 0.0 && request.scale_y > 0.0 && request.scale_x <= 1000.0 && request.scale_y <= 1000.0))
        return fail("a placed gauge's scale must be above 0");
    // The cap of 1e9 keeps the result inside an int, and the lower bound of 1 keeps a tiny scale
    // from giving an empty gauge.
    gauge->width = std::max(1, static_cast<int>(std::llround(std::min(units_w * request.scale_x, 1e9))));
    gauge->height = std::max(1, static_cast<int>(std::llround(std::min(units_h * request.scale_y, 1e9))));
    // Without a background the placed size serves as the natural one, so the natural size is not
    // left at 0.
    if (gauge->natural_width == 0) {
        gauge->natural_width = gauge->width;
        gauge->natural_height = gauge->height;
    }
    if (std::string why; !size_pictures(*gauge, why))
        return fail("gauge \"" + excerpt(request.gauge) + "\" placed at " + std::to_string(gauge->width) + "x" +
                    std::to_string(gauge->height) + ": " + why);

    gauge->position = gauges_.size();
    // The gauge enters the list and gets its id before its routines run, so code called back from
    // them finds it.
    gauges_.push_back(std::move(gauge));
    // The vector holds unique_ptrs, so this reference survives gauges_ growing while the gauge's
    // code runs.
    PlacedGauge& placed = *gauges_.back();
    id_slot = &placed;
    pictures_total_ += placed.picture_pixels;
    gauge_list_generation_ = ++last_gauge_list_generation;
    auto instance = static_cast<HostWord>(reinterpret_cast<std::uintptr_t>(module->handle()));
    if (placed.version_700()) {
        // The host drives a version-700 tree and click areas itself.
        if (!request.install_only) service(placed, 2, 0);
        // The states are made between codes 2 and 3, so the handler finds its host fields bound
        // from code 3 on. An install_only gauge gets its elements and none of the codes.
        install_elements(placed, module->handle());
        placed.mouse_list = header->click_areas;
        if (!request.install_only) {
            service(placed, 3, instance);
            service(placed, 4, 0);
            // Click areas answer only once the handler has been through code 4.
            placed.mouse_active = placed.mouse_list != nullptr;
        }
    } else {
        // Query and install run for an install_only gauge as well: the elements of a version-610
        // gauge come into being when its install routine calls element_list_install.
        with_gauge(placed, "query", [&] {
            if (header->on_query) guarded_call("query", header->on_query);
        });
        with_gauge(placed, "install", [&] {
            if (header->on_install) guarded_call("install", header->on_install, module->handle());
        });
        with_gauge(placed, "initialize", [&] {
            if (header->on_initialize && !request.install_only) guarded_call("initialize", header->on_initialize);
        });
    }
    return &placed;
}

// Does nothing for a version-610 gauge or one without a handler, so callers need not ask first.
void Panel::service(PlacedGauge& gauge, s32 code, HostWord extra) {
    if (!gauge.version_700() || gauge.header->service_handler == nullptr) return;
    const char* routine = service_routine(code);
    with_gauge(gauge, routine, [&] { guarded_call(routine, gauge.header->service_handler, gauge.header, code, extra); });
}

// Points the module's records at this gauge's own parameter, pictures and text buffers. The
// records belong to the module and are shared by all placements of a gauge, so this has to be
// right before each call into gauge code.
void Panel::bind_host_fields(PlacedGauge& gauge) {
    // Still bound from the call before: nothing else has been since.
    if (bound_ == &gauge && bound_generation_ == gauge.elements_generation) return;
    bound_ = &gauge;
    bound_generation_ = gauge.elements_generation;
    // The module gets a pointer into the gauge's own string, so the parameter must not be changed
    // while the gauge is placed.
    if (gauge.version_700())
        v700::full_header(gauge.header)->parameter_text = gauge.has_parameter ? gauge.parameter.c_str() : nullptr;
    // Through the record's member: a field of a packed record may sit off
    // its own alignment. host_picture sits at the same offset in both versions.
    // Which states bind what was told at install, from the states alone
    // (the records' kinds are not read again); elements set by hand are
    // told by their kinds.
    bool by_hand = gauge.elements_generation == 0;
    for (ElementState& state : gauge.elements) {
        if (state.binds_picture || (by_hand && state.kind() == ELEMENT_STATIC_IMAGE))
            element_record<v700::StaticImageElement>(state.element)->host_picture = &state.host_picture.head;
        else if (state.text_data != nullptr)
            element_record<v700::StringElement>(state.element)->text_buffer = state.text_data;
    }
}

// Must run while the states still exist: the records point into them. Resetting bound_ makes the
// next bind_host_fields do its work instead of taking the fields as still bound.
void Panel::clear_host_fields(PlacedGauge& gauge) {
    bound_ = nullptr;
    for (ElementState& state : gauge.elements) {
        if (state.kind() == ELEMENT_STATIC_IMAGE)
            element_record<v700::StaticImageElement>(state.element)->host_picture = nullptr;
        else if (state.kind() == ELEMENT_STRING && gauge.version_700())
            element_record<v700::StringElement>(state.element)->text_buffer = nullptr;
    }
}

// Works out from bitmap sizes alone what the gauge's pictures will hold, and refuses it before any
// is decoded. On success the sum is left in picture_pixels.
bool Panel::size_pictures(PlacedGauge& gauge, std::string& why) const {
    why = oversized(gauge.width, gauge.height);
    if (!why.empty()) return false;
    // Every bitmap of its tree at the placed size, as install_elements will make them.
    long long pixels = static_cast<long long>(gauge.width) * gauge.height;
    double sx = gauge.scale_x(), sy = gauge.scale_y();
    u32 step = picture_step(gauge.header);
    walk_elements(gauge.root(), [&](Element* element, int, int) {
        for (u32 id : picture_ids(element, step)) {
            std::optional<DibSize> size = bitmap_size(gauge.module->handle(), id);
            // A missing bitmap counts nothing here; the install warns of it. Once a reason is
            // found the walk runs on, but the first reason is kept.
            if (!size || !why.empty()) continue;
            long long width = scaled(size->width, sx), height = scaled(size->height, sy);
            why = oversized(width, height);
            if (!why.empty())
                why = "its bitmap " + std::to_string(id) + " would be " + std::to_string(width) + "x" +
                      std::to_string(height) + ": " + why;
            pixels += width * height;
        }
    });
    if (!why.empty()) return false;
    // Summed gauge by gauge, so a picture that two gauges share counts twice.
    long long total = pixels + pictures_total_;
    if (total > PANEL_PICTURES_MAX_PIXELS) {
        why = "the pictures of the gauges placed would hold " + std::to_string(total) + " pixels, above the " +
              std::to_string(PANEL_PICTURES_MAX_PIXELS) + " a panel may hold";
        return false;
    }
    // Kept so that kill takes off exactly what place added, whatever the gauge's scale is by then.
    gauge.picture_pixels = pixels;
    return true;
}

// Makes the states, text buffers and pictures for the gauge's tree and binds them. It is reached
// from place for version 700 and from element_list_install for version 610; a second install
// releases the first.
void Panel::install_elements(PlacedGauge& gauge, ModuleHandle module_instance) {
    if (gauge.installed) release_elements(gauge);
    double sx = gauge.scale_x(), sy = gauge.scale_y();
    u32 step = picture_step(gauge.header);
    auto load = [&](u32 id) {
        std::shared_ptr<const Picture> picture = placed_picture(module_instance, id, sx, sy);
        // A missing picture does not stop the install: the other elements still get theirs.
        if (picture == nullptr) warn_missing_picture(gauge, id);
        return SharedPicture(std::move(picture));
    };
    // Cleared first, since a repeated install may find no strings in the tree.
    gauge.has_text = false;

    // What every cycle reads is made first, the pictures after: so the
    // states and texts of one gauge lie together in memory. The states are
    // reserved whole, so the texts they point at stay where they are.
    size_t count = 0;
    // The first walk only counts. Both walks follow the same rules, so the number reserved is the
    // number added and the vector never moves its states.
    walk_elements(gauge.root(), [&](Element*, int, int) { ++count; });
    gauge.elements.reserve(count);
    walk_elements(gauge.root(), [&](Element* element, int parent, int depth) {
        ElementState& state = gauge.elements.emplace_back();
        state.element = element;
        state.parent = parent;
        state.depth = depth;
        if (element->kind == ELEMENT_STRING && gauge.version_700()) {
            u32 capacity = std::min<u32>(element_record<v700::StringElement>(element)->char_capacity, 1024);
            // A capacity of 20 gives 20 + 1 + 16 = 37 bytes.
            size_t size = capacity + 1 + TEXT_GUARD_BYTES;
            // Twice that size: the first half is the buffer the hook writes to, the second the
            // copy note_texts compares it with. Both start out the same, so an untouched text is
            // no change.
            state.text.assign(2 * size, TEXT_GUARD);
            state.text[0] = state.text[size] = '\0';
            state.text_data = state.text.data();
            // Fits 16 bits: with the capacity held to 1024 the size is at most 1041.
            state.text_size = static_cast<std::uint16_t>(size);
            gauge.has_text = true;
        }
    });
    std::vector<SharedPicture> pictures;
    for (ElementState& state : gauge.elements) {
        Element* element = state.element;
        pictures.clear();
        for (u32 id : picture_ids(element, step)) pictures.push_back(load(id));
        // Icons and moving images keep every picture; the others their one.
        if (!pictures.empty()) state.picture = pictures.front();
        if (element->kind == ELEMENT_ICON || element->kind == ELEMENT_MOVING_IMAGE) state.pictures = pictures_.share(pictures);
        state.host_picture.head.size = {state.picture->width, state.picture->height};
        state.host_picture.bitmap_id = element->bitmap_id;
        state.binds_picture = element->kind == ELEMENT_STATIC_IMAGE;
        // Needed before the first refresh: prepared_needle_angle reads the row angles kept here
        // and does not work them out itself.
        if (element->kind == ELEMENT_NEEDLE) prepare_needle_table(element);
    }
    gauge.installed = true;
    // The new number makes bind_host_fields below bind afresh, even when this gauge was the last
    // one bound.
    gauge.elements_generation = ++last_elements_generation;
    stamp(gauge);
    bind_host_fields(gauge);
}

// Decoded once a module, and scaled once for every gauge that shows it at
// that size.
std::shared_ptr<const Picture> Panel::placed_picture(ModuleHandle module, u32 bitmap_id, double scale_x, double scale_y) {
    std::optional<DibSize> size = bitmap_size(module, bitmap_id);
    if (!size) return nullptr;
    int width = scaled(size->width, scale_x), height = scaled(size->height, scale_y);
    auto decoded = [&] { return load_bitmap(module, bitmap_id); };
    return pictures_.get(module, bitmap_id, width, height, [&]() -> std::optional<Picture> {
        // At natural size the bitmap is decoded directly: asking pictures_ here would ask for the
        // very entry being made. Other sizes start from the full-size picture kept under its own
        // size, so a second scale does not decode again.
        if (width == size->width && height == size->height) return decoded();
        std::shared_ptr<const Picture> full = pictures_.get(module, bitmap_id, size->width, size->height, decoded);
        if (full == nullptr) return std::nullopt;
        return scale_picture(*full, width, height);
    });
}

void Panel::release_elements(PlacedGauge& gauge) {
    // First, because the module's records still point into the states cleared next.
    clear_host_fields(gauge);
    gauge.elements.clear();
    gauge.elements_generation = ++last_elements_generation;
    stamp(gauge);
    gauge.installed = false;
}

// Finds out whether the gauge's code changed a text, since it writes to the buffer without telling
// the host. The whole buffer is compared, so a change behind the terminator moves the stamp as
// well.
void Panel::note_texts(PlacedGauge& gauge) {
    bool changed = false;
    for (const ElementState& state : gauge.elements) {
        if (state.text_data == nullptr) continue;
        char* seen = state.text_data + state.text_size;
        if (std::memcmp(seen, state.text_data, state.text_size) != 0) {
            std::memcpy(seen, state.text_data, state.text_size);
            changed = true;
        }
    }
    if (changed) stamp(gauge);
}

void Panel::refresh_elements(PlacedGauge& gauge) {
    bool changed = false;
    for (ElementState& state : gauge.elements) {
        ElementValues was{state.value, state.value_x, state.value_y, state.needle_angle};
        // Starts from the old values, so what refresh_element leaves alone counts as unchanged,
        // and a limited needle turns on from its last angle.
        ElementValues now = was;
        refresh_element(gauge, state, now);
        // Written only when they differ, bit for bit: a steady panel's
        // states stay clean, and leave the cache without being written back.
        if (std::memcmp(&was, &now, sizeof was) != 0) {
            state.value = now.value;
            state.value_x = now.value_x;
            state.value_y = now.value_y;
            state.needle_angle = now.needle_angle;
            changed = true;
        }
        // Tells a needle's later updates from its first. It is tested before it is written, for
        // the same reason as the values above.
        if (!state.refreshed) state.refreshed = true;
    }
    if (changed) stamp(gauge);
}

// Reads the element's variables, then takes its value from a hook if it has one and from the
// variable otherwise. Results go to now; refresh_elements decides whether to store them.
void Panel::refresh_element(PlacedGauge& gauge, ElementState& state, ElementValues& now) {
    Element* element = state.element;
    bool v700 = gauge.version_700();
    // A token id of 0 means that no variable is bound: nothing is read, and var_value gives 0.
    auto lookup = [&](ModuleVar& var) {
        if (var.token_id != 0) tokens_.read_into(&var);
    };
    auto var_value = [&](const ModuleVar& var) -> double {
        if (var.token_id == 0) return 0.0;
        // The value must be read in the form the token was stored in, so the type decides which
        // accessor is used.
        switch (tokens_.type_of(var.token_id)) {
            case TokenValueType::u32: return module_var_u32(&var);
            case TokenValueType::s32: return module_var_s32(&var);
            default: return module_var_f64(&var);
        }
    };
    switch (element->kind) {
        case ELEMENT_ICON:
        case ELEMENT_NEEDLE: {
            // value_var and var_hook sit at the same offsets in icons and needles.
            auto* icon = element_record<v610::IconElement>(element);
            lookup(icon->value_var);
            // A version-700 element hook comes first, a version-610 var hook next and the plain
            // variable last. The element hook is handed the element, the var hook the variable.
            ElementHook element_hook = nullptr;
            if (v700)
                element_hook = element->kind == ELEMENT_ICON ? element_record<v700::IconElement>(element)->element_hook
                                                             : element_record<v700::NeedleElement>(element)->element_hook;
            if (element_hook != nullptr)
                now.value = guarded_call(element->kind == ELEMENT_ICON ? "icon's element hook" : "needle's element hook",
                                         element_hook, element);
            else if (!v700 && icon->var_hook != nullptr)
                now.value = guarded_call(element->kind == ELEMENT_ICON ? "icon's var hook" : "needle's var hook",
                                         icon->var_hook, &icon->value_var);
            else
                now.value = var_value(icon->value_var);
            if (element->kind == ELEMENT_NEEDLE) {
                double target = prepared_needle_angle(element, now.value);  // prepared at install
                u32 limit = element_record<v610::NeedleElement>(element)->turn_limit;
                // With a limit of 15 a needle at 10 bound for 50 goes to 25, 40 and then 50. The
                // first refresh after an install has no earlier angle to turn from and goes
                // straight to the target.
                now.needle_angle = state.refreshed ? limit_turn(now.needle_angle, target, limit) : target;
            }
            break;
        }
        case ELEMENT_STRING: {
            if (!v700) break;
            auto* string = element_record<v700::StringElement>(element);
            // Read before the hook runs, so that the hook finds this cycle's values in them.
            for (ModuleVar& var : string->text_vars) lookup(var);
            now.value = string->element_hook != nullptr ? guarded_call("string's element hook", string->element_hook, element) : 0.0;
            // Through the state's first line: the buffer is text_data's.
            if (state.text_data == nullptr) break;
            char* text = state.text_data;
            char* end = text + state.text_size;
            // The size undone: 37 - 1 - 16 gives the capacity of 20 back.
            u32 capacity = static_cast<u32>(state.text_size - 1 - TEXT_GUARD_BYTES);
            // The terminator may sit right behind the last character, so capacity + 1 bytes are
            // searched.
            bool ended = std::memchr(text, '\0', capacity + 1) != nullptr;
            bool guard_intact = std::all_of(end - TEXT_GUARD_BYTES, end, [](char c) { return c == TEXT_GUARD; });
            bool overflowed = !ended || !guard_intact;
            if (state.text_overflowed != overflowed) state.text_overflowed = overflowed;
            // Reported once for each install of the element, not once a cycle.
            if (state.text_overflowed && !state.overflow_reported) {
                state.overflow_reported = true;
                std::fprintf(stderr, "panel-host: warning: gauge %s: a string hook wrote past its %u characters\n",
                             gauge.id.c_str(), capacity);
            }
            // The text is cut at its capacity and the guard filled again, so the next cycle judges
            // the hook by what it writes then.
            if (state.text_overflowed) {
                text[capacity] = '\0';
                std::fill(end - TEXT_GUARD_BYTES, end, TEXT_GUARD);
            }
            break;
        }
        case ELEMENT_SLIDER: {
            if (!v700) break;
            auto* slider = element_record<v700::SliderElement>(element);
            lookup(slider->x_var);
            lookup(slider->y_var);
            now.value_x = slider->x_hook != nullptr ? guarded_call("slider's x hook", slider->x_hook, &slider->x_var)
                                                    : var_value(slider->x_var);
            now.value_y = slider->y_hook != nullptr ? guarded_call("slider's y hook", slider->y_hook, &slider->y_var)
                                                    : var_value(slider->y_var);
            break;
        }
        case ELEMENT_MOVING_IMAGE: {
            auto* moving = element_record<v610::MovingImageElement>(element);
            lookup(moving->x_var);
            lookup(moving->y_var);
            // Version-700 hooks are handed the element, version-610 hooks the variable. The values
            // stay in the variable's units here; strip_shift turns them into pixels.
            if (v700) {
                auto* moving700 = element_record<v700::MovingImageElement>(element);
                now.value_x = moving700->x_element_hook != nullptr
                                  ? guarded_call("moving image's x element hook", moving700->x_element_hook, element)
                                  : var_value(moving->x_var);
                now.value_y = moving700->y_element_hook != nullptr
                                  ? guarded_call("moving image's y element hook", moving700->y_element_hook, element)
                                  : var_value(moving->y_var);
            } else {
                now.value_x = moving->x_hook != nullptr ? guarded_call("moving image's x hook", moving->x_hook, &moving->x_var)
                                                        : var_value(moving->x_var);
                now.value_y = moving->y_hook != nullptr ? guarded_call("moving image's y hook", moving->y_hook, &moving->y_var)
                                                        : var_value(moving->y_var);
            }
            break;
        }
        default:
            break;
    }
}

// For version 700 the handler gets code 6, then the host refreshes the elements and draws. For
// version 610 the gauge's update, generate and draw routines run in that order, and refreshing and
// drawing happen when they call element_list_update and element_list_plot.
void Panel::update_gauge(PlacedGauge& gauge) {
    if (gauge.version_700()) {
        service(gauge, 6, 0);
        with_gauge(gauge, "update", [&] { refresh_elements(gauge); });
        // Called after with_gauge has returned, so any change of a text has already moved the
        // stamp the drawing can go by.
        if (draw_hook_) draw_hook_(gauge);
    } else {
        with_gauge(gauge, "update", [&] {
            if (gauge.header->on_update) guarded_call("update", gauge.header->on_update);
        });
        with_gauge(gauge, "generate", [&] {
            if (gauge.header->on_generate) guarded_call("generate", gauge.header->on_generate, 0u);
        });
        with_gauge(gauge, "draw", [&] {
            if (gauge.header->on_draw) guarded_call("draw", gauge.header->on_draw);
        });
    }
}

void Panel::cycle(int count) {
    for (int n = 0; n < count; ++n) {
        ++cycles_begun_;
        // Raised before the start hook and the gauges, so all of them see the same number during
        // one cycle.
        tokens_.set(1, tokens_.get(1) + 1.0);
        if (cycle_start_hook_) cycle_start_hook_();
        // A gauge killed by another's code during the cycle is skipped; one
        // placed during it waits for the next.
        cycle_order_.clear();
        for (const auto& gauge : gauges_) cycle_order_.push_back(gauge.get());
        // While this is above 0, kill keeps the gauges it removes alive, so the pointers in
        // cycle_order_ stay valid and their killed flag can be read.
        ++cycling_;
        // Gauges are asked for ahead of the walk: first each one, then,
        // once it is in, its states, and once they are in, their texts.
        // What a panel of a few hundred gauges reads stays in the cache from
        // one cycle to the next, and asking for it would only cost.
        constexpr size_t AHEAD = 16;
        size_t gauges = cycle_order_.size();
        bool ahead = gauges >= PREFETCHED_PANEL_GAUGES;
        bool drawn = draw_hook_ != nullptr;
        // A gauge the renderer will likely draw again has the renderer's
        // records asked for too, one step further at each of 8, 4, 2 and 1
        // gauges ahead (the flag is in the slot fetched at AHEAD).
        bool ask_renderer = ahead && drawn && draw_prefetch_hook_;
        auto ask = [&](size_t at, int step) {
            if (at >= gauges) return;
            const PlacedGauge& gauge = *cycle_order_[at];
            if (gauge.renderer.likely_drawn) draw_prefetch_hook_(gauge, step);
        };
        // 16 >> 4 is 1, so the last step asks for the very next gauge.
        static_assert(AHEAD >> DRAW_PREFETCH_STEPS == 1, "each step of the renderer's is half as far ahead");
        for (size_t i = 0; i < gauges; ++i) {
            if (ahead) {
                // At gauge 0 this asks for gauge 16 itself, the states of gauge 8 and the texts of
                // gauge 4. Each stage follows pointers that the one before has had time to bring
                // in.
                if (i + AHEAD < gauges) prefetch_gauge(*cycle_order_[i + AHEAD], drawn);
                if (i + AHEAD / 2 < gauges) prefetch_gauge_states(*cycle_order_[i + AHEAD / 2]);
                if (i + AHEAD / 4 < gauges) prefetch_gauge_texts(*cycle_order_[i + AHEAD / 4]);
            }
            if (ask_renderer)
                for (int step = 0; step < DRAW_PREFETCH_STEPS; ++step) ask(i + (AHEAD >> (step + 1)), step);
            PlacedGauge* gauge = cycle_order_[i];
            if (gauge->killed) continue;
            if (gauge_shown(*gauge)) update_gauge(*gauge);
        }
        // Frees the killed gauges once the outermost cycle has finished its walk and nothing in
        // cycle_order_ is read any more.
        if (--cycling_ == 0) killed_in_cycle_.clear();
    }
}

// Finds the first area in list order that holds the point and answers the event, so where areas
// overlap the earlier one wins. x and y are placed pixels from the gauge's corner. With event_bits
// 0 any area there answers.
const MouseRect* Panel::area_at(const PlacedGauge& gauge, int x, int y, u32 event_bits) const {
    if (!gauge.mouse_active || gauge.mouse_list == nullptr) return nullptr;
    double sx = gauge.scale_x(), sy = gauge.scale_y();
    // The limit ends the walk even if no end entry has come by then.
    for (size_t i = 0; i < MAX_MOUSE_RECTS; ++i) {
        const MouseRect& rect = gauge.mouse_list[i];
        if (rect.entry_type == MOUSE_LIST_END) break;
        if (rect.entry_type != MOUSE_CLICK_AREA) continue;
        // An area at x 10, 20 wide, covers 15 up to but not including 45 at scale 1.5. Leaving the
        // far edge out means neighbouring areas share no pixel.
        bool inside = x >= rect.area.x * sx && x < (rect.area.x + rect.area.width) * sx &&
                      y >= rect.area.y * sy && y < (rect.area.y + rect.area.height) * sy;
        // Areas that follow the pointer take the press that starts a drag too.
        bool answers = event_bits == 0 || (rect.event_mask & event_bits) != 0 ||
                       (event_bits == MOUSE_LEFT_PRESS && (rect.event_mask & MOUSE_LEFT_DRAG) != 0);
        if (inside && answers) return &rect;
    }
    return nullptr;
}

// True when an area took the event, even one with neither a routine nor a key. An area's own
// routine goes before its key event, which is then not sent.
bool Panel::pointer_event(PlacedGauge& gauge, int x, int y, u32 event_bits) {
    const MouseRect* rect = event_bits != 0 && gauge_shown(gauge) ? area_at(gauge, x, y, event_bits) : nullptr;
    if (rect == nullptr) return false;
    if (rect->on_click != nullptr) {
        with_gauge(gauge, "click", [&] {
            // Lives only for the length of the call.
            PixelPoint position{x, y};
            guarded_call("click", rect->on_click, &position, event_bits);
        });
    } else if (rect->key_event != 0) {
        trigger_key_event(rect->key_event, 0);
    }
    return true;
}

// Lets a gauge release what it holds, then takes its elements down. It stays in gauges_ and keeps
// its id; kill and the destructor see to those.
void Panel::retire(PlacedGauge& gauge) {
    if (gauge.version_700()) {
        // Sent while the states are still there for the handler to use. An install_only gauge was
        // never sent the opening codes, so it is not sent this one.
        if (!gauge.install_only) service(gauge, 12, 0);
        gauge.mouse_active = false;
        gauge.mouse_list = nullptr;
        release_elements(gauge);
    } else {
        with_gauge(gauge, "kill", [&] {
            if (gauge.header->on_kill) guarded_call("kill", gauge.header->on_kill);
        });
        // The kill routine usually does this through element_list_kill; this covers one that does
        // not.
        if (gauge.installed) release_elements(gauge);
    }
    gauge.killed = true;
    // Otherwise a gauge made later at the same address could be taken for the one already bound.
    if (bound_ == &gauge) bound_ = nullptr;
}

bool Panel::kill(const std::string& id, std::string* error) {
    PlacedGauge* gauge = find_gauge(id);
    if (gauge == nullptr) {
        if (error != nullptr) *error = "no gauge named " + excerpt(id) + " is placed";
        return false;
    }
    // Before retire, so code run by the closing gauge no longer finds it by its id.
    by_id_.erase(gauge->id);
    retire(*gauge);
    pictures_total_ -= gauge->picture_pixels;
    gauge_list_generation_ = ++last_gauge_list_generation;
    // Searched for only now: retire runs gauge code, and a position in gauges_ taken before it
    // might no longer hold.
    auto owned = std::find_if(gauges_.begin(), gauges_.end(), [&](const auto& kept) { return kept.get() == gauge; });
    // The cycle under way still holds pointers to it, and the call that led here may be its own
    // code.
    if (cycling_ > 0) killed_in_cycle_.push_back(std::move(*owned));
    gauges_.erase(owned);
    // What is noted of the killed gauge goes with it, and the gauges after it move up.
    stamped_.clear();
    stamped_from_ = last_state_stamp;
    positions_stale_ = true;
    return true;
}

namespace {

// Degrees to the thousandth, without trailing zeros: "37.5", "-120", "0.125".
std::string degrees(double angle) {
    if (!std::isfinite(angle)) return shortest(angle);
    char text[64];
    // With three decimals there is always a point, so stripping zeros stops there and 120 does not
    // become 12.
    std::snprintf(text, sizeof text, "%.3f", angle);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    // A small negative angle such as -0.0001 prints as "-0.000" and is cut down to "-0".
    return out == "-0" ? "0" : out;
}

std::string pixels(PixelShift shift) { return std::to_string(shift.x) + "," + std::to_string(shift.y); }

constexpr u32 LUMINOUS = 0x4;   // the draw flag the panel lights reach (drawing_rules.h)
constexpr u32 PANEL_LIGHTS_TOKEN = 10;

}  // namespace

// One line for each element, numbered in the order of the walk that made the states. It shows the
// values of the last refresh and runs no gauge code.
std::vector<std::string> Panel::show(const PlacedGauge& gauge) const {
    std::vector<std::string> lines;
    bool lights_on = tokens_.get(PANEL_LIGHTS_TOKEN) != 0.0;
    for (size_t i = 0; i < gauge.elements.size(); ++i) {
        const ElementState& state = gauge.elements[i];
        u32 flags = state.element->draw_flags;
        std::string line = "elem " + std::to_string(i) + " " + element_kind_name(state.element->kind) +
                           " hidden=" + ((flags & ELEMENT_HIDDEN) != 0 ? "1" : "0");
        switch (state.element->kind) {
            case ELEMENT_STATIC_IMAGE: break;
            case ELEMENT_SLIDER:
            case ELEMENT_MOVING_IMAGE:
                line += " value=" + shortest(state.value_x) + "," + shortest(state.value_y) + " offset=" +
                        pixels(state.element->kind == ELEMENT_SLIDER ? slider_shift(gauge, state) : strip_shift(state));
                break;
            case ELEMENT_NEEDLE: line += " value=" + shortest(state.value) + " angle=" + degrees(state.needle_angle); break;
            default: line += " value=" + shortest(state.value); break;
        }
        // Only elements with the flag get the word at all, so its absence means the lights do not
        // reach them.
        if ((flags & LUMINOUS) != 0) line += std::string(" lit=") + (lights_on ? "1" : "0");
        if (state.element->kind == ELEMENT_STRING && !state.text.empty()) line += " text=" + quoted(state.text.data());
        lines.push_back(line);
    }
    return lines;
}

namespace {

// Where the window's entry is, or would go, in the list kept in order.
template <class Windows>
auto window_at(Windows& windows, s32 id) {
    return std::lower_bound(windows.begin(), windows.end(), id,
                            [](const std::pair<s32, bool>& entry, s32 wanted) { return entry.first < wanted; });
}

}  // namespace

// A caller can keep this number and later hand it to stamped_since to learn what has changed in
// between.
unsigned long long Panel::stamps_issued() { return last_state_stamp; }

void Panel::stamp(PlacedGauge& gauge) {
    gauge.state_stamp = ++last_state_stamp;
    if (closing_) return;
    // Keeps the list short: with 10 gauges, 64 entries cause the older 32 to be dropped.
    // stamped_from_ then becomes the stamp of the last one dropped, so questions reaching further
    // back are refused rather than answered in part.
    if (stamped_.size() >= std::max<size_t>(64, 2 * gauges_.size())) {
        size_t dropped = stamped_.size() / 2;
        stamped_from_ = stamped_[dropped - 1].stamp;
        stamped_.erase(stamped_.begin(), stamped_.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
    // Stamps only rise, so the list stays sorted, which the search in stamped_since needs. A gauge
    // may be in it more than once.
    stamped_.push_back({gauge.state_stamp, &gauge});
}

// Gives the entries stamped after since. False means the list no longer reaches back that far and
// any gauge may have changed. moved points into stamped_, so it holds only until the next stamp or
// kill.
bool Panel::stamped_since(unsigned long long since, std::span<const StampedGauge>& moved) const {
    if (since < stamped_from_) return false;
    auto first = std::upper_bound(stamped_.begin(), stamped_.end(), since,
                                  [](unsigned long long wanted, const StampedGauge& entry) { return wanted < entry.stamp; });
    moved = {first, stamped_.end()};
    return true;
}

// Positions are numbered again when someone asks, not at each kill, so removing many gauges in a
// row costs one pass.
size_t Panel::position_of(const PlacedGauge& gauge) const {
    if (positions_stale_) {
        for (size_t i = 0; i < gauges_.size(); ++i) gauges_[i]->position = i;
        positions_stale_ = false;
    }
    return gauge.position;
}

bool Panel::window_shown(s32 id) const {
    // Asked for gauge after gauge of one window: the last answer is kept
    // until another window is asked for or a window is shown or hidden.
    if (id == last_window_.id && windows_changes_ == last_window_.changes) return last_window_.shown;
    auto found = window_at(windows_, id);
    // A window without an entry counts as hidden.
    bool shown = found != windows_.end() && found->first == id && found->second;
    last_window_ = {id, windows_changes_, shown};
    return shown;
}

// The host operations.

void Panel::element_list_query(Element*) {}

void Panel::element_list_install(Element* root, ModuleHandle module_instance) {
    // The gauge whose install routine is running gets the elements, also when another placement
    // has the same root.
    if (PlacedGauge* gauge = gauge_for(root)) install_elements(*gauge, module_instance);
}

void Panel::element_list_initialize(Element*) {}

void Panel::element_list_update(Element* root) {
    // Before the install there are no states to refresh, so the call is passed over.
    if (PlacedGauge* gauge = gauge_for(root); gauge != nullptr && gauge->installed) refresh_elements(*gauge);
}

void Panel::element_list_generate(Element*, u32) {}

void Panel::element_list_plot(Element* root) {
    PlacedGauge* gauge = gauge_for(root);
    if (gauge == nullptr || !draw_hook_) return;
    // Asked for by the gauge's code, which may have written its texts.
    if (gauge->has_text) note_texts(*gauge);
    draw_hook_(*gauge);
}

void Panel::element_list_kill(Element* root) {
    // This also clears installed, so retire does not release the elements a second time.
    if (PlacedGauge* gauge = gauge_for(root)) release_elements(*gauge);
}

void Panel::mouse_list_install(MouseRect* first, GaugeHeader*, PixelPoint*) {
    // Which gauge is meant is known only while its code runs; a call from elsewhere is ignored.
    if (active_ == nullptr) return;
    PlacedGauge& gauge = *active_;
    auto warn = [&](const char* what) {
        if (!gauge.install_only) std::fprintf(stderr, "panel-host: warning: gauge %s: %s\n", gauge.id.c_str(), what);
    };
    if (!gauge.installed && !gauge.mouse_before_install) {
        // Warned of once for each gauge, and the list is taken all the same.
        gauge.mouse_before_install = true;
        warn("its install routine calls mouse_list_install before element_list_install");
    }
    // The list is read at every pointer event: only one found whole inside the module is attached.
    if (first != nullptr &&
        read_click_list(gauge.module->image(), first, MAX_MOUSE_RECTS).problem != ClickListRead::Problem::none) {
        warn("mouse_list_install was given a click-area list that does not lie whole, with its end, inside the "
             "module: its clicks are left out");
        first = nullptr;
    }
    gauge.mouse_list = first;
    // Attached but not yet answering: area_at passes over the list until mouse_list_register is
    // called with the same one.
    gauge.mouse_active = false;
}

void Panel::mouse_list_register(MouseRect* first, GaugeHeader*) {
    // The pointer must be the list attached before, so one that was left out at install cannot be
    // switched on here.
    if (active_ != nullptr && active_->mouse_list == first) active_->mouse_active = true;
}

void Panel::mouse_list_unregister(MouseRect* first, GaugeHeader*) {
    if (active_ != nullptr && active_->mouse_list == first) {
        active_->mouse_active = false;
        active_->mouse_list = nullptr;
    }
}

void Panel::set_window_ids(std::vector<s32> ids) {
    // Sorted and without duplicates, because has_window searches by halves.
    if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    window_ids_ = std::move(ids);
}

bool Panel::has_window(s32 id) const {
    // Until set_window_ids has been called every id counts as a window; after it only those listed
    // do, and with an empty list none.
    return !window_ids_ || std::binary_search(window_ids_->begin(), window_ids_->end(), id);
}

// Gives the shown flag of a window, adding a hidden entry in id order if there is none. The
// reference points into windows_ and holds only until another window is added.
bool& Panel::window_entry(s32 id) {
    // Windows set up in the order of their ids go to the end.
    if (windows_.empty() || windows_.back().first < id) return windows_.emplace_back(id, false).second;
    auto found = window_at(windows_, id);
    if (found == windows_.end() || found->first != id) found = windows_.insert(found, {id, false});
    return found->second;
}

// A window never set up counts as hidden, so its first toggle shows it. Logs and returns the new
// state.
s32 Panel::panel_window_toggle(u32 window_id) {
    auto id = static_cast<s32>(window_id);
    bool shown = !window_shown(id);
    set_window_shown(id, shown);
    log_.add("window " + window_name(id) + " " + (shown ? "1" : "0"));
    return shown ? 1 : 0;
}

std::string Panel::window_name(s32 id) const {
    auto unnamed = unnamed_windows_.find(id);
    return unnamed != unnamed_windows_.end() ? unnamed->second : std::to_string(id);
}

void Panel::trigger_key_event(u32 key_event, u32 value) {
    // Logged first, so the key stands ahead of anything that applying it may log.
    log_.add("key " + hex(key_event) + " " + std::to_string(value));
    apply_key_event(tokens_, key_event, value);
}

void Panel::initialize_var(ModuleVar* var) {
    tokens_.read_into(var);
    // Beyond the read that lookup_var does, the variable is noted with the gauge whose code is
    // running. Outside such a call it is only read.
    if (active_ != nullptr) active_->bound_vars.push_back(var);
}

void Panel::lookup_var(ModuleVar* var) { tokens_.read_into(var); }
