/*
 * Passes index errors to the engine's error reporter and returns its result.
 */
#include "engine/showdata/indexerror.h"

#include "engine/playback/errorreport.h"

namespace zel {

int postIndexError(std::string_view text) { return ReportErrorText(text); }

}  // namespace zel
