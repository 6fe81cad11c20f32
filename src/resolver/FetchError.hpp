#pragma once

#include "base/lang/Throwable.hpp"

namespace resolver {

// A file of a repository that could not be fetched (other than its absence):
// the message names the URL and the reason.
ZELK_FAILURE_TYPE(FetchError, zelk::lang::IOException, "resolver.FetchError");

}  // namespace resolver
