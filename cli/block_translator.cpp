#include "cli/block_translator.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <type_traits>

namespace vedomix {

namespace {

template <class Rule>
constexpr bool kUtf8 = std::is_same_v<Rule, Utf8Transliterator>;

// Letters of the table left as they were, in code page 1251 or UTF-8 bytes.
template <class Rule>
std::size_t CountUncovered(const unsigned char* bytes, std::size_t n) {
    return kUtf8<Rule> ? CountUncoveredUtf8(bytes, n) : CountUncoveredCp1251(bytes, n);
}

// A file is read through a mapping of it where the rule allows: that saves
// the copy into a buffer, a quarter of the filter's processor time. A page
// that goes away meanwhile (the file was cut short, or cannot be read)
// raises SIGBUS in the thread that touched it; the handler jumps back to
// where that thread began the slice, which is then read as usual.
thread_local sigjmp_buf* tMappedRead = nullptr;

void OnBusError(int signal, siginfo_t* /*info*/, void* /*context*/) {
    if (sigjmp_buf* const resume = tMappedRead) {
        siglongjmp(*resume, 1);
    }
    // Not a read of ours: the default action, once the fault comes again.
    ::signal(signal, SIG_DFL);
}

void CatchBusErrors() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, nullptr) == 0;
    }();
    (void)installed;
}

}  // namespace

template <class Rule>
std::size_t CoreSliceRule<Rule>::Margin() const {
    return kUtf8<Rule> ? 3 : 0;
}

template <class Rule>
std::size_t CoreSliceRule<Rule>::TranslatePiece(const unsigned char* text, std::size_t start,
                                                std::size_t end, std::size_t size, bool last,
                                                unsigned char* out, std::size_t& invalid) const {
    std::size_t from = start;
    std::size_t to = end;
    if constexpr (kUtf8<Rule>) {
        // The piece owns the sequences whose first byte it holds.
        from = Utf8Transliterator::SyncPoint(text, start, size);
        to = last ? end : Utf8Transliterator::SyncPoint(text, end, size);
        if (from >= to) {
            return 0;
        }
    }
    const Utf8Transliterator::Result r = TranslateStream(text + from, to - from, out, true);
    invalid += r.invalid;
    return r.produced;
}

template <class Rule>
Utf8Transliterator::Result CoreSliceRule<Rule>::TranslateStream(const unsigned char* in,
                                                                std::size_t n, unsigned char* out,
                                                                bool final) const {
    Utf8Transliterator::Result r;
    if constexpr (kUtf8<Rule>) {
        r = rule_.Translate(in, n, out, final);
    } else {
        r.produced = rule_.Translate(in, n, out);
        r.consumed = n;
    }
    leftOver_ +=
        countOutput_ ? CountUncovered<Rule>(out, r.produced) : CountUncovered<Rule>(in, r.consumed);
    return r;
}

template class CoreSliceRule<ByteTransliterator>;
template class CoreSliceRule<Utf8Transliterator>;

std::size_t SystemSliceRule::Resync(const unsigned char* text, std::size_t at,
                                    std::size_t size) const {
    const std::size_t limit = std::min(size, at + Margin());
    for (std::size_t i = std::max<std::size_t>(at, 1); i <= limit; ++i) {
        if (SafeCut(text + i - 1, 1) == 1) {
            return i;
        }
    }
    // One word longer than the margin: cut it where a character ends.
    return Utf8Transliterator::SyncPoint(text, at, size);
}

std::size_t SystemSliceRule::TranslatePiece(const unsigned char* text, std::size_t start,
                                            std::size_t end, std::size_t size, bool last,
                                            unsigned char* out, std::size_t& invalid) const {
    const std::size_t from = start == 0 ? 0 : Resync(text, start, size);
    const std::size_t to = last ? end : Resync(text, end, size);
    if (from >= to) {
        return 0;
    }
    std::size_t left = 0;
    const std::size_t produced = rule_.TranslateUtf8(text + from, to - from, out, &left, &invalid);
    leftOver_ += left;
    return produced;
}

Utf8Transliterator::Result SystemSliceRule::TranslateStream(const unsigned char* in, std::size_t n,
                                                            unsigned char* out, bool final) const {
    // Streams are cut between words by the filter itself; each call is whole.
    Utf8Transliterator::Result r;
    std::size_t left = 0;
    r.produced = rule_.TranslateUtf8(in, n, out, &left, &r.invalid);
    r.consumed = n;
    leftOver_ += left;
    (void) final;
    return r;
}

BlockTranslator::BlockTranslator(const SliceRule& rule, std::size_t slice, unsigned threads)
    : rule_(rule), slice_(slice), margin_(rule.Margin()), threads_(threads == 0 ? 1 : threads) {}

BlockTranslator::~BlockTranslator() = default;

void BlockTranslator::RunStream(const Reader& read, const Writer& write) {
    // Two buffers: the reader thread fills one while this thread translates
    // and writes the other. Each keeps room in front for the few bytes of an
    // unfinished sequence carried over from the buffer before.
    constexpr std::size_t kCarry = 4;
    struct Buffer {
        std::unique_ptr<unsigned char[]> data;
        std::size_t size = 0;
        bool full = false;
    };
    Buffer buffers[2];
    for (Buffer& b : buffers) {
        b.data.reset(new unsigned char[kCarry + slice_]);
    }
    std::unique_ptr<unsigned char[]> out(new unsigned char[rule_.MaxOutputSize(kCarry + slice_)]);
    std::mutex lock;
    std::condition_variable changed;
    bool stop = false;
    std::exception_ptr readError;

    std::thread reader([&] {
        for (int next = 0;; next ^= 1) {
            Buffer& b = buffers[next];
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return stop || !b.full; });
                if (stop) {
                    return;
                }
            }
            std::size_t got = 0;
            std::exception_ptr error;
            try {
                got = read(b.data.get() + kCarry, slice_);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> guard(lock);
            b.size = got;
            b.full = true;
            readError = error;
            changed.notify_all();
            if (got == 0) {
                return;  // the end, or an error
            }
        }
    });
    const auto finish = [&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            stop = true;
        }
        changed.notify_all();
        reader.join();
    };

    unsigned char carry[kCarry];
    std::size_t carried = 0;
    try {
        for (int next = 0;; next ^= 1) {
            Buffer& b = buffers[next];
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return b.full; });
                if (readError) {
                    std::rethrow_exception(readError);
                }
            }
            const bool atEnd = b.size == 0;
            unsigned char* begin = b.data.get() + kCarry - carried;
            std::memcpy(begin, carry, carried);
            const std::size_t have = carried + b.size;
            const auto r = rule_.TranslateStream(begin, have, out.get(), atEnd);
            invalid_ += r.invalid;
            carried = have - r.consumed;
            std::memcpy(carry, begin + r.consumed, carried);
            {
                std::lock_guard<std::mutex> guard(lock);
                b.full = false;
            }
            changed.notify_all();
            write(out.get(), r.produced);
            if (atEnd) {
                break;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void BlockTranslator::Allocate(Slot& s) const {
    s.in.reset(new unsigned char[margin_ + slice_ + margin_]);
    s.out.reset(new unsigned char[rule_.MaxOutputSize(slice_ + margin_)]);
}

// Reads the slice at `at` with up to margin_ bytes on each side of it.
void BlockTranslator::Fill(Slot& s, off_t at) {
    s.read = 0;
    s.produced = 0;
    s.invalid = 0;
    s.error = 0;
    const std::size_t before = std::min(margin_, static_cast<std::size_t>(at - origin_));
    const std::size_t want = before + slice_ + margin_;
    const off_t from = at - static_cast<off_t>(before);
    if (map_ != nullptr && from + static_cast<off_t>(want) <= mapEnd_ &&
        TranslateMapped(s, from, before)) {
        return;
    }
    unsigned char* into = s.in.get() + margin_ - before;
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd_, into + got, want - got, from + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            s.error = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    const std::size_t own = got > before ? got - before : 0;
    s.read = std::min(own, slice_);
    const std::size_t after = own - s.read;
    // The input ends inside this slice, or right after it.
    const bool last = s.read < slice_ || (margin_ > 0 && after == 0);
    s.produced = rule_.TranslatePiece(into, before, before + s.read, before + s.read + after, last,
                                      s.out.get(), s.invalid);
}

// The whole slice and its margins lie in the mapping. False when a page of
// it could not be read: `s` is then as it was.
bool BlockTranslator::TranslateMapped(Slot& s, off_t from, std::size_t before) {
    const unsigned char* const text = map_ + (from - mapStart_);
    sigjmp_buf resume;
    if (sigsetjmp(resume, 1) != 0) {
        tMappedRead = nullptr;
        s.produced = 0;
        s.invalid = 0;
        return false;
    }
    tMappedRead = &resume;
    std::size_t invalid = 0;
    const std::size_t produced = rule_.TranslatePiece(
        text, before, before + slice_, before + slice_ + margin_, false, s.out.get(), invalid);
    tMappedRead = nullptr;
    s.read = slice_;
    s.produced = produced;
    s.invalid = invalid;
    return true;
}

// Maps the file from `offset` to its present end, if the rule allows and
// the file system can; Fill reads what lies outside the mapping.
void BlockTranslator::Map(int fd, off_t offset, off_t size) {
    if (!rule_.Abandonable() || size - offset <= static_cast<off_t>(slice_)) {
        return;
    }
    const off_t page = ::sysconf(_SC_PAGESIZE);
    const off_t start = offset / page * page;
    void* const map =
        ::mmap(nullptr, static_cast<std::size_t>(size - start), PROT_READ, MAP_SHARED, fd, start);
    if (map == MAP_FAILED) {
        return;
    }
    CatchBusErrors();
    map_ = static_cast<const unsigned char*>(map);
    released_ = 0;
    mapStart_ = start;
    mapEnd_ = size;
}

// Gives back the mapping's pages before `end` (the file keeps them in its
// cache): the process's memory stays a few slices, not the file's size.
// A page touched again, by a slice's margin, is simply mapped again.
void BlockTranslator::Release(off_t end) {
    if (map_ == nullptr || end <= mapStart_) {
        return;
    }
    const off_t page = ::sysconf(_SC_PAGESIZE);
    const off_t upTo = (std::min(end, mapEnd_) - mapStart_) / page * page;
    if (upTo > released_) {
        ::madvise(const_cast<unsigned char*>(map_) + released_,
                  static_cast<std::size_t>(upTo - released_), MADV_DONTNEED);
        released_ = upTo;
    }
}

void BlockTranslator::Unmap() {
    if (map_ != nullptr) {
        ::munmap(const_cast<unsigned char*>(map_), static_cast<std::size_t>(mapEnd_ - mapStart_));
        map_ = nullptr;
    }
}

// Each worker takes the next slice of the file, waits until the writer is
// done with the slot's last slice, and fills it. No one sleeps while there
// is work for them, so the threads hand over little more than a counter.
void BlockTranslator::Worker() {
    const std::uint64_t count = slots_.size();
    for (;;) {
        const std::uint64_t n = next_.fetch_add(1, std::memory_order_relaxed);
        Slot& s = slots_[n % count];
        for (std::uint64_t v = s.state.load(std::memory_order_acquire); v != 2 * n;
             v = s.state.load(std::memory_order_acquire)) {
            if (v == kStopped) {
                return;
            }
            s.state.wait(v, std::memory_order_acquire);
        }
        Fill(s, origin_ + static_cast<off_t>(n * slice_));
        std::uint64_t free = 2 * n;
        if (!s.state.compare_exchange_strong(free, 2 * n + 1, std::memory_order_acq_rel)) {
            return;  // stopped while filling
        }
        s.state.notify_all();
        if (s.read < slice_ || s.error != 0) {
            return;  // the file ends here: the slices after it are empty
        }
    }
}

// Ends the run: a worker waiting for a slot, or about to, gives up.
void BlockTranslator::Stop() {
    for (Slot& s : slots_) {
        s.state.store(kStopped, std::memory_order_release);
        s.state.notify_all();
    }
}

void BlockTranslator::RunFile(int fd, const Writer& write, const ReadFailure& failed) {
    off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (offset < 0) {
        offset = 0;
    }
    fd_ = fd;
    origin_ = offset;
    // A file of one slice, or one processor: no threads to start and feed.
    struct stat st {};
    const bool sized = ::fstat(fd, &st) == 0;
    const bool small = sized && st.st_size - offset <= static_cast<off_t>(slice_);
    if (sized) {
        Map(fd, offset, st.st_size);
    }
    const unsigned workers = small ? 0 : threads_ == 1 ? 0 : threads_;
    const std::size_t count = workers == 0 ? 1 : 2 * std::size_t{workers};
    if (slots_.size() < count) {
        slots_ = std::vector<Slot>(count);
        for (Slot& s : slots_) {
            Allocate(s);
        }
    }
    const std::size_t ring = workers == 0 ? 1 : slots_.size();
    std::vector<std::thread> running;
    const auto finish = [&] {
        Stop();
        for (std::thread& t : running) {
            t.join();
        }
        Unmap();
    };
    std::uint64_t n = 0;
    try {
        if (workers > 0) {
            for (std::size_t i = 0; i < ring; ++i) {
                slots_[i].state.store(2 * i, std::memory_order_relaxed);
            }
            next_.store(0, std::memory_order_relaxed);
            running.reserve(workers);
            for (unsigned i = 0; i < workers; ++i) {
                running.emplace_back(&BlockTranslator::Worker, this);
            }
        }
        for (;; ++n) {
            Slot& s = slots_[workers == 0 ? 0 : n % ring];
            if (workers == 0) {
                Fill(s, origin_ + static_cast<off_t>(n * slice_));
            } else {
                for (std::uint64_t v = s.state.load(std::memory_order_acquire); v != 2 * n + 1;
                     v = s.state.load(std::memory_order_acquire)) {
                    s.state.wait(v, std::memory_order_acquire);
                }
            }
            if (s.error != 0) {
                failed(s.error);
            }
            write(s.out.get(), s.produced);
            invalid_ += s.invalid;
            if (s.read < slice_) {
                offset = origin_ + static_cast<off_t>(n * slice_ + s.read);
                break;
            }
            if (workers > 0) {
                s.state.store(2 * (n + ring), std::memory_order_release);
                s.state.notify_all();
            }
            if (n % kReleaseEvery == kReleaseEvery - 1) {
                Release(origin_ + static_cast<off_t>((n + 1) * slice_));
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    ::lseek(fd, offset, SEEK_SET);
}

}  // namespace vedomix
