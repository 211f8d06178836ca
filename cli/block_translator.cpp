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
#include <limits>
#include <type_traits>

namespace vedomix {

namespace {

// Where workers share a file and the rule allows, they read it through a
// mapping of it, which saves the copy into each slot's buffer. A page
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

BlockTranslator::BlockTranslator(const SliceRule& rule, std::size_t slice, unsigned workers)
    : rule_(rule),
      slice_(slice),
      margin_(rule.Margin()),
      reach_(std::max(rule.Reach(), rule.Margin())),
      workers_(workers) {}

BlockTranslator::~BlockTranslator() = default;

// Waits until `s` is in `state`; false when the run was stopped.
bool BlockTranslator::Await(Slot& s, std::uint64_t state) {
    for (std::uint64_t v = s.state.load(std::memory_order_acquire); v != state;
         v = s.state.load(std::memory_order_acquire)) {
        if (v == kStopped) {
            return false;
        }
        s.state.wait(v, std::memory_order_acquire);
    }
    return true;
}

// Moves `s` on and wakes whoever waits for it; false when the run was stopped.
bool BlockTranslator::Hand(Slot& s, std::uint64_t from, std::uint64_t to) {
    if (!s.state.compare_exchange_strong(from, to, std::memory_order_acq_rel)) {
        return false;
    }
    s.state.notify_all();
    return true;
}

// Makes at least `count` slots and returns how many the ring uses.
std::size_t BlockTranslator::Ring(std::size_t count) {
    if (slots_.size() < count) {
        slots_ = std::vector<Slot>(count);
    }
    return slots_.size();
}

// Readies the ring for a run whose slices go through `states` states: each
// slot free for its first slice, and the workers' count at the start.
void BlockTranslator::StartRing(std::size_t ring, std::uint64_t states) {
    for (std::size_t i = 0; i < ring; ++i) {
        slots_[i].state.store(states * i, std::memory_order_relaxed);
    }
    next_.store(0, std::memory_order_relaxed);
}

// Ends a run's threads: those waiting for a slot, or about to, give up.
void BlockTranslator::Finish(std::vector<std::thread>& running) {
    for (Slot& s : slots_) {
        s.state.store(kStopped, std::memory_order_release);
        s.state.notify_all();
    }
    for (std::thread& t : running) {
        t.join();
    }
}

// Room in `s` for `in` bytes of input and what the rule may make of them;
// what the slot held is gone. A slot holds a slice and its margins, or a
// read and what it carries, as it did at first; more only for a long word,
// and then twice as much each time, so that a word that comes in many reads
// does not make a new buffer for each.
void BlockTranslator::Room(Slot& s, std::size_t in) const {
    if (s.inSize >= in) {
        return;
    }
    const std::size_t size =
        std::max({in, 2 * s.inSize, slice_ + 2 * std::max(margin_, kCarry) + 1});
    s.in.reset();
    s.in.reset(new unsigned char[size]);
    s.inSize = size;
    if (const std::size_t out = rule_.MaxOutputSize(size); s.outSize < out) {
        s.out.reset();
        s.out.reset(new unsigned char[out]);
        s.outSize = out;
    }
}

void BlockTranslator::Count(const Slot& s) {
    invalid_ += s.counts.invalid;
    leftOver_ += s.counts.left;
    substituted_ += s.counts.substituted;
}

void BlockTranslator::RunStream(const Reader& read, const Writer& write) {
    // One worker at least: the reader and the writer each have their own.
    const unsigned workers = std::max(workers_, 1u);
    const std::size_t ring = Ring(2 * std::size_t{workers});
    StartRing(ring, 3);
    std::vector<std::thread> running;
    try {
        running.reserve(workers + 1);
        running.emplace_back(&BlockTranslator::ReadStream, this, std::cref(read), ring);
        for (unsigned i = 0; i < workers; ++i) {
            running.emplace_back(&BlockTranslator::TranslateStreamSlices, this, ring);
        }
        for (std::uint64_t n = 0;; ++n) {
            Slot& s = slots_[n % ring];
            Await(s, 3 * n + 2);
            if (s.readError) {
                std::rethrow_exception(s.readError);
            }
            write(s.out.get(), s.produced);
            Count(s);
            if (s.final) {
                break;
            }
            Hand(s, 3 * n + 2, 3 * (n + ring));
        }
    } catch (...) {
        Finish(running);
        throw;
    }
    Finish(running);
}

// The one thread that reads a stream: each read is a slice of its own, up to
// the last place where the rule allows a cut (the rest goes with the next
// read), so a line typed at a terminal comes out at once.
void BlockTranslator::ReadStream(const Reader& read, std::size_t ring) {
    // What waits for the next read: the start of a word, up to what the
    // rule may reach back for (a longer word is cut, see StreamCut), and
    // never less than a slice and a character.
    const std::size_t room = std::max(slice_ + std::max(margin_, kCarry), reach_);
    std::vector<unsigned char> carry;
    for (std::uint64_t n = 0;; ++n) {
        Slot& s = slots_[n % ring];
        if (!Await(s, 3 * n)) {
            return;
        }
        const std::size_t carried = carry.size();
        const std::size_t want = std::min(slice_, room - carried);
        Room(s, carried + want);
        unsigned char* const begin = s.in.get();
        if (carried > 0) {
            std::memcpy(begin, carry.data(), carried);
        }
        std::size_t got = 0;
        s.readError = nullptr;
        try {
            got = read(begin + carried, want);
        } catch (...) {
            s.readError = std::current_exception();
        }
        const std::size_t have = carried + got;
        const bool final = got == 0;
        // At the end, what was held back is translated as it is (an
        // unfinished sequence becomes U+FFFD).
        const std::size_t use = final ? have : rule_.StreamCut(begin, have);
        carry.assign(begin + use, begin + have);
        s.text = begin;
        s.length = use;
        s.final = final;
        if (!Hand(s, 3 * n, 3 * n + 1) || final) {
            return;
        }
    }
}

void BlockTranslator::TranslateStreamSlices(std::size_t ring) {
    for (;;) {
        const std::uint64_t n = next_.fetch_add(1, std::memory_order_relaxed);
        Slot& s = slots_[n % ring];
        if (!Await(s, 3 * n + 1)) {
            return;
        }
        s.produced = 0;
        s.counts = {};
        if (!s.readError) {
            s.produced =
                rule_.Translate(s.text, 0, s.length, s.length, true, s.out.get(), s.counts);
        }
        // Read before the hand-over: the slot is the writer's after it.
        const bool final = s.final;
        if (!Hand(s, 3 * n + 1, 3 * n + 2) || final) {
            return;
        }
    }
}

// Reads the slice at `at` with margin_ bytes after it and one more, and
// `before` bytes before it; returns the bytes read.
std::size_t BlockTranslator::ReadAround(Slot& s, off_t at, std::size_t before) {
    s.read = 0;
    s.error = 0;
    const std::size_t want = before + slice_ + margin_ + 1;
    Room(s, want);
    const off_t from = at - static_cast<off_t>(before);
    unsigned char* const into = s.in.get();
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
    s.read = std::min(got > before ? got - before : 0, slice_);
    return got;
}

// Translates the slice at `at`, read with what the rule needs around it:
// its margins first, and all the rule may reach back for when a word goes
// on past them.
void BlockTranslator::Fill(Slot& s, off_t at) {
    s.read = 0;
    s.produced = 0;
    s.counts = {};
    s.error = 0;
    const auto behind = static_cast<std::size_t>(at - origin_);
    const std::size_t most = std::min(reach_, behind);
    // In the mapping, bytes before the slice cost nothing until the rule reads them.
    if (map_ != nullptr && at + static_cast<off_t>(slice_ + margin_ + 1) <= mapEnd_ &&
        TranslateMapped(s, at - static_cast<off_t>(most), most)) {
        return;
    }
    std::size_t before = std::min(margin_, behind);
    std::size_t got = ReadAround(s, at, before);
    // The slice and its margin after it; short where the input ends.
    std::size_t start = std::min(before, got);
    const auto atEnd = [&] { return s.read < slice_ || got - start - s.read <= margin_; };
    if (before < most && !rule_.Sees(s.in.get(), start, start + s.read, got, atEnd())) {
        before = most;
        got = ReadAround(s, at, before);
        start = std::min(before, got);
    }
    s.produced =
        rule_.Translate(s.in.get(), start, start + s.read, got, atEnd(), s.out.get(), s.counts);
}

// The whole slice and its margins lie in the mapping. False when a page of
// it could not be read, or the file was cut short meanwhile: `s` is then as
// it was, and the slice is to be read as usual.
bool BlockTranslator::TranslateMapped(Slot& s, off_t from, std::size_t before) {
    const unsigned char* const text = map_ + (from - mapStart_);
    Room(s, before + slice_ + margin_ + 1);
    sigjmp_buf resume;
    if (sigsetjmp(resume, 1) != 0) {
        tMappedRead = nullptr;
        return false;
    }
    tMappedRead = &resume;
    PieceCounts counts;
    const std::size_t produced = rule_.Translate(
        text, before, before + slice_, before + slice_ + margin_ + 1, false, s.out.get(), counts);
    tMappedRead = nullptr;
    // A file cut short within the last page read gives zeros there, not
    // SIGBUS: what was read counts only if the file still holds all of it.
    struct stat st {};
    const off_t end = from + static_cast<off_t>(before + slice_ + margin_ + 1);
    if (::fstat(fd_, &st) != 0 || st.st_size < end) {
        return false;
    }
    s.read = slice_;
    s.produced = produced;
    s.counts = counts;
    return true;
}

// Maps the file from `offset` to its present end, if the rule allows and
// the file system can; Fill reads what lies outside the mapping.
void BlockTranslator::Map(int fd, off_t offset, off_t size) {
    if (!rule_.Abandonable()) {
        return;
    }
    const off_t page = ::sysconf(_SC_PAGESIZE);
    const off_t start = offset / page * page;
    if (static_cast<std::uintmax_t>(size - start) > std::numeric_limits<std::size_t>::max()) {
        return;  // more than the address space holds
    }
    void* const map =
        ::mmap(nullptr, static_cast<std::size_t>(size - start), PROT_READ, MAP_SHARED, fd, start);
    if (map == MAP_FAILED) {
        return;
    }
    CatchBusErrors();
    map_ = static_cast<const unsigned char*>(map);
    mapStart_ = start;
    mapEnd_ = size;
}

// Gives back the mapping's pages of the kReleaseEvery slices before slice
// `written`, all of them written (the file keeps the pages in its cache), so
// that the process's memory stays a few slices, not the file's size. Called
// every kReleaseEvery slices. A page touched again, by the margin of a
// slice, is simply mapped again.
void BlockTranslator::ReleaseWritten(std::uint64_t written) const {
    if (map_ == nullptr) {
        return;
    }
    const std::uint64_t first = written > kReleaseEvery ? written - kReleaseEvery : 0;
    const off_t begin = origin_ + static_cast<off_t>(first * slice_);
    const off_t end = origin_ + static_cast<off_t>(written * slice_);
    const off_t page = ::sysconf(_SC_PAGESIZE);
    const off_t from = (std::max(begin, mapStart_) - mapStart_ + page - 1) / page * page;
    const off_t to = (std::min(end, mapEnd_) - mapStart_) / page * page;
    if (to > from) {
        ::madvise(const_cast<unsigned char*>(map_) + from, static_cast<std::size_t>(to - from),
                  MADV_DONTNEED);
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
        if (!Await(s, 2 * n)) {
            return;
        }
        // The writer is done with every slice before n - count + 1: now and
        // then a worker, not the writer, gives back the pages of some of them.
        if (n % kReleaseEvery == 0 && n > count) {
            ReleaseWritten(n - count);
        }
        Fill(s, origin_ + static_cast<off_t>(n * slice_));
        // The file ends here, and the slices after it are empty. Read before
        // the hand-over: the slot is the writer's after it.
        const bool last = s.read < slice_ || s.error != 0;
        if (!Hand(s, 2 * n, 2 * n + 1) || last) {
            return;
        }
    }
}

void BlockTranslator::RunFile(int fd, const Writer& write, const ReadFailure& failed) {
    off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (offset < 0) {
        offset = 0;
    }
    fd_ = fd;
    origin_ = offset;
    // A file of one slice, or no workers: no threads to start and feed.
    struct stat st {};
    const bool sized = ::fstat(fd, &st) == 0;
    const bool small = sized && st.st_size - offset <= static_cast<off_t>(slice_);
    const unsigned workers = small ? 0 : workers_;
    // Read through a mapping where workers share the file; on its own, the
    // writer reads at least as fast with a copy into its one slot.
    if (sized && workers > 0) {
        Map(fd, offset, st.st_size);
    }
    const std::size_t ring = Ring(workers == 0 ? 1 : 2 * std::size_t{workers});
    std::vector<std::thread> running;
    const auto finish = [&] {
        Finish(running);
        Unmap();
    };
    std::uint64_t n = 0;
    try {
        if (workers > 0) {
            StartRing(ring, 2);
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
                Await(s, 2 * n + 1);
            }
            if (s.error != 0) {
                failed(s.error);
            }
            write(s.out.get(), s.produced);
            Count(s);
            if (s.read < slice_) {
                offset = origin_ + static_cast<off_t>(n * slice_ + s.read);
                break;
            }
            if (workers > 0) {
                Hand(s, 2 * n + 1, 2 * (n + ring));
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
