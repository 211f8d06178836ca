#include "cli/block_translator.h"

#include <unistd.h>

#include <cerrno>

namespace vedomix {

BlockTranslator::BlockTranslator(const ByteTransliterator& rule, std::size_t slice,
                                 unsigned threads)
    : rule_(rule), slice_(slice), threads_(threads == 0 ? 1 : threads) {
    // Only the stream path's one slice is allocated up front; the file path
    // allocates its blocks when it first runs.
    blocks_[0].slices.resize(1);
    blocks_[0].slices[0].in.reset(new unsigned char[slice_]);
    blocks_[0].slices[0].out.reset(new unsigned char[ByteTransliterator::MaxOutputSize(slice_)]);
}

BlockTranslator::~BlockTranslator() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    start_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void BlockTranslator::RunStream(const Reader& read, const Writer& write) {
    Slice& s = blocks_[0].slices[0];
    for (;;) {
        const std::size_t got = read(s.in.get(), slice_);
        if (got == 0) {
            return;
        }
        write(s.out.get(), rule_.Translate(s.in.get(), got, s.out.get()));
    }
}

void BlockTranslator::Start(Block& block, off_t offset) {
    block.offset = offset;
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &block;
    pending_ = threads_;
    ++generation_;
    start_.notify_all();
}

void BlockTranslator::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
}

void BlockTranslator::Worker(unsigned index) {
    unsigned seen = 0;
    for (;;) {
        Block* job = nullptr;
        int fd = -1;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) {
                return;
            }
            seen = generation_;
            job = job_;
            fd = fd_;
        }
        Slice& s = job->slices[index];
        s.read = 0;
        s.produced = 0;
        s.error = 0;
        const off_t at = job->offset + static_cast<off_t>(index * slice_);
        // Fill the slice; only the end of the file leaves it short.
        while (s.read < slice_) {
            const ssize_t got =
                ::pread(fd, s.in.get() + s.read, slice_ - s.read, at + static_cast<off_t>(s.read));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                s.error = errno;
                break;
            }
            if (got == 0) {
                break;
            }
            s.read += static_cast<std::size_t>(got);
        }
        s.produced = rule_.Translate(s.in.get(), s.read, s.out.get());
        std::lock_guard<std::mutex> lock(mutex_);
        if (--pending_ == 0) {
            done_.notify_one();
        }
    }
}

void BlockTranslator::RunFile(int fd, const Writer& write, const ReadFailure& failed) {
    off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (offset < 0) {
        offset = 0;
    }
    if (workers_.empty()) {
        for (Block& block : blocks_) {
            block.slices.resize(threads_);
            for (Slice& s : block.slices) {
                if (!s.in) {
                    s.in.reset(new unsigned char[slice_]);
                    s.out.reset(new unsigned char[ByteTransliterator::MaxOutputSize(slice_)]);
                }
            }
        }
        for (unsigned i = 0; i < threads_; ++i) {
            workers_.emplace_back(&BlockTranslator::Worker, this, i);
        }
    }
    fd_ = fd;
    const off_t blockSize = static_cast<off_t>(slice_ * threads_);
    int current = 0;
    Start(blocks_[current], offset);
    for (;;) {
        Wait();
        Block& ready = blocks_[current];
        // The block ends at its first short slice: that is where the file ended.
        std::size_t used = 0;
        bool atEnd = false;
        for (const Slice& s : ready.slices) {
            ++used;
            if (s.error != 0) {
                failed(s.error);
            }
            if (s.read < slice_) {
                atEnd = true;
                break;
            }
        }
        if (!atEnd) {
            current ^= 1;
            Start(blocks_[current], ready.offset + blockSize);
        }
        try {
            for (std::size_t i = 0; i < used; ++i) {
                write(ready.slices[i].out.get(), ready.slices[i].produced);
            }
        } catch (...) {
            if (!atEnd) {
                Wait();  // the workers still use the other block
            }
            throw;
        }
        if (atEnd) {
            offset = ready.offset +
                     static_cast<off_t>((used - 1) * slice_ + ready.slices[used - 1].read);
            ::lseek(fd, offset, SEEK_SET);
            return;
        }
    }
}

}  // namespace vedomix
