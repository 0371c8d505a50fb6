// The real DirectSound, bound by ordinal. The wave player's issue fills in
// the calls through the device and buffer interfaces.
#include "../direct_sound.h"
