// An author's names for the help ids of a module's gauges: MODULE.tooltips
// beside the module file, a plain-text table, "ID=Text" a line (ID in hex
// as 0xA0DE, or decimal; blank lines and lines starting with # are left
// out). The viewer's tooltips take a name from it before the host's own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/core/core.h"

struct TooltipTable {
    std::map<u32, std::string> names;
    std::vector<std::string> problems;   // "FILE:LINE: why", for lines left out
};

// Reads text (the file's contents) named name into a table.
TooltipTable parse_tooltip_table(const std::string& text, const std::string& name);
// MODULE.tooltips for a module file's path: the same folder and name.
std::string tooltip_table_path(const std::string& module_path);

// The tables of the panel's modules, each read once, when first asked for
// (and again after forget, when its module or table changed).
class TooltipNames {
public:
    explicit TooltipNames(const Panel& panel) : panel_(panel) {}
    // The author's name for a help id of module, or null.
    const char* name(const ModuleFile* module, u32 help_text_id);
    void forget() { tables_.clear(); }
    // The tables read so far, by module source path.
    const std::map<std::string, TooltipTable>& tables() const { return tables_; }

private:
    const Panel& panel_;
    std::map<std::string, TooltipTable> tables_;
};
