// panel-host inspect: everything a module declares, field by field.
#pragma once

#include <string>
#include <vector>

int inspect_command(const std::vector<std::string>& args);
