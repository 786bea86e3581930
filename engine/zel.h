#pragma once
// The engine library's exported interface. The program and the tools call only what is declared
// here (and in the headers it includes); every export is a plain C function.
#include "engine/zel_types.h"
#include "engine/zel_messages.h"
#include "engine/zel_core.h"
#include "engine/zel_plugins.h"
#include "engine/zel_devices.h"
#include "engine/zel_dsp.h"
#include "engine/zel_kscreen.h"
#include "engine/zel_ui.h"
#include "engine/zel_media.h"
#include "engine/zel_songfile.h"
#include "engine/zel_index.h"
#include "engine/zel_mixer.h"
#include "engine/zel_tagwrite.h"
#include "engine/zel_lists.h"
#include "engine/zel_line.h"
#include "engine/zel_weblink.h"
