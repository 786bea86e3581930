#pragma once
// The sound output devices, by the names the settings "Audio Device Pri" and "Audio Device Sec"
// keep.
#include "engine/zel_types.h"

// Device `index` of the system's output devices: its name for lists into `name` and the text to
// store as its setting into `id` (wide, NUL-terminated, cut to the sizes in wide characters;
// either buffer may be null). Index 0 takes a fresh look at the system; the others read the same
// list, so callers count by stepping from 0 until -1. Returns 0, or -1 past the last device or
// when neither buffer is given. The setting "none" stands for "no preview device"; a stored name
// no longer present plays on the default device.
ZEL_API int32_t zelGetWaveOutInfo(int32_t index, char16_t* name, int32_t nameSize, char16_t* id,
                                  int32_t idSize);
