// The host's event log: one line per thing a gauge did to the world, in
// the order it happened. Lines stream to an output as they come.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class EventLog {
public:
    void add(const std::string& line);
    // Lines also go to this stream (null for none), one per line.
    void stream_to(std::FILE* out) { out_ = out; }
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    std::FILE* out_ = nullptr;
};
