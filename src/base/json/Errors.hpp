#pragma once

#include <cstddef>
#include <string>

#include "base/lang/Throwable.hpp"

namespace zelk::json {

// Text that is not JSON at all.
ZELK_FAILURE_TYPE(ParseException, lang::RuntimeException, "zelk.json.ParseException");

// A value the reader cannot decode: the reason, " at index " and the position.
ZELK_FAILURE_TYPE(AbortException, lang::RuntimeException, "zelk.json.AbortException");

// A decode failure as callers see it: the message is the JSON path of the
// failing value ("$['data'][1]"), the cause the AbortException.
ZELK_FAILURE_TYPE(TraceException, lang::RuntimeException, "zelk.json.TraceException");

}  // namespace zelk::json
