// The radio modules' switch sound: one click, loaded at service code 2,
// freed at service code 12, played by the knob and switch handlers.
#pragma once

#include "../gauge_abi.h"

extern u32 sound_handle;   // 0 at load
extern s32 sound_ready;    // 1 after a successful load

constexpr const char* SWITCH_CLICK_PATH = "Sound\\vessa_switch.wav";

void switch_sound_open(void);    // service code 2
void switch_sound_close(void);   // service code 12; sound_ready keeps its value
void play_switch_click(void);    // play; on failure one reload and one more play
