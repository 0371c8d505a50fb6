// The tachometer, version 610: a dial face whose six children are the
// hour-meter drums, the last of them carrying the needle. The gauge takes
// no clicks; its click-area list only gives the host a help text.
#include "framework/element_builders.h"
#include "framework/exact_f64.h"
#include "framework/host_calls.h"
#include "framework/module_exports.h"
#include "hour_store.h"

static constexpr u32 FACE_BITMAP = 4096;
static constexpr u32 DIGIT_STRIP = 8192;     // white on black; window 8195
static constexpr u32 TENTHS_STRIP = 8208;    // black on white; window 8211
static constexpr u32 RUNNING_STRIP = 8224;   // window 8227
static constexpr u32 NEEDLE_BITMAP = 8240;

static constexpr s32 DRUM_TOP = 95;
static constexpr f64 NEEDLE_CAP_RPM = 3300.0;
static constexpr f64 FULL_SPEED_FRACTION = 65535.0;

static ModuleVar rpm_scale_var = {.token_id = 154};
static ModuleVar gate_var = {.token_id = 5};
static ModuleVar engine_running_var = {.token_id = 421};

static f64 GAUGE_CALL tach_needle_callback(ModuleVar* speed_var);
static f64 GAUGE_CALL drum_x_callback(ModuleVar*);

extern GaugeHeader tach_header;

static FailureRecord drum_failures[] = {
    {.failure_id = 2, .reaction = 1},
    {.failure_id = 0},
};

static FailureRecord needle_failures[] = {
    {.failure_id = 2, .reaction = 2},
    {.failure_id = 0},
};

static NonlinearityEntry needle_table[] = {
    {.target = {24, 103}, .at_value = 0.0},
    {.target = {15, 77}, .at_value = 500.0},
    {.target = {22, 42}, .at_value = 1000.0},
    {.target = {50, 18}, .at_value = 1500.0},
    {.target = {88, 17}, .at_value = 2000.0},
    {.target = {118, 40}, .at_value = 2500.0},
    {.target = {127, 73}, .at_value = 3000.0},
    {.target = {115, 107}, .at_value = 3500.0},
};

static v610::NeedleElement tach_needle = {
    .header = {
        .kind = ELEMENT_NEEDLE,
        .bitmap_id = NEEDLE_BITMAP,
        .place = {71, 71},
        .pivot = {10, 10},
        .owner = &tach_header,
        .failure_list = needle_failures,
        .draw_flags = 0x7,
    },
    .value_var = {.token_id = 135},
    .var_hook = exact_f64<tach_needle_callback>,
    .host_pair = {60, 55},
    .angle_table = needle_table,
    .angle_table_rows = 8,
    .turn_limit = 6,
};

static GAUGE_CHILDREN(thousands_children, &tach_needle.header);

// One drum: a strip scrolled only vertically, y_hook's value between 0 and
// y_max; x stays at its hook's 1.0 within a 0..0 range.
static constexpr v610::MovingImageElement drum(u32 strip, s32 x, VarHook y_hook, f64 y_max,
                                               Element** children = nullptr) {
    return {
        .header = {
            .kind = ELEMENT_MOVING_IMAGE,
            .bitmap_id = strip,
            .place = {x, DRUM_TOP},
            .owner = &tach_header,
            .children = children,
            .failure_list = drum_failures,
            .draw_flags = 0x7,
        },
        .x_var = {.token_id = 0},
        .x_hook = drum_x_callback,
        .x_min = 0.0,
        .x_max = 0.0,
        .y_var = {.token_id = 0},
        .y_hook = y_hook,
        .y_min = 0.0,
        .y_max = y_max,
    };
}

// Elements 2 to 7, in the face's children order.
static constinit v610::MovingImageElement running_drum = drum(RUNNING_STRIP, 89, running_drum_callback, 1800.0);
static constinit v610::MovingImageElement tenths_drum = drum(TENTHS_STRIP, 80, tenths_drum_callback, 1080.0);
static constinit v610::MovingImageElement units_drum = drum(DIGIT_STRIP, 71, units_drum_callback, 60.0);
static constinit v610::MovingImageElement tens_drum = drum(DIGIT_STRIP, 62, tens_drum_callback, 60.0);
static constinit v610::MovingImageElement hundreds_drum = drum(DIGIT_STRIP, 53, hundreds_drum_callback, 60.0);
static constinit v610::MovingImageElement thousands_drum =
    drum(DIGIT_STRIP, 44, thousands_drum_callback, 60.0, thousands_children);

static GAUGE_CHILDREN(face_children, &running_drum.header, &tenths_drum.header, &units_drum.header,
                      &tens_drum.header, &hundreds_drum.header, &thousands_drum.header);

static v610::StaticImageElement tach_face = {
    .header = {
        .kind = ELEMENT_STATIC_IMAGE,
        .bitmap_id = FACE_BITMAP,
        .place = {0, 0},
        .owner = &tach_header,
        .children = face_children,
        .draw_flags = 0x5,
    },
};

static Element* tach_root = &tach_face.header;

static GAUGE_CLICK_AREAS(tach_mouse_rects, 0xA020);

static void GAUGE_CALL tach_query(void) { host_element_list_query(tach_root); }

// The variables are bound before the tree; the click areas need the face's
// size, which exists only once the tree is installed.
static void GAUGE_CALL tach_install(ModuleHandle module_instance) {
    host_initialize_var(&gate_var);
    host_initialize_var(&rpm_scale_var);
    host_initialize_var(&engine_running_var);
    host_element_list_install(tach_root, module_instance);
    host_mouse_list_install(tach_mouse_rects, &tach_header, &tach_face.host_picture->size);
    host_mouse_list_register(tach_mouse_rects, &tach_header);
}

static void GAUGE_CALL tach_initialize(void) {
    host_element_list_initialize(tach_root);
    hour_file_load();
}

// The drums show the counters as the previous update left them; the
// needle uses the scale of the previous update.
static void GAUGE_CALL tach_update(void) {
    host_element_list_update(tach_root);
    host_lookup_var(&gate_var);
    host_lookup_var(&rpm_scale_var);
    host_lookup_var(&engine_running_var);
    hours_accrue(module_var_f64(&engine_running_var), module_var_f64(&gate_var));
}

static void GAUGE_CALL tach_generate(u32 phase) { host_element_list_generate(tach_root, phase); }
static void GAUGE_CALL tach_draw(void) { host_element_list_plot(tach_root); }

static void GAUGE_CALL tach_kill(void) {
    host_mouse_list_unregister(tach_mouse_rects, &tach_header);
    host_element_list_kill(tach_root);
}

// Token 135 is the speed in 65535ths of token 154's speed. Dividing 65535
// by the scale first makes a scale of 0 an infinite divisor: the needle
// shows 0. Capped at 3300 although the dial reads to 3500.
static f64 GAUGE_CALL tach_needle_callback(ModuleVar* speed_var) {
    f64 rpm = module_var_f64(speed_var) / (FULL_SPEED_FRACTION / module_var_f64(&rpm_scale_var));
    if (rpm > NEEDLE_CAP_RPM) rpm = NEEDLE_CAP_RPM;
    return rpm;
}

static f64 GAUGE_CALL drum_x_callback(ModuleVar*) { return 1.0; }

GaugeHeader tach_header = {
    .format_version = GAUGE_VERSION_610,
    .title = "Halcor2K_Drennics_RPM",
    .root_slot = &tach_root,
    .on_query = tach_query,
    .on_install = tach_install,
    .on_initialize = tach_initialize,
    .on_update = tach_update,
    .on_generate = tach_generate,
    .on_draw = tach_draw,
    .on_kill = tach_kill,
    .width_mm = 83,
    .click_areas = nullptr,
    .service_handler = nullptr,
};

// The module's only state beyond its counters is the hour file's lock,
// let go when the module is unloaded so that a later load (here or in
// another process) can take it.
static void GAUGE_CALL tach_module_deinit(void) { hour_file_let_go(); }

GAUGE_MODULE_LINKAGE_WITH(module_init_noop, tach_module_deinit, &tach_header)
