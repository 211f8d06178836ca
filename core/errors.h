// The program's own exceptions: FileError, for a file that cannot be read or
// written where the caller cannot go on, and SilentAbort, which ends a command
// without a message. The window's command wrapper shows a FileError and the
// batch filter words its own message from what it carries. The writers that
// a caller checks step by step (AtomicFileWriter, WriteAll,
// WriteFileAtomically) return the error instead of throwing it.
#pragma once

#include <stdexcept>
#include <string>

namespace vedomix {

// A file or folder that could not be opened, created or read. Carries what
// failed, the path (in the file system's encoding) and the system's error
// number (0 when the failing call did not give one); what() is the window's
// text, "Cannot open file PATH".
class FileError : public std::runtime_error {
public:
    enum class Action { Open, Create, CreateFolder };

    // `detail`, when given, says why in words and follows the text after ": ".
    FileError(Action action, const std::string& path, int error = 0,
              const std::string& detail = std::string())
        : std::runtime_error(Text(action, path) + (detail.empty() ? "" : ": " + detail)),
          action_(action),
          path_(path),
          error_(error),
          detail_(detail) {}

    static FileError CannotOpen(const std::string& path, int error = 0) {
        return {Action::Open, path, error};
    }
    static FileError CannotCreate(const std::string& path, int error = 0) {
        return {Action::Create, path, error};
    }

    Action action() const { return action_; }
    const std::string& path() const { return path_; }
    int error() const { return error_; }
    const std::string& detail() const { return detail_; }

private:
    static std::string Text(Action action, const std::string& path) {
        switch (action) {
            case Action::Open:
                return "Cannot open file " + path;
            case Action::Create:
                return "Cannot create file " + path;
            case Action::CreateFolder:
                return "Cannot create the temporary folder in " + path;
        }
        return path;
    }

    Action action_;
    std::string path_;
    int error_;
    std::string detail_;
};

// Ends the command in progress without any message.
class SilentAbort {};

}  // namespace vedomix
