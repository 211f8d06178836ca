// Failures are reported by exceptions; the window's command wrapper shows them.
#pragma once

#include <stdexcept>
#include <string>

namespace vedomix {

// A file that could not be opened or created. The text is UTF-8.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    static FileError CannotOpen(const std::string& path) {
        return FileError("Cannot open file " + path);
    }
    static FileError CannotCreate(const std::string& path) {
        return FileError("Cannot create file " + path);
    }
};

// Ends the command in progress without any message.
class SilentAbort {};

}  // namespace vedomix
