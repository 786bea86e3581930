#pragma once
// Audio plug-ins: libraries in the "plugins" folder beside the program that process the master
// mix in a chain, once per block, on the mixer thread (the automatic gain control).
#include "engine/zel_types.h"

// --- what a plug-in library exports, by these names ---

// Frames per block of every later process call (the host gives 1,024), the library's own handle
// (as dlopen gave it) and the engine's message window; returns 1.
typedef int32_t (*ZelPluginInitFn)(int32_t framesPerBlock, void* module, ZelWindow window);
typedef void (*ZelPluginUninitFn)(void);
// Processes one block in place: interleaved stereo float frames, full scale 1.0, 44.1 kHz.
typedef void (*ZelPluginProcessFn)(float* frames);
// Writes the plug-in's name (NUL-terminated, at most 255 bytes) into a 256-byte buffer; 1 when
// the plug-in is usable.
typedef int32_t (*ZelPluginInfoFn)(char* name);
// `owner` is the program's native window object (a QWidget*) or null; both run on the program's
// UI thread. Optional.
typedef int32_t (*ZelPluginAboutFn)(void* owner);
typedef int32_t (*ZelPluginSettingsFn)(void* owner);

// Frames of the block the host hands to plugin_process.
#define ZEL_PLUGIN_BLOCK_FRAMES 1024
#define ZEL_PLUGIN_NAME_BYTES 256

// --- host ---

// Loads a plug-in from the "plugins" folder beside the program (no other folder is accepted) and
// appends it to the chain; returns its index, the index it already has when that file is loaded,
// or -1. The second argument is not used.
ZEL_API int32_t zelLoadPlugin(const char16_t* path, int32_t unused);
// Index of the loaded plug-in with exactly this path (case matters), else -1.
ZEL_API int32_t zelGetPluginID(const char16_t* path);
// Opens the plug-in's settings dialog owned by `owner` (the program's native window object, or
// null); a plug-in without settings says so in a message box. An index outside the chain does
// nothing. Returns 0. Program's UI thread only.
ZEL_API int32_t zelShowSettings(int32_t index, void* owner);
// Removes one plug-in from the chain; later plug-ins move down by one. Returns 0.
ZEL_API int32_t zelUnloadPlugin(int32_t index);
ZEL_API int32_t zelUnloadAllPlugins(void);
// The chain over one block of ZEL_PLUGIN_BLOCK_FRAMES frames on the calling thread, exactly as
// the mixer runs it (timing, overrun count and the drop of a plug-in that keeps overrunning);
// for tools that render offline. Returns 0, or -1 (block untouched) while the chain is running on
// another thread.
ZEL_API int32_t zelRunPluginChain(float* frames);
// Name of the plug-in at `index` as it gave it (UTF-8) into `buffer` of `size` bytes; its
// length, or -1 for an index outside the chain.
ZEL_API int32_t zelGetPluginName(int32_t index, char* buffer, int32_t size);
