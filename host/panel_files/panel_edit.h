// A panel.cfg edited as a panel designer edits it by hand: gauges moved,
// sized, added and removed, windows moved and sized, and the file written
// back changing only those lines. The model holds the file's bytes line by
// line, each with its own line end (LF, CR LF or CR), so that every line
// no edit touches is written back byte for byte: comments, blank lines,
// order, key case, line ends, Latin-1 bytes, sections and keys of other
// simulators, text after a gauge's numbers.
//
// An edited gauge line keeps everything but the numbers that changed, and
// each of those keeps the blanks around it (padding before a number shrinks
// or grows to keep an aligned column where it can). A window's position
// and size are its window_pos and window_size lines, written in the style
// the file's own lines of that kind use. A new gauge line goes after the
// window's last gauge line, in that line's style; a removed one is gone
// with its line end. Each edit is read back before it is kept: one the
// reader would not take as asked leaves the file as it was.
//
// Gauges are named by their ids (panel_gauge_id: "w00g07"), windows by the
// number of their section ([Window01] is 1). Coordinates are the window's
// own, as its gauge lines hold them; window_pos and window_size are
// fractions of the screen. Every edit is one step of undo and redo, which
// restore the bytes exactly.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/panel_files/panel_config.h"

enum class PanelSaveResult {
    saved,            // written (the old file kept as NAME.bak)
    unchanged,        // the file on disk already holds these bytes: nothing written
    changed_on_disk,  // someone else changed or removed the file since it was read: not written
    failed,           // not written, the file on disk as it was; *error says why
};

class PanelEdit {
public:
    // Reads the panel.cfg of a folder, or the file itself (as
    // read_panel_config finds them). False with "FILE: why" in *error,
    // also for a file without a 2D window to show.
    bool open(const std::string& path, std::string* error);
    // The bytes of a file named `name` (found at `found`, where save writes).
    bool open_bytes(const std::string& bytes, const std::string& name, const std::string& found, std::string* error);

    const std::string& name() const { return name_; }   // the file as messages name it
    // The file as a save writes it.
    std::string bytes() const;
    // The current bytes as the reader takes them (windows, gauge lines and
    // their line numbers; nothing laid out or placed: a copy can be given
    // to place_panel to draw the panel as edited).
    const PanelConfig& config() const { return config_; }
    // The current bytes differ from those on disk (as read, or last saved).
    bool modified() const { return bytes() != disk_; }

    // The gauge line of an id and its window, or null.
    const PanelGaugeLine* gauge(const std::string& id, const PanelWindowConfig** window = nullptr) const;
    const PanelWindowConfig* window(int number) const;

    // A gauge at x, y, and sized w x h when given (nullopt keeps what the
    // line has): one step.
    bool set_gauge(const std::string& id, int x, int y, std::optional<int> width, std::optional<int> height,
                   std::string* error);
    bool move_gauge(const std::string& id, int x, int y, std::string* error);
    bool size_gauge(const std::string& id, int width, int height, std::string* error);
    // MODULE!GAUGE at x, y (w x h when given) under the window's next free
    // gauge key, after its last gauge line; its id in *id.
    bool add_gauge(int window, const std::string& module, const std::string& gauge, int x, int y,
                   std::optional<int> width, std::optional<int> height, std::string* id, std::string* error);
    bool remove_gauge(const std::string& id, std::string* error);
    // window_pos and window_size, fractions of the screen (either may be
    // left as it is): one step. A window without the line gets one.
    bool set_window(int window, std::optional<std::pair<double, double>> position,
                    std::optional<std::pair<double, double>> size, std::string* error);
    bool move_window(int window, double x, double y, std::string* error);
    bool size_window(int window, double width, double height, std::string* error);

    bool can_undo() const { return done_ > 0; }
    bool can_redo() const { return done_ < steps_.size(); }
    bool undo();
    bool redo();

    // Whether the file on disk still holds what was read (or last saved).
    bool changed_on_disk() const;
    // Writes the bytes over the file: to a temporary file beside it, then
    // renamed over it, so the file is always whole, old or new. The first
    // save keeps what the file held as NAME.bak (once: later saves leave
    // that), and so does a save that overwrites someone else's changes.
    // A file changed on disk since it was read is written only when
    // overwrite_changes says so.
    PanelSaveResult save(std::string* error, bool overwrite_changes = false);
    // Where save writes, and where it keeps the old file.
    const std::string& file() const { return found_; }
    std::string backup_file() const;

    // A line of the current bytes without its line end (1 is the first).
    std::string line_text(int line) const;
    size_t line_count() const { return lines_.size(); }

private:
    struct Change {
        size_t first = 0;                  // index into lines_
        std::vector<std::string> removed, added;
    };
    using Step = std::vector<Change>;

    void apply(const Change& change, bool forward);
    // Lines [first, first + count) become added, as a change of step.
    void replace(Step& step, size_t first, size_t count, std::vector<std::string> added);
    void revert(const Step& step);
    bool reread(std::string* error);
    // Keeps step when the bytes it made read back as check says; else
    // reverts it and fails.
    template <class Check>
    bool commit(Step step, Check check, const std::string& what, std::string* error);
    // The line end a new line after lines_[index] takes: that line's, else the file's first.
    std::string line_end_near(size_t index) const;
    void insert_line(Step& step, size_t after, const std::string& body);
    // The index of the line that starts the section after the one at header.
    size_t section_end(size_t header) const;
    void set_fraction_line(Step& step, int window, bool size, std::pair<double, double> values);
    std::string target_file() const;       // found_ with its links followed; empty when they cannot be

    std::string name_, found_;
    std::string bom_;                      // a UTF-8 byte-order mark before the first line
    std::vector<std::string> lines_;       // each with its line end (the last may have none)
    std::string disk_;                     // what the file on disk holds, as far as this knows
    PanelConfig config_;
    std::vector<Step> steps_;
    size_t done_ = 0;
    bool backup_kept_ = false;
};
