// Whether a process a test let loose has ended.
#pragma once

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

// True once pid has ended (a zombie has: only its parent has not looked
// yet), waiting up to about ten seconds.
inline bool ended_soon(int pid) {
    for (int tries = 0; tries < 200; ++tries) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text(std::istreambuf_iterator<char>(stat), {});
        size_t state = text.rfind(") ");
        if (state == std::string::npos || text[state + 2] == 'Z') return true;
        usleep(50000);
    }
    return false;
}
