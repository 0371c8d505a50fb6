#include "check.h"

#include <cstdio>

int check_command(const std::vector<std::string>&) {
    std::fputs("panel-host: check is not built yet\n", stderr);
    return 2;
}
