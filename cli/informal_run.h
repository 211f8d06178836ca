// vedomix-translit --reverse without a system: informal Latin back into
// Russian through the word-level reader (core/informal.h).
#pragma once

#include <string>
#include <vector>

namespace vedomix {

struct InformalRunOptions {
    std::vector<std::string> files;  // "-" is standard input
    std::string output;              // empty: standard output
    bool fromUtf8 = true;
    bool fromCp866 = false;
    bool toUtf8 = true;
};

// Reads every file in turn and writes the Russian reading. Returns the exit
// status (0, or 1 when characters had to be written as "?"); throws
// std::runtime_error with the message for standard error on failure.
int RunInformal(const InformalRunOptions& options);

}  // namespace vedomix
