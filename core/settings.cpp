#include "core/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/fileio.h"

namespace vedomix {
namespace {

// Only the first 1 + kMaxAssignmentName bytes matter; a larger file is not
// read further.
std::string ReadSettingsPrefix(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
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
    return ParseSettings(ReadSettingsPrefix(path));
}

bool WriteSettingsFile(const std::string& path, std::uint8_t method, std::string_view name) {
    return WriteFileAtomically(path, SettingsBytes(method, name));
}

}  // namespace vedomix
