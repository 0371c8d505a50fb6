// What the scenario scripts cannot see: whether a string hook kept within
// its box (the host cuts an overlong text, so `show` looks the same), a
// sound file that is really missing, and the ADF module's one set of
// lifecycle routines, which the host never calls for version-700 gauges.
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/standin/standin_control.h"
#include "tests/support/panel_fixture.h"

namespace {

namespace fs = std::filesystem;

class RadioTest : public PanelFixture {
protected:
    PlacedGauge& placed(const std::string& id) {
        PlacedGauge* gauge = panel.find_gauge(id);
        EXPECT_NE(gauge, nullptr) << id;
        return *gauge;
    }

    // The texts of the gauge's string elements, in tree order.
    std::vector<std::string> texts(const std::string& id) {
        std::vector<std::string> found;
        for (const ElementState& state : placed(id).elements) {
            if (state.kind() != ELEMENT_STRING) continue;
            EXPECT_FALSE(state.text_overflowed) << id << " element at depth " << state.depth;
            found.emplace_back(state.text.data());
        }
        return found;
    }

    static int count(const std::vector<std::string>& lines, const std::string& wanted) {
        int n = 0;
        for (const std::string& line : lines) n += line == wanted;
        return n;
    }
};

struct HostWordCase {
    const char* gauge;
    const char* token;
    const char* word;
    std::vector<std::string> texts;   // units first, as the chain runs
};

// A digit too wide for its one-character box shows its leading character.
TEST_F(RadioTest, DigitTextsStayInTheirBoxesWhateverTheHostWord) {
    const HostWordCase cases[] = {
        {"brv_adf!adf_radio", "16", "0x1234", {"4", "3", "1"}},
        {"brv_adf!adf_radio", "16", "0xFFFFFFFF", {"1", "1", "1"}},
        {"brv_adf!adf_radio", "16", "0x3A0", {"0", "1", "3"}},
        {"brv_adf!adf_radio", "16", "0", {"0", "0", "0"}},
        {"brv_xpndr_b!xpndr", "38", "0xFFFFFFFF", {"1", "1", "1", "1"}},
        {"brv_xpndr_b!xpndr", "38", "0x9ABC", {"1", "1", "1", "9"}},
    };
    for (const HostWordCase& c : cases) {
        SCOPED_TRACE(std::string(c.gauge) + " " + c.word);
        run(std::string("set ") + c.token + " " + c.word + "\nplace g " + c.gauge + " 0 0\ncycle");
        EXPECT_EQ(texts("g"), c.texts);
        std::string module = std::string(c.gauge).substr(0, std::string(c.gauge).find('!'));
        run("kill g\nunload " + module);
    }
}

TEST_F(RadioTest, HeadingReadoutIsThreeCharactersAtEveryHeading) {
    run("place i brv_adf!adf_indicator 0 0\nplace r brv_adf!adf_radio 0 0\n"
        "set 773 1\nclick r 40 160\nclick i 80 160\ncycle");
    EXPECT_EQ(texts("i"), (std::vector<std::string>{"  0", "  0"}));
    run("click i 10 220\ncycle");
    EXPECT_EQ(texts("i"), (std::vector<std::string>{"359", "359"}));
}

// The stand-in resolves the sound against the data folder, never the
// current folder: a folder without the file is a missing sound.
class MissingSoundFile : public RadioTest {
protected:
    MissingSoundFile() {
        scratch_ = fs::temp_directory_path() / ("radio_sound_" + std::to_string(getpid()));
        fs::create_directories(scratch_ / "data");
        fs::create_directories(scratch_ / "cwd" / "Sound");
        fs::copy_file(fs::path(PANEL_HOST_DATA_DIR) / "Sound" / "vessa_switch.wav",
                      scratch_ / "cwd" / "Sound" / "vessa_switch.wav");
        previous_cwd_ = fs::current_path();
        fs::current_path(scratch_ / "cwd");
        data_ = (scratch_ / "data").string();
        standin_set_data_folder(data_.c_str());
    }
    ~MissingSoundFile() override {
        standin_set_data_folder(PANEL_HOST_DATA_DIR);
        fs::current_path(previous_cwd_);
        fs::remove_all(scratch_);
    }

    fs::path scratch_, previous_cwd_;
    std::string data_;
};

TEST_F(MissingSoundFile, GaugesWorkSilentlyUntilTheNextLoad) {
    run("place x brv_xpndr_b!xpndr 0 0\nplace a brv_audio_omi!talvo 0 0\n"
        "place i brv_adf!adf_indicator 0 0\nplace r brv_adf!adf_radio 0 0\n"
        "set 773 1\ncycle\n"
        "click x 30 60\nclick x 420 80\nclick x 110 15\n"
        "click a 20 60\nclick a 90 85\n"
        "click r 40 160\nclick r 335 110\ncycle");
    std::vector<std::string> lines = take_output();
    EXPECT_EQ(count(lines, "fssound load 0"), 3);
    EXPECT_EQ(count(lines, "fssound play 1") + count(lines, "fssound play 0"), 0);
    EXPECT_EQ(count(lines, "key 0x100B3 4609"), 1);   // 1, 2, 0, 1 sent on ident
    EXPECT_EQ(count(lines, "key 0x1012C 0"), 1);
    EXPECT_EQ(count(lines, "key 0x100B2 849"), 1);    // 3, 5, 1
    const auto& lamps = placed("a").elements;   // test at test: all three lit
    for (int depth = 4; depth <= 6; ++depth) EXPECT_EQ(lamps[depth].element->draw_flags & ELEMENT_HIDDEN, 0u);

    // The file arrives; the next service code 2 loads it.
    fs::copy_file(scratch_ / "cwd" / "Sound" / "vessa_switch.wav", scratch_ / "data" / "Sound.tmp");
    fs::create_directories(scratch_ / "data" / "Sound");
    fs::rename(scratch_ / "data" / "Sound.tmp", scratch_ / "data" / "Sound" / "vessa_switch.wav");
    run("kill r\nplace r brv_adf!adf_radio 0 0\nclick r 335 110");
    lines = take_output();
    EXPECT_EQ(count(lines, "fssound load 1"), 1);
    EXPECT_EQ(count(lines, "fssound play 1"), 1);
}

// Both ADF headers name the same seven routines, and each forwards the
// root of "adf_indicator", the first gauge, whichever header it came from.
TEST_F(RadioTest, AdfLifecycleRoutinesForwardTheIndicatorRoot) {
    run("place i brv_adf!adf_indicator 0 0\nplace r brv_adf!adf_radio 0 0");
    GaugeHeader* indicator = placed("i").header;
    GaugeHeader* radio = placed("r").header;
    EXPECT_EQ(packed_value(radio->on_query), packed_value(indicator->on_query));
    EXPECT_EQ(packed_value(radio->on_install), packed_value(indicator->on_install));
    EXPECT_EQ(packed_value(radio->on_initialize), packed_value(indicator->on_initialize));
    EXPECT_EQ(packed_value(radio->on_update), packed_value(indicator->on_update));
    EXPECT_EQ(packed_value(radio->on_generate), packed_value(indicator->on_generate));
    EXPECT_EQ(packed_value(radio->on_draw), packed_value(indicator->on_draw));
    EXPECT_EQ(packed_value(radio->on_kill), packed_value(indicator->on_kill));

    radio->on_kill();
    EXPECT_FALSE(placed("i").installed);
    EXPECT_TRUE(placed("r").installed);
}

}  // namespace
