#include "cli/informal_run.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/fileio.h"
#include "core/informal.h"
#include "core/textfile.h"

namespace vedomix {
namespace {

// Blocks end at a space or line end, so no word and no UTF-8 sequence is cut;
// what the reader learns of the spelling carries over from block to block.
constexpr std::size_t kBlock = 128 * 1024;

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

    // The input as blocks, each cut after a space or line end.
    std::size_t current = 0;
    std::string pending;
    std::string buffer(kBlock, '\0');
    const auto next = [&](std::string& block) {
        while (current < fds.size() && pending.size() < kBlock) {
            const ssize_t got = read(fds[current], buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw std::runtime_error("cannot read '" + options.files[current] +
                                         "': " + std::strerror(errno));
            }
            if (got == 0) {
                if (fds[current] != STDIN_FILENO) {
                    close(fds[current]);
                }
                ++current;
                continue;
            }
            pending.append(buffer.data(), static_cast<std::size_t>(got));
        }
        if (pending.empty()) {
            return false;
        }
        std::size_t cut = pending.size();
        if (current < fds.size()) {
            while (cut > 0 && !IsSpace(pending[cut - 1])) {
                --cut;
            }
            if (cut == 0) {
                cut = pending.size();  // a megabyte with no space: no word at all
            }
        }
        block.assign(pending, 0, cut);
        pending.erase(0, cut);
        return true;
    };

    struct Counts {
        std::size_t invalid = 0;
        bool substituted = false;
    };
    const auto readBlock = [&](informal::Reader& reader, const std::string& block, Counts& counts) {
        std::string text;
        if (options.fromUtf8) {
            text = Ascii(block) ? block : EncodeUtf8(DecodeUtf8(block, counts.invalid));
        } else {
            text = EncodeUtf8(options.fromCp866 ? DecodeCp866(block) : DecodeCp1251(block));
        }
        std::string out = reader.Read(text);
        if (!options.toUtf8) {
            std::string encoded;
            counts.substituted = !EncodeCp1251(DecodeUtf8(out), encoded) || counts.substituted;
            out = std::move(encoded);
        }
        return out;
    };

    // The first block teaches the spelling; every later block starts from
    // what it taught, so blocks can be read side by side on every processor
    // the filter may use and the reading is the same however many there are.
    // The readers share one cache of the words looked up; six at most keep
    // the blocks in flight within the memory the filter may take.
    Counts total;
    informal::WordCache cache;
    informal::Reader first(*dictionary, &cache);
    std::string block;
    if (next(block)) {
        sink.Write(readBlock(first, block, total));
    }
    const informal::Reader::Habits habits = first.habits();
    cpu_set_t cpus;
    std::size_t threads = 1;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        threads = static_cast<std::size_t>(std::max(1, CPU_COUNT(&cpus)));
    }
    threads = std::min<std::size_t>(threads, 6);
    std::vector<std::unique_ptr<informal::Reader>> readers;
    std::vector<std::string> blocks, outs;
    std::vector<Counts> counts;
    for (;;) {
        blocks.clear();
        while (blocks.size() < threads && next(block)) {
            blocks.push_back(std::move(block));
        }
        if (blocks.empty()) {
            break;
        }
        while (readers.size() < blocks.size()) {
            readers.push_back(std::make_unique<informal::Reader>(*dictionary, &cache));
        }
        outs.assign(blocks.size(), {});
        counts.assign(blocks.size(), {});
        const auto work = [&](std::size_t k) {
            readers[k]->SetHabits(habits);
            outs[k] = readBlock(*readers[k], blocks[k], counts[k]);
        };
        std::vector<std::thread> running;
        for (std::size_t k = 1; k < blocks.size(); ++k) {
            running.emplace_back(work, k);
        }
        work(0);
        for (std::thread& t : running) {
            t.join();
        }
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            sink.Write(outs[k]);
            total.invalid += counts[k].invalid;
            total.substituted = total.substituted || counts[k].substituted;
        }
    }
    const std::size_t invalid = total.invalid;
    const bool substituted = total.substituted;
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
