// panel-host check: validates modules and lists every defect.
#pragma once

#include <string>
#include <vector>

int check_command(const std::vector<std::string>& args);
