#include "core/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"

namespace vedomix {

namespace {

FileError TooLarge(const std::string& path, std::size_t limit) {
    const std::string size = limit % (1024 * 1024) == 0
                                 ? std::to_string(limit / (1024 * 1024)) + " MB"
                                 : std::to_string(limit) + " bytes";
    return FileError(FileError::Action::Open, path, EFBIG, "it is larger than " + size);
}

// Opens a regular file of at most `limit` bytes for reading, or throws as
// ReadFile does; `size` is its size as it was opened.
int OpenRegular(const std::string& path, std::size_t limit, std::size_t& size) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        throw FileError::CannotOpen(path, errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileError::CannotOpen(path, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) {
            throw FileError::CannotOpen(path, EISDIR);
        }
        throw FileError(FileError::Action::Open, path, EINVAL, "it is not a regular file");
    }
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        ::close(fd);
        throw TooLarge(path, limit);
    }
    size = static_cast<std::size_t>(st.st_size);
    return fd;
}

}  // namespace

std::string ReadFile(const std::string& path, std::size_t limit) {
    return ReadFileStart(path, kNoSizeLimit, limit);
}

std::string ReadFileStart(const std::string& path, std::size_t count, std::size_t limit) {
    std::size_t size = 0;
    const int fd = OpenRegular(path, limit, size);
    std::string data;
    data.reserve(std::min(size, count));
    char buffer[1 << 16];
    while (data.size() < count) {
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - data.size()));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            throw FileError::CannotOpen(path, error);
        }
        if (got == 0) {
            break;
        }
        // The file may grow while it is read.
        if (static_cast<std::size_t>(got) > limit - data.size()) {
            ::close(fd);
            throw TooLarge(path, limit);
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return data;
}

bool RegularFileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int AtomicFileWriter::Write(const void* data, std::size_t size) {
    return WriteAll(fd_, data, size);
}

int AtomicFileWriter::Open(const std::string& path, ExistingFile existing) {
    Discard();
    target_ = path;
    struct stat st {};
    if (existing == ExistingFile::kOwnRegularOnly) {
        // Looked at through a descriptor of the name itself, never of what a
        // link names. The rename below replaces the name, not a link's target.
        const int probe = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        replacing_ = probe >= 0;
        if (!replacing_ && errno != ENOENT) {
            return errno;
        }
        if (replacing_) {
            const int statError = ::fstat(probe, &st) == 0 ? 0 : errno;
            ::close(probe);
            if (statError != 0) {
                return statError;
            }
            if (S_ISLNK(st.st_mode)) {
                return ELOOP;
            }
            if (S_ISDIR(st.st_mode)) {
                return EISDIR;
            }
            if (!S_ISREG(st.st_mode)) {
                return EINVAL;
            }
            if (st.st_uid != ::geteuid()) {
                return EPERM;
            }
        }
    } else {
        // Write through a symbolic link to its target rather than replace the link.
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (char* real = ::realpath(path.c_str(), nullptr)) {
                target_ = real;
                std::free(real);
            }
        }
        replacing_ = ::stat(target_.c_str(), &st) == 0;
        if (replacing_ && S_ISDIR(st.st_mode)) {
            return EISDIR;
        }
        if (replacing_ && !S_ISREG(st.st_mode)) {
            // A FIFO without a reader fails here (ENXIO) instead of blocking.
            fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0) {
                return errno;
            }
            // Once open, a slow reader is waited for like a slow disk.
            const int flags = ::fcntl(fd_, F_GETFL);
            if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
                const int error = errno;
                Discard();
                return error;
            }
            inPlace_ = true;
            return 0;
        }
    }
    // A read-only file stays as it is, as an in-place write would leave it.
    if (replacing_ && ::access(target_.c_str(), W_OK) != 0) {
        return errno;
    }
    // Keep the rights of a file that is replaced; new files get 0666 & ~umask.
    mode_t mode = 0;
    if (replacing_) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const std::size_t slash = target_.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::string temp = target_.substr(0, base) + "." + target_.substr(base) + ".XXXXXX";
    fd_ = ::mkstemp(temp.data());
    if (fd_ < 0) {
        return errno;
    }
    temp_ = std::move(temp);
    if (::fchmod(fd_, mode) != 0) {
        const int error = errno;
        Discard();
        return error;
    }
    return 0;
}

int WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, p, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return put < 0 ? errno : EIO;
        }
        p += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

int AtomicFileWriter::Commit() {
    if (inPlace_) {
        inPlace_ = false;
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }
    // After the rename the old content is gone, so a replacing file is made
    // durable first; a new file loses nothing in a crash.
    int error = 0;
    if (replacing_ && ::fsync(fd_) != 0) {
        error = errno;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        Discard();
        return error;
    }
    temp_.clear();
    return 0;
}

void AtomicFileWriter::Discard() {
    inPlace_ = false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool WriteFileAtomically(const std::string& path, std::string_view data, ExistingFile existing) {
    AtomicFileWriter file;
    return file.Open(path, existing) == 0 && file.Write(data.data(), data.size()) == 0 &&
           file.Commit() == 0;
}

std::string TextModeRead(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        if (c == '\x1A') {
            break;
        }
        if (c != '\r') {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace vedomix
