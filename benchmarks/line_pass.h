// The baseline the layout benchmarks are measured against: one plain pass
// over a text, splitting it into lines and finding each '='.
#pragma once

#include <string>

inline size_t line_pass(const std::string& text) {
    size_t start = 0, equals = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        equals += line.find('=') != std::string::npos;
        start = end + 1;
    }
    return equals;
}
