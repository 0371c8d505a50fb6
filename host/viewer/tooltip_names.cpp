/*
 * Reads a plain-text table beside a module's file into names by help id, and answers lookups from
 * a cache of such tables. A lookup goes from the module to its source path; when that path has no
 * entry yet, the table's path is made from it and the file is read. A row with a problem is left
 * out, and the problems are printed once, at that reading. A missing file is cached as an empty
 * table, so it is not looked for again until forget.
 */
#include "tooltip_names.h"

#include <cstdio>
#include <filesystem>

#include "host/core/core.h"

TooltipTable parse_tooltip_table(const std::string& text, const std::string& name) {
    TooltipTable table;
    size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(start, end - start);
        // After a last line without a newline, start lies one past the end of the text, which ends
        // the loop.
        start = end + 1;
        while (!row.empty() && (row.back() == '\r' || row.back() == ' ' || row.back() == '\t')) row.pop_back();
        size_t first = row.find_first_not_of(" \t");
        if (first == std::string::npos || row[first] == '#') continue;
        row.erase(0, first);
        auto problem = [&](const std::string& why) {
            table.problems.push_back(name + ":" + std::to_string(line) + ": " + why);
        };
        // The row is split at its first equals sign, so the label may hold more of them.
        size_t equals = row.find('=');
        if (equals == std::string::npos) {
            problem("not ID=Text");
            continue;
        }
        std::string id_text = row.substr(0, equals), label = row.substr(equals + 1);
        while (!id_text.empty() && (id_text.back() == ' ' || id_text.back() == '\t')) id_text.pop_back();
        size_t label_start = label.find_first_not_of(" \t");
        label = label_start == std::string::npos ? "" : label.substr(label_start);
        bool hex = id_text.size() > 2 && id_text[0] == '0' && (id_text[1] == 'x' || id_text[1] == 'X');
        unsigned long long id = 0;
        size_t digits = hex ? 2 : 0;
        // The length limit keeps id from overflowing: ten decimal digits reach 9999999999, well
        // inside 64 bits, and the range check below turns down what exceeds 32.
        bool good = id_text.size() > digits && id_text.size() - digits <= (hex ? 8 : 10);
        for (size_t i = digits; good && i < id_text.size(); ++i) {
            char c = id_text[i];
            int digit = c >= '0' && c <= '9' ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
            good = digit >= 0;
            id = id * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        }
        if (!good || id == 0 || id > 0xFFFFFFFFull) {
            problem("\"" + id_text + "\" is no help id (0x1 to 0xFFFFFFFF, or decimal)");
            continue;
        }
        if (label.empty()) {
            problem("help id " + id_text + " has no text");
            continue;
        }
        // When an id comes twice, the later line wins.
        table.names[static_cast<u32>(id)] = label;
    }
    return table;
}

std::string tooltip_table_path(const std::string& module_path) {
    return std::filesystem::path(module_path).replace_extension(".tooltips").string();
}

const char* TooltipNames::name(const ModuleFile* module, u32 help_text_id) {
    if (module == nullptr || help_text_id == 0) return nullptr;
    const std::string& source = panel_.module_source(*module);
    auto found = tables_.find(source);
    if (found == tables_.end()) {
        TooltipTable table;
        std::string path = tooltip_table_path(source), text, why;
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            if (read_input_file(path, "the tooltip table", text, &why))
                table = parse_tooltip_table(text, path);
            else
                table.problems.push_back(why);
            for (const std::string& line : table.problems) {
                std::fflush(stdout);
                std::fprintf(stderr, "panel-host view: %s\n", line.c_str());
            }
        }
        found = tables_.emplace(source, std::move(table)).first;
    }
    auto name = found->second.names.find(help_text_id);
    // The pointer leads into the cached table, so it must not be kept past forget.
    return name != found->second.names.end() ? name->second.c_str() : nullptr;
}
