// A rule over a whole input, as fast as the output can be written. On a
// regular file, worker threads translate the slices ahead of the one being
// written, in a ring of slots, reading the file through a mapping of it where
// they can, so the filter costs little more than copying the file; on a pipe,
// a reader thread cuts each read where the rule allows and workers translate
// the reads ahead of the one being written.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/translit_cut.h"
#include "core/translit_slices.h"

namespace vedomix {

class BlockTranslator {
public:
    using Writer = std::function<void(const unsigned char*, std::size_t)>;
    // Returns the bytes read, 0 at the end; throws on a read error.
    using Reader = std::function<std::size_t(unsigned char*, std::size_t)>;
    // Called with the errno of a failed read in a worker; must throw.
    using ReadFailure = std::function<void(int)>;

    // `slice` bytes per read; `workers` threads translate the slices ahead
    // of the one being written (none: the writer translates each itself).
    BlockTranslator(const SliceRule& rule, std::size_t slice, unsigned workers);
    ~BlockTranslator();
    BlockTranslator(const BlockTranslator&) = delete;
    BlockTranslator& operator=(const BlockTranslator&) = delete;

    // Any input (pipes, terminals): each read is translated and written as
    // soon as it arrives, while the next read goes on.
    void RunStream(const Reader& read, const Writer& write);

    // A regular file from its current offset to its end.
    void RunFile(int fd, const Writer& write, const ReadFailure& failed);

    // Replacements made for invalid input so far.
    std::size_t invalid() const { return invalid_; }
    // Cyrillic letters the rule had no text for, so far.
    std::size_t leftOver() const { return leftOver_; }
    // Characters the output's encoding lacks, written as "?", so far.
    std::size_t substituted() const { return substituted_; }

private:
    // One slice of the input in a ring of them: the writer takes the slices
    // in order while the workers translate the ones after it.
    struct Slot {
        // The slice and what is read around it, and room for its output:
        // grown as a piece needs, so that a rare long word costs no room in
        // every slot.
        std::unique_ptr<unsigned char[]> in;
        std::unique_ptr<unsigned char[]> out;
        std::size_t inSize = 0;
        std::size_t outSize = 0;
        // A file's slice n: 2n free for it, 2n+1 translated. A stream's: 3n
        // free, 3n+1 read, 3n+2 translated. kStopped: the run ended.
        std::atomic<std::uint64_t> state{0};
        std::size_t read = 0;  // bytes of the slice itself
        std::size_t produced = 0;
        PieceCounts counts;
        int error = 0;
        // A stream's slice: the bytes to translate, and whether it is the last.
        const unsigned char* text = nullptr;
        std::size_t length = 0;
        bool final = false;
        std::exception_ptr readError;
    };
    static constexpr std::uint64_t kStopped = ~std::uint64_t{0};
    static constexpr std::uint64_t kReleaseEvery = 32;  // slices
    // Bytes of an unfinished UTF-8 sequence carried from one read to the
    // next, beyond a slice.
    static constexpr std::size_t kCarry = 4;

    static bool Await(Slot& s, std::uint64_t state);
    static bool Hand(Slot& s, std::uint64_t from, std::uint64_t to);
    std::size_t Ring(std::size_t count);
    void StartRing(std::size_t ring, std::uint64_t states);
    void Finish(std::vector<std::thread>& running);
    void Room(Slot& s, std::size_t in) const;
    void Count(const Slot& s);
    void ReadStream(const Reader& read, std::size_t ring);
    void TranslateStreamSlices(std::size_t ring);
    void Fill(Slot& s, off_t at);
    std::size_t ReadAround(Slot& s, off_t at, std::size_t before);
    bool TranslateMapped(Slot& s, off_t from, std::size_t before);
    void Map(int fd, off_t offset, off_t size);
    void ReleaseWritten(std::uint64_t written) const;
    void Unmap();
    void Worker();

    const SliceRule& rule_;
    std::size_t slice_;
    std::size_t margin_;  // what a slice reads after it, and before it to begin with
    std::size_t reach_;   // the most a slice may need to read before it
    unsigned workers_;
    std::size_t invalid_ = 0;
    std::size_t leftOver_ = 0;
    std::size_t substituted_ = 0;

    // The run of RunFile in progress.
    std::vector<Slot> slots_;  // made on the first run that needs them
    int fd_ = -1;
    off_t origin_ = 0;                    // where the run began: nothing before it is ours
    std::atomic<std::uint64_t> next_{0};  // the next slice a worker takes
    const unsigned char* map_ = nullptr;  // the file from mapStart_ to mapEnd_
    off_t mapStart_ = 0;
    off_t mapEnd_ = 0;
};

}  // namespace vedomix
