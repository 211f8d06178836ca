#include "cli/informal_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/fileio.h"
#include "core/informal.h"
#include "core/textfile.h"

namespace vedomix {
namespace {

// Blocks end at a space or line end, so no word and no UTF-8 sequence is cut;
// what the reader learns of the spelling carries over from block to block.
constexpr std::size_t kBlock = 256 * 1024;

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

bool Ascii(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

class Sink {
public:
    explicit Sink(const std::string& path) : path_(path) {
        if (!path.empty()) {
            if (const int error = file_.Open(path); error != 0) {
                throw std::runtime_error("cannot write '" + path + "': " + std::strerror(error));
            }
        }
    }
    void Write(std::string_view data) {
        const int error = path_.empty() ? WriteAll(STDOUT_FILENO, data.data(), data.size())
                                        : file_.Write(data.data(), data.size());
        if (error != 0) {
            throw std::runtime_error("cannot write '" + (path_.empty() ? "-" : path_) +
                                     "': " + std::strerror(error));
        }
    }
    void Commit() {
        if (!path_.empty()) {
            if (const int error = file_.Commit(); error != 0) {
                throw std::runtime_error("cannot write '" + path_ + "': " + std::strerror(error));
            }
        }
    }

private:
    std::string path_;
    AtomicFileWriter file_;
};

}  // namespace

int RunInformal(const InformalRunOptions& options) {
    std::string why;
    const std::string dataPath = informal::DataPath();
    const auto dictionary = informal::Dictionary::Open(dataPath, &why);
    if (!dictionary) {
        throw std::runtime_error("cannot read the informal reader's data '" + dataPath +
                                 "': " + why);
    }
    // Every input opens before any output is made.
    std::vector<int> fds;
    for (const std::string& file : options.files) {
        const int fd = file == "-" ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            for (int open : fds) {
                if (open != STDIN_FILENO) {
                    close(open);
                }
            }
            throw std::runtime_error("cannot read '" + file + "': " + std::strerror(error));
        }
        fds.push_back(fd);
    }
    Sink sink(options.output);
    informal::Reader reader(*dictionary);
    std::size_t invalid = 0;
    bool substituted = false;
    std::string pending;
    std::string buffer(kBlock, '\0');
    const auto emit = [&](std::string_view block) {
        std::string text;
        if (options.fromUtf8) {
            text = Ascii(block) ? std::string(block) : EncodeUtf8(DecodeUtf8(block, invalid));
        } else {
            text = EncodeUtf8(options.fromCp866 ? DecodeCp866(block) : DecodeCp1251(block));
        }
        std::string out = reader.Read(text);
        if (!options.toUtf8) {
            std::string encoded;
            substituted = !EncodeCp1251(DecodeUtf8(out), encoded) || substituted;
            out = std::move(encoded);
        }
        sink.Write(out);
    };
    for (std::size_t i = 0; i < fds.size(); ++i) {
        for (;;) {
            const ssize_t got = read(fds[i], buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw std::runtime_error("cannot read '" + options.files[i] +
                                         "': " + std::strerror(errno));
            }
            if (got == 0) {
                break;
            }
            pending.append(buffer.data(), static_cast<std::size_t>(got));
            if (pending.size() >= kBlock) {
                std::size_t cut = pending.size();
                while (cut > 0 && !IsSpace(pending[cut - 1])) {
                    --cut;
                }
                if (cut == 0) {
                    cut = pending.size();  // one word of a megabyte: no word at all
                }
                emit(std::string_view(pending).substr(0, cut));
                pending.erase(0, cut);
            }
        }
        if (fds[i] != STDIN_FILENO) {
            close(fds[i]);
        }
    }
    if (!pending.empty()) {
        emit(pending);
    }
    sink.Commit();
    int status = 0;
    if (invalid > 0) {
        std::fprintf(stderr,
                     "vedomix-translit: warning: %zu invalid UTF-8 sequence(s) in the input were "
                     "written as U+FFFD; if the input is code page 1251, use --from=cp1251\n",
                     invalid);
        status = 1;
    }
    if (substituted) {
        std::fprintf(stderr,
                     "vedomix-translit: warning: character(s) that code page 1251 lacks were "
                     "written as \"?\"; use --to-utf8 to keep them\n");
        status = 1;
    }
    return status;
}

}  // namespace vedomix
