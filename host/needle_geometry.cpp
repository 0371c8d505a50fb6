/*
 * Turns a needle's value into an angle through a table whose rows pair a value with a target
 * point. Each row's angle is the direction from the needle's place to its target, and values
 * between two rows are interpolated along the shorter way round. A separate step limits how far a
 * needle may turn at once.
 */
#include "needle_geometry.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr u32 MAX_TABLE_ROWS = 256;

// The result lies above -180 and up to 180 degrees: from 350 to 10 gives 20, not -340.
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

// With y growing downwards, 0 points up and angles grow clockwise: a target to the right gives 90.
// Coinciding points give 0.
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

double needle_angle_for(Element* needle, double value) {
    u32 rows;
    NonlinearityEntry* table = table_of(needle, &rows);
    if (rows == 0) return std::isfinite(value) ? value : 0.0;
    auto angle_of = [&](u32 i) { return angle_towards(needle->place, table[i].target); };
    if (rows == 1 || !std::isfinite(value)) return angle_of(0);
    // The end rows decide the direction, so one search serves rising and falling tables; the rows
    // between must keep that order.
    bool increasing = table[rows - 1].at_value >= table[0].at_value;
    auto before = [&](double a, double b) { return increasing ? a < b : a > b; };
    if (!before(table[0].at_value, value)) return angle_of(0);
    // Unwrap row by row so a table that sweeps past 180 degrees stays continuous.
    double angle = angle_of(0);
    // For rows at 170 and -170 degrees the step is 20, so next is 190 and a value halfway gives
    // 180 instead of swinging back through 0.
    for (u32 i = 0; i + 1 < rows; ++i) {
        double next = angle + wrap_difference(angle_of(i), angle_of(i + 1));
        double low = table[i].at_value, high = table[i + 1].at_value;
        if (!before(high, value)) {
            double t = high != low ? (value - low) / (high - low) : 1.0;
            return angle + t * (next - angle);
        }
        angle = next;
    }
    // Past the last row the needle stays at that row's unwrapped angle.
    return angle;
}

// From 10 towards 50 with a limit of 15 this returns 25; a limit of 0 means no limit.
double limit_turn(double current, double target, u32 turn_limit) {
    if (turn_limit == 0) return target;
    double difference = target - current;
    if (difference > turn_limit) return current + turn_limit;
    if (difference < -double(turn_limit)) return current - turn_limit;
    return target;
}
