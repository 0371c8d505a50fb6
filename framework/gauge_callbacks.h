// A routine named where the records want a callback of an exact type, when
// the routine is declared otherwise (without GAUGE_CALL, other argument
// types, a void result):
//   click_area({0, 0, 36, 36}, 5, as_click_handler<knob_click>)
// names a GAUGE_CALL routine of the exact ClickHandler type that calls
// knob_click as it is declared. A reinterpret_cast in its place is no
// constant expression: natively, where GAUGE_CALL is empty, the compiler
// may fold a cast to the same type, but on 32-bit Windows the cast changes
// the calling convention, the record then needs code run at load (a static
// constructor, refused at the link) and the call would leave the stack off.
#pragma once

#include <type_traits>

#include "gauge_records.h"

template <auto routine>
struct GaugeCallback {
    static s32 GAUGE_CALL click(PixelPoint* position, u32 event_bits) {
        if constexpr (std::is_void_v<decltype(routine(position, event_bits))>) {
            routine(position, event_bits);
            return 0;
        } else {
            return static_cast<s32>(routine(position, event_bits));
        }
    }
    static f64 GAUGE_CALL element_hook(Element* element) { return static_cast<f64>(routine(element)); }
    static f64 GAUGE_CALL var_hook(ModuleVar* source) { return static_cast<f64>(routine(source)); }
    static void GAUGE_CALL service(GaugeHeader* header, s32 service_code, HostWord extra) {
        routine(header, service_code, extra);
    }
};

template <auto routine>
inline constexpr ClickHandler as_click_handler = &GaugeCallback<routine>::click;
template <auto routine>
inline constexpr ElementHook as_element_hook = &GaugeCallback<routine>::element_hook;
template <auto routine>
inline constexpr VarHook as_var_hook = &GaugeCallback<routine>::var_hook;
template <auto routine>
inline constexpr GaugeServiceHandler as_service_handler = &GaugeCallback<routine>::service;
