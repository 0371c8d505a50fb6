/*
 * Loads, plays and frees one click sound through a shared handle and ready flag.
 */
#include "switch_click.h"

#include "fssound_call.h"

u32 sound_handle = 0;
s32 sound_ready = 0;

void switch_sound_open(void) { sound_ready = fssound_call_load(&sound_handle, SWITCH_CLICK_PATH); }

void switch_sound_close(void) { fssound_call_free(&sound_handle); }

void play_switch_click(void) {
    if (sound_ready == 0) return;
    if (fssound_call_play(sound_handle, 0) != 0) return;
    // If this reload fails, sound_ready becomes 0 and later clicks return at once.
    sound_ready = fssound_call_load(&sound_handle, SWITCH_CLICK_PATH);
    if (sound_ready == 1) fssound_call_play(sound_handle, 0);
}
