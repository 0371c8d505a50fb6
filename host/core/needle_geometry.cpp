#include "needle_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr u32 MAX_TABLE_ROWS = 256;

double wrap_difference(double from, double to) {
    double difference = std::fmod(to - from, 360.0);
    if (difference > 180.0) difference -= 360.0;
    if (difference <= -180.0) difference += 360.0;
    return difference;
}

NonlinearityEntry* table_of(Element* needle, u32* rows) {
    auto* record = element_record<v610::NeedleElement>(needle);
    *rows = record->angle_table != nullptr ? std::min(record->angle_table_rows, MAX_TABLE_ROWS) : 0;
    return record->angle_table;
}

}  // namespace

double angle_towards(PixelPoint from, PixelPoint to) {
    double dx = to.x - from.x, dy = to.y - from.y;
    if (dx == 0 && dy == 0) return 0.0;
    return std::atan2(dx, -dy) * 180.0 / PI;
}

void prepare_needle_table(Element* needle) {
    u32 rows;
    NonlinearityEntry* table = table_of(needle, &rows);
    for (u32 i = 0; i < rows; ++i) table[i].host_angle = angle_towards(needle->place, table[i].target);
}

namespace {

// The row angles of a table: seen from the needle's place now, or as
// prepare_needle_table kept them.
struct SeenAngles {
    const NonlinearityEntry* table;
    PixelPoint place;
    double operator()(u32 i) const { return angle_towards(place, table[i].target); }
};
struct KeptAngles {
    const NonlinearityEntry* table;
    double operator()(u32 i) const { return table[i].host_angle; }
};

// The angle along the table for a value within its rows' span; values
// beyond the first or last row are held there.
template <class Angles>
double table_angle(const NonlinearityEntry* table, u32 rows, const Angles& angle_of, double value) {
    if (rows == 1) return angle_of(0);
    bool increasing = table[rows - 1].at_value >= table[0].at_value;
    auto before = [&](double a, double b) { return increasing ? a < b : a > b; };
    if (!before(table[0].at_value, value)) return angle_of(0);
    // Unwrap row by row so a table that sweeps past 180 degrees stays continuous.
    double angle = angle_of(0);
    for (u32 i = 0; i + 1 < rows; ++i) {
        double next = angle + wrap_difference(angle_of(i), angle_of(i + 1));
        double low = table[i].at_value, high = table[i + 1].at_value;
        if (!before(high, value)) {
            double t = high != low ? (value - low) / (high - low) : 1.0;
            return angle + t * (next - angle);
        }
        angle = next;
    }
    return angle;
}

// A table whose values are degrees round a circle: its rows turn the needle
// by as many degrees as their values change (within 5 degrees over the
// table), one way or the other; +1 or -1 for that way, 0 for other tables.
template <class Angles>
int circular_sense(const NonlinearityEntry* table, u32 rows, const Angles& angle_of) {
    if (rows < 2) return 0;
    double span = table[rows - 1].at_value - table[0].at_value;
    if (std::fabs(span) >= 360.0 || std::fabs(span) < 90.0) return 0;
    double swept = 0.0;
    for (u32 i = 0; i + 1 < rows; ++i) swept += wrap_difference(angle_of(i), angle_of(i + 1));
    if (std::fabs(std::fabs(swept) - std::fabs(span)) > 5.0) return 0;
    return (swept > 0) == (span > 0) ? 1 : -1;
}

template <class Angles>
double angle_along(const NonlinearityEntry* table, u32 rows, const Angles& angle_of, double value) {
    if (!std::isfinite(value)) return angle_of(0);
    int sense = circular_sense(table, rows, angle_of);
    if (sense == 0) return table_angle(table, rows, angle_of, value);
    // A card or knob in degrees goes on round the circle past its end rows:
    // values between the rows' span and a full turn lie between the end row
    // and the first row one turn on.
    double low = std::min(table[0].at_value, table[rows - 1].at_value);
    double high = std::max(table[0].at_value, table[rows - 1].at_value);
    double v = low + std::fmod(std::fmod(value - low, 360.0) + 360.0, 360.0);
    if (v <= high) return table_angle(table, rows, angle_of, v);
    u32 high_row = table[rows - 1].at_value == high ? rows - 1 : 0;
    u32 low_row = high_row == 0 ? rows - 1 : 0;
    double high_angle = table_angle(table, rows, angle_of, high);
    double gap = (low + 360.0) - high;
    double turn = wrap_difference(angle_of(high_row), angle_of(low_row));
    // The way round the rest of the circle is the table's own sense.
    double towards_low = sense > 0 ? (turn > 0 ? turn : turn + 360.0) : (turn < 0 ? turn : turn - 360.0);
    return high_angle + (v - high) / gap * towards_low;
}

}  // namespace

double needle_angle_for(Element* needle, double value) {
    u32 rows;
    NonlinearityEntry* table = table_of(needle, &rows);
    if (rows == 0) return std::isfinite(value) ? value : 0.0;
    return angle_along(table, rows, SeenAngles{table, needle->place}, value);
}

double prepared_needle_angle(Element* needle, double value) {
    u32 rows;
    NonlinearityEntry* table = table_of(needle, &rows);
    if (rows == 0) return std::isfinite(value) ? value : 0.0;
    return angle_along(table, rows, KeptAngles{table}, value);
}

double limit_turn(double current, double target, u32 turn_limit) {
    if (turn_limit == 0) return target;
    double difference = target - current;
    if (difference > turn_limit) return current + turn_limit;
    if (difference < -double(turn_limit)) return current - turn_limit;
    return target;
}

namespace {

int placed(double coordinate, double scale) { return static_cast<int>(std::lround(coordinate * scale)); }

double travel_share(double value, double low, double high) {
    if (!(high != low) || !std::isfinite(value)) return 0.0;
    return std::clamp((value - low) / (high - low), 0.0, 1.0);
}

}  // namespace

PixelShift slider_shift(const PlacedGauge& gauge, const ElementState& state) {
    if (!gauge.version_700()) return {};
    Element* element = state.element;
    auto* slider = element_record<v700::SliderElement>(element);
    double dx = std::isfinite(state.value_x) ? std::clamp(state.value_x * slider->x_scale, -1e6, 1e6) : 0.0;
    double dy = std::isfinite(state.value_y) ? std::clamp(state.value_y * slider->y_scale, -1e6, 1e6) : 0.0;
    double sx = gauge.scale_x(), sy = gauge.scale_y();
    return {placed(element->place.x + dx, sx) - placed(element->place.x, sx),
            placed(element->place.y + dy, sy) - placed(element->place.y, sy)};
}

PixelShift strip_shift(const ElementState& state) {
    if (state.pictures.empty() || state.pictures[0]->empty()) return {};
    const Picture& strip = state.pictures[0];
    bool has_window = state.pictures.size() > 1 && !state.pictures[1]->empty();
    int window_w = has_window ? state.pictures[1]->width : strip.width;
    int window_h = has_window ? state.pictures[1]->height : strip.height;
    auto* moving = element_record<v610::MovingImageElement>(state.element);
    return {static_cast<int>(std::lround(travel_share(state.value_x, moving->x_min, moving->x_max) *
                                         std::max(0, strip.width - window_w))),
            static_cast<int>(std::lround(travel_share(state.value_y, moving->y_min, moving->y_max) *
                                         std::max(0, strip.height - window_h)))};
}
