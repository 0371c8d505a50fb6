// The module's resources, walked before check decodes any of them: every
// entry of the native resource table lying inside the module, and every
// wave a RIFF file of PCM samples whose chunks lie where their sizes say.
#pragma once

#include <string>
#include <vector>

#include "record_walk.h"

void walk_resources(const ModuleFile& module, RecordWalk& walk);

// Why the bytes are not a RIFF/WAVE file of PCM samples, chunk sizes read
// as stated; empty when they are.
std::string wave_problem(const unsigned char* bytes, size_t size);
