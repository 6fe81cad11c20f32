/*
 * Message levels in rising order, so Info compares below Error.
 */
#pragma once

namespace zelk::api::daemon::internal {

enum class Severity { Info, Warn, Error };

}  // namespace zelk::api::daemon::internal
