// The Win32 sound library's side door for the panel host: two exports
// without names beside the three the modules bind (1, 7 and 14). The real
// simulator never calls them; the library then resolves paths against the
// program's folder and reports nothing.
#pragma once

// Every call of 1, 7 and 14 is reported as one line ("fssound load R",
// "fssound play R", "fssound free"), as the native stand-in logs it.
using FssoundLogSink = void(__stdcall*)(void* context, const char* line);

// Ordinal 100: where reports go; a null sink stops them.
using FssoundSetLogSink = void(__stdcall*)(FssoundLogSink sink, void* context);
// Ordinal 101: the simulator's folder, against which relative sound paths
// ("Sound\vessa_switch.wav") are resolved.
using FssoundSetDataFolder = void(__stdcall*)(const char* folder);

constexpr unsigned FSSOUND_ORDINAL_SET_LOG_SINK = 100;
constexpr unsigned FSSOUND_ORDINAL_SET_DATA_FOLDER = 101;
