#include "engine/index/indexerror.h"

#include "engine/core/errorreport.h"

namespace zel {

int postIndexError(std::string_view text) { return ReportErrorText(text); }

}  // namespace zel
