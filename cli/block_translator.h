// The per-byte rule over a whole input, as fast as the output can be written.
// The rule is a table lookup per byte; on a regular file, worker threads read
// and translate the slices of the next block while the previous block is
// being written, so the filter costs little more than copying the file.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/translit.h"

namespace vedomix {

class BlockTranslator {
public:
    using Writer = std::function<void(const unsigned char*, std::size_t)>;
    // Returns the bytes read, 0 at the end; throws on a read error.
    using Reader = std::function<std::size_t(unsigned char*, std::size_t)>;
    // Called with the errno of a failed read in a worker; must throw.
    using ReadFailure = std::function<void(int)>;

    // `slice` bytes per read; up to `threads` slices are translated at once.
    BlockTranslator(const ByteTransliterator& rule, std::size_t slice, unsigned threads);
    ~BlockTranslator();
    BlockTranslator(const BlockTranslator&) = delete;
    BlockTranslator& operator=(const BlockTranslator&) = delete;

    // Any input (pipes, terminals): each read is translated and written
    // before the next read, so output follows input without delay.
    void RunStream(const Reader& read, const Writer& write);

    // A regular file from its current offset to its end.
    void RunFile(int fd, const Writer& write, const ReadFailure& failed);

private:
    struct Slice {
        std::unique_ptr<unsigned char[]> in;
        std::unique_ptr<unsigned char[]> out;
        std::size_t read = 0;
        std::size_t produced = 0;
        int error = 0;
    };
    struct Block {
        std::vector<Slice> slices;
        off_t offset = 0;
    };

    void Start(Block& block, off_t offset);  // hands the block to the workers
    void Wait();
    void Worker(unsigned index);

    const ByteTransliterator& rule_;
    std::size_t slice_;
    unsigned threads_;
    Block blocks_[2];

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    Block* job_ = nullptr;
    int fd_ = -1;
    unsigned generation_ = 0;
    unsigned pending_ = 0;
    bool quit_ = false;
    std::vector<std::thread> workers_;  // one per slice, started on first use
};

}  // namespace vedomix
