/*
 * Keeps each line and flushes it to any stream at once.
 */
#include "event_log.h"

void EventLog::add(const std::string& line) {
    lines_.push_back(line);
    if (out_ != nullptr) {
        std::fputs(line.c_str(), out_);
        std::fputc('\n', out_);
        std::fflush(out_);
    }
}
