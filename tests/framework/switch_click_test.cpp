// play_switch_click against a scripted sound library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/sound_library/fssound.h"
#include "framework/sound_library/switch_click.h"

namespace {

// Calls in the order they arrive, as text. This and the two scripts below are shared by all cases,
// so the test resets them before each run.
std::vector<std::string> calls;
std::vector<s32> load_results, play_results;

// Takes results from the front, one per call. A script that has run out answers 0, which reads as
// failure, so surplus calls still show up in the log.
s32 next(std::vector<s32>& results) {
    if (results.empty()) return 0;
    s32 result = results.front();
    results.erase(results.begin());
    return result;
}

}  // namespace

extern "C" {
// Stores handle 7 even when the scripted result is 0, so a play after a failed load would be
// logged as "play 7 0" and fail the comparison.
s32 FSSOUND_CALL fssound_load(u32* handle, const char* path) {
    calls.push_back(std::string("load ") + path);
    *handle = 7;
    return next(load_results);
}
s32 FSSOUND_CALL fssound_play(u32 handle, u32 zero) {
    calls.push_back("play " + std::to_string(handle) + " " + std::to_string(zero));
    return next(play_results);
}
void FSSOUND_CALL fssound_free(u32*) { calls.push_back("free"); }
}

namespace {

struct Case {
    const char* name;
    std::vector<s32> loads, plays;
    int clicks;
    std::vector<std::string> expected;
};

// A failure names the case, not a dump of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SwitchClick : public ::testing::TestWithParam<Case> {};

TEST_P(SwitchClick, FollowsTheReloadRule) {
    const Case& c = GetParam();
    calls.clear();
    load_results = c.loads;
    play_results = c.plays;
    // These globals outlive a case; they are cleared before the open so that no earlier load
    // carries over.
    sound_handle = 0;
    sound_ready = 0;
    switch_sound_open();
    for (int i = 0; i < c.clicks; ++i) play_switch_click();
    switch_sound_close();
    EXPECT_EQ(calls, c.expected);
}

const std::string load = "load Sound\\vessa_switch.wav";

// In the third case the first click's play gives 0, the reload gives 1 and the replay gives 1; the
// second click then plays once. In the fourth the reload gives 0, so clicks two and three log
// nothing, yet the close still frees.
INSTANTIATE_TEST_SUITE_P(
    Paths, SwitchClick,
    ::testing::Values(
        Case{"loaded_plays_directly", {1}, {1, 1}, 2, {load, "play 7 0", "play 7 0", "free"}},
        Case{"failed_load_never_calls_the_library", {0}, {}, 3, {load, "free"}},
        Case{"failed_play_reloads_once_then_plays_directly", {1, 1}, {0, 1, 1}, 2,
             {load, "play 7 0", load, "play 7 0", "play 7 0", "free"}},
        Case{"failed_reload_silences_later_clicks", {1, 0}, {0}, 3, {load, "play 7 0", load, "free"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
