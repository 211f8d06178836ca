// Whole-file reading and writing, and the text-mode conversions of DOS-style
// streams. Paths are in the file system's own encoding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vedomix {

inline constexpr std::size_t kNoSizeLimit = static_cast<std::size_t>(-1);

// The bytes of a regular file. The file is opened without blocking, so a FIFO
// or a device where a file is expected is refused at once instead of hanging,
// and a file over `limit` bytes is refused without being read. Throws
// FileError::CannotOpen with the errno when it cannot be opened or read
// (EISDIR for a folder), with a detail for what is not a regular file and
// for a file over the limit.
std::string ReadFile(const std::string& path, std::size_t limit = kNoSizeLimit);
// The first `count` bytes (fewer when the file is shorter) of such a file.
std::string ReadFileStart(const std::string& path, std::size_t count,
                          std::size_t limit = kNoSizeLimit);

// True when a regular file (or a link to one) of that name exists.
bool RegularFileExists(const std::string& path);

// Writes all `size` bytes to a descriptor, going on after interruptions.
// Returns 0, or the errno value of the failure.
int WriteAll(int fd, const void* data, std::size_t size);

// What a writer does with whatever already has the name.
enum class ExistingFile {
    // Documents and the filter's output: a symbolic link is written through
    // to the file it names; a device or a FIFO is written in place, since
    // renaming over it would replace it.
    kFollow,
    // The program's own files (the settings): only a regular file of this
    // user is replaced. A symbolic link (ELOOP), a file another user owns
    // (EPERM) and anything but a regular file (EINVAL) are refused, so a name
    // planted in a shared folder cannot redirect the write.
    kOwnRegularOnly,
};

// A file written beside its final name and renamed over it once complete, so
// a failed or abandoned write leaves any earlier file as it was. Every write
// and the final flush are checked. A replaced file keeps its rights, and a
// folder or an existing file that may not be written is refused.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter() { Discard(); }

    // Each returns 0, or the errno value of the failure.
    int Open(const std::string& path, ExistingFile existing = ExistingFile::kFollow);
    int Write(const void* data, std::size_t size);
    // Makes a replacing file durable, then renames it over the old one.
    int Commit();
    // Removes the unfinished file.
    void Discard();

    // The unfinished file's name while one is open, else empty (also while a
    // device or FIFO is written in place).
    const std::string& tempPath() const { return temp_; }

private:
    std::string target_;
    std::string temp_;
    bool replacing_ = false;
    bool inPlace_ = false;
    int fd_ = -1;
};

// The whole of `data` through an AtomicFileWriter. Returns false on any failure.
bool WriteFileAtomically(const std::string& path, std::string_view data,
                         ExistingFile existing = ExistingFile::kFollow);

// Text-mode reading: drops every CR and ends the data at the first Ctrl-Z.
std::string TextModeRead(std::string_view raw);

}  // namespace vedomix
