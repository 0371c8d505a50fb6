// Appending to a text file, as the mixture lever traces its settings: a
// line goes in whole or not at all. Like the services of file_replace.h it
// touches nothing but a regular file.
#pragma once

#include "../framework/gauge_abi.h"

// Appends `length` bytes of text to the regular file at `path` (a link is
// followed), created when nothing is there: all of them or none, since a
// write cut short (a full disk) is cut back off the file. Each '\n' ends a
// line as the platform's text files end one ("\r\n" on Windows). Length 0
// only opens the file, creating it. Non-zero when the text is there whole.
s32 platform_append_text(const char* path, const char* text, u32 length);
