#include "core/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/fileio.h"
#include "core/paths.h"

namespace vedomix {
namespace {

// Only the first 1 + kMaxAssignmentName bytes matter; a larger file is not
// read further. Nothing when no regular file can be opened (with `ownOnly`, a
// link or a file of another user counts as none); a file that cannot be read
// gives no bytes.
std::optional<std::string> ReadSettingsPrefix(const std::string& path, bool ownOnly) {
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (ownOnly ? O_NOFOLLOW : 0));
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (ownOnly && st.st_uid != ::geteuid())) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data(1 + kMaxAssignmentName, '\0');
    std::size_t have = 0;
    while (have < data.size()) {
        const ssize_t got = ::read(fd, data.data() + have, data.size() - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            have = 0;  // unreadable: like a file of zero bytes
            break;
        }
        if (got == 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    data.resize(have);
    return data;
}

}  // namespace

std::string_view FitAssignmentName(std::string_view name) {
    const std::size_t zero = name.find('\0');
    if (zero != std::string_view::npos) {
        name = name.substr(0, zero);
    }
    return name.substr(0, kMaxAssignmentName);
}

Settings ParseSettings(std::string_view bytes) {
    Settings settings;
    if (bytes.empty()) {
        return settings;
    }
    settings.method = static_cast<std::uint8_t>(bytes[0]);
    settings.name = std::string(FitAssignmentName(bytes.substr(1)));
    return settings;
}

std::string SettingsBytes(std::uint8_t method, std::string_view name) {
    std::string bytes(1, static_cast<char>(method));
    bytes += FitAssignmentName(name);
    return bytes;
}

std::optional<Settings> ReadSettingsFile(const std::string& path) {
    if (!RegularFileExists(path)) {
        return std::nullopt;
    }
    return ParseSettings(ReadSettingsPrefix(path, false).value_or(std::string()));
}

bool WriteSettingsFile(const std::string& path, std::uint8_t method, std::string_view name) {
    return WriteFileAtomically(path, SettingsBytes(method, name), ExistingFile::kOwnRegularOnly);
}

std::string UserSettingsPath() { return UserConfigFolder() + "/" + kSettingsFileName; }

std::optional<Settings> ReadUserSettings() {
    if (!FolderMayBeUsed(UserConfigFolder())) {
        return std::nullopt;  // someone else's settings are none of ours
    }
    if (std::optional<Settings> settings = ReadSettingsFile(UserSettingsPath())) {
        return settings;
    }
    // The old place: only a file that this user made, never one that someone
    // else planted (or linked) in a shared folder.
    const std::optional<std::string> old = ReadSettingsPrefix(kSettingsFileName, true);
    if (!old) {
        return std::nullopt;
    }
    Settings settings = ParseSettings(*old);
    WriteUserSettings(settings.method.value_or(0), settings.name);
    return settings;
}

bool WriteUserSettings(std::uint8_t method, std::string_view name) {
    return MakeOwnFolder(UserConfigFolder()) && WriteSettingsFile(UserSettingsPath(), method, name);
}

ExtraSettings ParseExtraSettings(std::string_view bytes) {
    ExtraSettings settings;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line == "whole-word-capitals=1") {
            settings.wholeWordCapitals = true;
        } else if (line == "whole-word-capitals=0") {
            settings.wholeWordCapitals = false;
        }
    }
    return settings;
}

std::string ExtraSettingsBytes(const ExtraSettings& settings) {
    return std::string("whole-word-capitals=") + (settings.wholeWordCapitals ? "1" : "0") + "\n";
}

ExtraSettings ReadUserExtraSettings() {
    const std::string path = UserConfigFolder() + "/" + kOptionsFileName;
    if (!FolderMayBeUsed(UserConfigFolder()) || !RegularFileExists(path)) {
        return {};
    }
    return ParseExtraSettings(ReadSettingsPrefix(path, false).value_or(std::string()));
}

bool WriteUserExtraSettings(const ExtraSettings& settings) {
    const std::string folder = UserConfigFolder();
    return MakeOwnFolder(folder) &&
           WriteFileAtomically(folder + "/" + kOptionsFileName, ExtraSettingsBytes(settings),
                               ExistingFile::kOwnRegularOnly);
}

}  // namespace vedomix
