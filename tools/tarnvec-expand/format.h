// Running rustfmt over the tool's output.
#pragma once

#include <string>

#include "syntax/lexer.h"

namespace tarnvec::tool {

// True when an executable `rustfmt` is on PATH.
bool rustfmt_available();

// Formats `source` with `rustfmt --edition EDITION`. On failure returns
// false and puts what went wrong (rustfmt's own messages included) in
// `problem`.
bool run_rustfmt(const std::string& source, Edition edition,
                 std::string& formatted, std::string& problem);

}  // namespace tarnvec::tool
