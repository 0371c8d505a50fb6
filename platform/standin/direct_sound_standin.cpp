// DirectSound stand-in. The wave player's issue fills in its working.
#include "../direct_sound.h"
