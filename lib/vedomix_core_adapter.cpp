// The library's engines on core: a rule found by name as the filter finds
// it, translated by core's Translation on the bytes' sides the call asks
// for, so the library and the filter give the same bytes and counts.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/informal.h"
#include "core/rule.h"
#include "core/rule_names.h"
#include "core/textfile.h"
#include "core/translit_slices.h"
#include "core/translit_utf8.h"
#include "core/ucs.h"
#include "lib/core_adapter.h"

namespace vedomix::capi {
namespace {

int KindOf(vedomix::ReverseKind kind) {
    switch (kind) {
        case vedomix::ReverseKind::None:
            return 0;
        case vedomix::ReverseKind::LongestMatch:
            return 1;
        case vedomix::ReverseKind::Exact:
            return 2;
    }
    return 0;
}

// Core reads and writes bytes in UTF-8 and the code pages; UTF-16, which
// only the library offers, crosses the border as UTF-8.
Encoding BytesOf(Charset charset) {
    switch (charset) {
        case Charset::Cp1251:
            return Encoding::Cp1251;
        case Charset::Cp866:
            return Encoding::Cp866;
        case Charset::Utf8:
        case Charset::Utf16:
            break;
    }
    return Encoding::Utf8;
}

std::u16string_view Utf16View(std::string_view bytes, std::u16string& copy) {
    const std::size_t units = bytes.size() / sizeof(char16_t);
    if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(char16_t) == 0) {
        return {reinterpret_cast<const char16_t*>(bytes.data()), units};
    }
    copy.resize(units);
    std::memcpy(copy.data(), bytes.data(), units * sizeof(char16_t));
    return copy;
}

// Runs `body` (which writes the bytes' side into an Output) with UTF-16 on
// either side converted at the border. UTF-16 both ways keeps its lone
// surrogates; into UTF-8 or a code page they are what EncodeUtf8 makes them.
template <class Body>
void AcrossUtf16(std::string_view in, Charset from, Charset to, Output& out, Tally& tally,
                 Body&& body) {
    std::string converted;
    LoneSurrogates lone;
    if (from == Charset::Utf16) {
        std::u16string copy;
        const std::u16string_view units = Utf16View(in, copy);
        converted = lone.Encode(units);
        in = converted;
    }
    if (to != Charset::Utf16) {
        body(in, out);
        return;
    }
    Output utf8;
    body(in, utf8);
    std::u16string text =
        DecodeUtf8({reinterpret_cast<const char*>(utf8.data()), utf8.size()}, tally.malformed);
    lone.Restore(text);
    out.Assign(text.data(), text.size() * sizeof(char16_t));
}

void Add(const Counts& counts, Tally& tally) {
    tally.leftOver += counts.leftOver;
    tally.malformed += counts.malformed;
    tally.substituted += counts.substituted;
}

// Inputs from this size on are cut into slices translated side by side, as
// the filter does with a file; below it, threads cost more than they save.
constexpr std::size_t kParallelFrom = 2 << 20;
constexpr std::size_t kMaxThreads = 8;

std::size_t Processors() {
    // Asked once: glibc reads the count of processors from a file.
    static const std::size_t processors =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
    return processors;
}

// Threads for an input of about `bytes` bytes of UTF-8.
std::size_t ThreadsFor(std::size_t bytes) {
    return bytes < kParallelFrom ? 1 : std::min(Processors(), bytes / (kParallelFrom / 2));
}

// Slices for `threads` threads over `n` units: many a thread, each small
// enough that what it makes stays in the processor's cache from one step to
// the next, and so that a thread the system holds back for a while (on a
// busy machine) leaves its share to the others instead of keeping them all
// waiting; none so short that `least` units (what it reads around itself)
// weigh on it. Measured on 10 MB of Russian text: a third faster than one
// slice a thread.
std::size_t SlicesFor(std::size_t threads, std::size_t n, std::size_t least) {
    if (threads <= 1) {
        return 1;
    }
    constexpr std::size_t kSlicesPerThread = 8;
    constexpr std::size_t kShortestSlice = 128 << 10;
    return std::max<std::size_t>(
        1, std::min(threads * kSlicesPerThread, n / std::max(kShortestSlice, least)));
}

// Runs first(k) for every k below `slices` on up to `threads` threads (this
// one among them), each taking the next slice left; then between() on this
// thread alone; then, when it returned true, second(k) for every k the same
// way. What any of them throws is thrown here once every thread is done.
template <class First, class Between, class Second>
void TwoPhases(std::size_t threads, std::size_t slices, const First& first, const Between& between,
               const Second& second) {
    threads = std::min(threads, slices);
    if (threads <= 1) {
        for (std::size_t k = 0; k < slices; ++k) {
            first(k);
        }
        if (between()) {
            for (std::size_t k = 0; k < slices; ++k) {
                second(k);
            }
        }
        return;
    }
    std::vector<std::exception_ptr> failed(slices);
    std::atomic<std::size_t> nextFirst{0};
    std::atomic<std::size_t> nextSecond{0};
    const auto drain = [&](std::atomic<std::size_t>& next, const auto& phase) {
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < slices;) {
            try {
                phase(k);
            } catch (...) {
                failed[k] = std::current_exception();
            }
        }
    };
    std::latch firstDone(static_cast<std::ptrdiff_t>(threads));
    std::latch go(1);
    bool proceed = false;  // written before `go` opens, read after
    std::size_t started = 1;
    {
        std::vector<std::jthread> running;
        try {
            running.reserve(threads - 1);
            for (; started < threads; ++started) {
                running.emplace_back([&] {
                    drain(nextFirst, first);
                    firstDone.count_down();
                    go.wait();
                    if (proceed) {
                        drain(nextSecond, second);
                    }
                });
            }
        } catch (...) {
            // Fewer threads: those running and this one take every slice.
        }
        drain(nextFirst, first);
        firstDone.count_down(static_cast<std::ptrdiff_t>(threads - started));
        firstDone.arrive_and_wait();
        if (std::all_of(failed.begin(), failed.end(), [](const auto& e) { return !e; })) {
            try {
                proceed = between();
            } catch (...) {
                failed[0] = std::current_exception();
            }
        }
        go.count_down();
        if (proceed) {
            drain(nextSecond, second);
        }
    }
    for (const std::exception_ptr& e : failed) {
        if (e) {
            std::rethrow_exception(e);
        }
    }
}

// What one slice of a translation into code points made.
struct UnitsPiece {
    const unsigned char* text = nullptr;  // its UTF-8
    std::size_t size = 0;
    UcsSize length;
    std::size_t offset = 0;  // code points before it
};

// Asks `room` for the pieces' code points; false with `result` set when
// there is none, or not in a unit they fit.
bool MakeRoom(std::vector<UnitsPiece>& pieces, const UnitsRoom& room, void*& into, unsigned& unit,
              UnitsResult& result) {
    std::size_t total = 0;
    char32_t top = 0x7F;
    for (UnitsPiece& piece : pieces) {
        piece.offset = total;
        total += piece.length.length;
        top = std::max(top, piece.length.maxChar);
    }
    unit = 0;
    into = room.make(room.context, total, static_cast<unsigned>(top), &unit);
    if (into == nullptr) {
        result = UnitsResult::NoRoom;
        return false;
    }
    if (!(unit == 4 || (unit == 2 && top <= 0xFFFF) || (unit == 1 && top <= 0xFF))) {
        result = UnitsResult::BadUnit;
        return false;
    }
    return true;
}

void DecodePiece(const UnitsPiece& piece, void* into, unsigned unit) {
    DecodeUtf8Ucs(piece.text, piece.size, unit, static_cast<char*>(into) + piece.offset * unit);
}

// Where the code points of a translation in slices go: memory a caller's
// room gives, or UTF-16 in an Output.
class Sink {
public:
    virtual ~Sink() = default;
    // Sets each piece's place; false with `result` set when there is no room.
    virtual bool Make(std::vector<UnitsPiece>& pieces, UnitsResult& result) = 0;
    virtual void Write(const UnitsPiece& piece) const = 0;
};

class RoomSink final : public Sink {
public:
    explicit RoomSink(const UnitsRoom& room) : room_(room) {}
    bool Make(std::vector<UnitsPiece>& pieces, UnitsResult& result) override {
        return MakeRoom(pieces, room_, into_, unit_, result);
    }
    void Write(const UnitsPiece& piece) const override { DecodePiece(piece, into_, unit_); }

private:
    const UnitsRoom& room_;
    void* into_ = nullptr;
    unsigned unit_ = 0;
};

class Utf16Sink final : public Sink {
public:
    explicit Utf16Sink(Output& out) : out_(out) {}
    bool Make(std::vector<UnitsPiece>& pieces, UnitsResult& /*result*/) override {
        std::size_t total = 0;
        for (UnitsPiece& piece : pieces) {
            piece.offset = total;
            total += piece.length.length + piece.length.astral;
        }
        into_ = reinterpret_cast<char16_t*>(out_.Reserve(total * sizeof(char16_t)));
        out_.SetSize(total * sizeof(char16_t));
        return true;
    }
    void Write(const UnitsPiece& piece) const override {
        DecodeUtf8Utf16(piece.text, piece.size, into_ + piece.offset);
    }

private:
    Output& out_;
    char16_t* into_ = nullptr;
};

// What a translation in slices reads: code points of one size, or UTF-16.
struct Source {
    const void* units;
    std::size_t n;
    unsigned unit;  // 1, 2 or 4; 2 for UTF-16
    bool utf16;

    std::size_t Room(std::size_t count) const { return count * (utf16 ? 3 : MaxUtf8PerUnit(unit)); }
    std::size_t Encode(std::size_t from, std::size_t to, unsigned char* out, bool& whole) const {
        return utf16 ? EncodeUtf16Utf8(static_cast<const char16_t*>(units), from, to, out, whole)
                     : EncodeUcsUtf8(units, unit, from, to, out, whole);
    }
    // Whether a cut at i would part the two halves of a surrogate pair.
    bool Parts(std::size_t i) const {
        if (!utf16 || i == 0 || i >= n) {
            return false;
        }
        const auto* p = static_cast<const char16_t*>(units);
        return IsHighSurrogate(p[i - 1]) && IsLowSurrogate(p[i]);
    }
};

// UTF-8 text[0..n) into the room, decoded in slices side by side when large.
UnitsResult DeliverUnits(const unsigned char* text, std::size_t n, const UnitsRoom& room) {
    const std::size_t threads = ThreadsFor(n);
    const std::size_t count = SlicesFor(threads, n, 0);
    std::vector<UnitsPiece> pieces(count);
    std::size_t at = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t end = k + 1 == count ? n : n / count * (k + 1);
        // A piece ends where a sequence starts: at a byte that continues none.
        while (end < n && (text[end] & 0xC0) == 0x80) {
            ++end;
        }
        pieces[k].text = text + at;
        pieces[k].size = end - std::min(end, at);
        at = std::max(at, end);
    }
    UnitsResult result = UnitsResult::Done;
    void* into = nullptr;
    unsigned unit = 0;
    TwoPhases(
        threads, count,
        [&](std::size_t k) { pieces[k].length = MeasureUtf8AsUcs(pieces[k].text, pieces[k].size); },
        [&] { return MakeRoom(pieces, room, into, unit, result); },
        [&](std::size_t k) { DecodePiece(pieces[k], into, unit); });
    return result;
}

// Each thread keeps the buffers of its last small translation into code
// points, so many short texts do not allocate each time; large ones go.
constexpr std::size_t kKeptScratch = 1 << 20;

struct UnitsScratch {
    Output text;
    Output out;
};

UnitsScratch& ScratchOfThread() {
    thread_local UnitsScratch scratch;
    return scratch;
}

// The slice rule over code points, as Sliced over UTF-8: each slice makes
// the UTF-8 of its own part and of what the rule reads around it, translates
// it, and, once the room is made, writes its code points in their place.
UnitsResult SlicedText(const SliceRule& rule, const Source& in, Sink& sink, Tally& tally) {
    const std::size_t n = in.n;
    // A slice reads back for the rule's margin and to where the character
    // before it begins (a unit is at least one byte, a character at most
    // four), or as far as the rule reaches when a word goes on past that,
    // and on past its end for the margin and a character more.
    constexpr std::size_t kBack = 4;
    const std::size_t ahead = rule.Margin() + 8;
    const std::size_t threads = ThreadsFor(n * std::min(in.unit, 2u));
    const std::size_t count = SlicesFor(threads, n, 2 * (ahead + kBack));
    struct Slice {
        UnitsScratch own;
        UnitsScratch* buffers = &own;
        std::size_t invalid = 0;
        std::size_t left = 0;
        bool whole = true;
    };
    std::vector<Slice> slices(count);
    UnitsScratch& scratch = ScratchOfThread();
    if (count == 1) {
        slices[0].buffers = &scratch;
    }
    std::vector<UnitsPiece> pieces(count);
    UnitsResult result = UnitsResult::Done;
    // Cut where no surrogate pair is parted.
    const auto cut = [&](std::size_t at) { return in.Parts(at) ? at + 1 : at; };
    const auto first = [&](std::size_t k) {
        const std::size_t start = cut(n / count * k);
        const std::size_t end = k + 1 == count ? n : cut(n / count * (k + 1));
        const std::size_t to = cut(std::min(n, end + ahead));
        Slice& s = slices[k];
        unsigned char* text = nullptr;
        std::size_t a = 0;
        std::size_t b = 0;
        std::size_t size = 0;
        const auto encode = [&](std::size_t back) {
            std::size_t from = start >= back ? start - back : 0;
            from -= in.Parts(from) ? 1 : 0;
            text = s.buffers->text.Reserve(in.Room(to - from));
            a = in.Encode(from, start, text, s.whole);
            b = a + in.Encode(start, end, text + a, s.whole);
            size = b + in.Encode(end, to, text + b, s.whole);
            return from;
        };
        if (encode(rule.Margin() + kBack) > 0 && s.whole && !rule.Sees(text, a, b, size, to == n)) {
            encode(rule.Reach() + kBack);
        }
        if (!s.whole) {
            return;
        }
        Output& out = s.buffers->out;
        unsigned char* room = out.Reserve(rule.MaxOutputSize(size));
        out.SetSize(rule.TranslatePiece(text, a, b, size, to == n, room, s.invalid, s.left));
        if (s.buffers == &s.own) {
            Output().Swap(s.own.text);
        }
        pieces[k] = {out.data(), out.size(), MeasureUtf8AsUcs(out.data(), out.size()), 0};
    };
    const auto between = [&] {
        for (const Slice& s : slices) {
            if (!s.whole) {
                result = UnitsResult::NotUnicode;
                return false;
            }
        }
        return sink.Make(pieces, result);
    };
    const auto second = [&](std::size_t k) { sink.Write(pieces[k]); };
    TwoPhases(threads, count, first, between, second);
    if (scratch.text.capacity() > kKeptScratch) {
        Output().Swap(scratch.text);
    }
    if (scratch.out.capacity() > kKeptScratch) {
        Output().Swap(scratch.out);
    }
    if (result == UnitsResult::Done) {
        for (const Slice& s : slices) {
            tally.malformed += s.invalid;
            tally.leftOver += s.left;
        }
    }
    return result;
}

// The slice rule over in[0..n) into `out`: in one piece straight into the
// output's room, or, for a large input, in slices on several threads, each
// reading the whole input around its slice.
void Sliced(const SliceRule& rule, const unsigned char* in, std::size_t n, Output& out,
            Counts& counts) {
    const std::size_t threads = ThreadsFor(n);
    struct Slice {
        Output out;
        PieceCounts counts;
    };
    std::vector<Slice> slices(threads <= 1 ? 0 : threads);
    PieceCounts whole;
    if (threads <= 1) {
        unsigned char* room = out.Reserve(rule.MaxOutputSize(n));
        out.SetSize(rule.Translate(in, 0, n, n, true, room, whole));
    } else {
        const auto work = [&](std::size_t k) {
            const std::size_t start = n / threads * k;
            const std::size_t end = k + 1 == threads ? n : n / threads * (k + 1);
            Slice& s = slices[k];
            // A piece may begin as far back as the rule reaches, and run on
            // past its end by the margin.
            const std::size_t reach =
                std::min(n, end - start + rule.Reach() + 2 * rule.Margin() + 1);
            unsigned char* room = s.out.Reserve(rule.MaxOutputSize(reach));
            s.out.SetSize(rule.Translate(in, start, end, n, true, room, s.counts));
        };
        {
            std::vector<std::jthread> running;
            for (std::size_t k = 1; k < threads; ++k) {
                running.emplace_back(work, k);
            }
            work(0);
        }
        std::size_t total = 0;
        for (const Slice& s : slices) {
            total += s.out.size();
        }
        unsigned char* room = out.Reserve(total);
        for (const Slice& s : slices) {
            if (s.out.size() > 0) {
                std::memcpy(room, s.out.data(), s.out.size());
            }
            room += s.out.size();
            whole.invalid += s.counts.invalid;
            whole.left += s.counts.left;
            whole.substituted += s.counts.substituted;
        }
        out.SetSize(total);
    }
    counts.malformed += whole.invalid;
    counts.leftOver += whole.left;
    counts.substituted += whole.substituted;
}

// A table or a system. Each pair of sides gets its Translation on its first
// use (the engines cost half a megabyte each); once made it is only read,
// by any number of threads.
class CoreEngine final : public Engine {
public:
    explicit CoreEngine(const TranslitRule& rule) : rule_(rule), reverse_(ReverseOf(rule)) {}

    ReverseKind reverse() const override { return KindOf(reverse_); }

    // UTF-16 both ways goes in slices side by side, each making the UTF-8 of
    // its own part and the UTF-16 of its translation: a binding whose
    // strings are UTF-16 then makes no UTF-8 of its own, in one thread.
    Charset preferred() const override { return Charset::Utf16; }

    void Translate(std::string_view in, Charset from, Charset to, Direction direction, Output& out,
                   Tally& tally) const override {
        const ByteSides sides{BytesOf(from), BytesOf(to), direction == Direction::Back};
        if (from == Charset::Utf16 && to == Charset::Utf16 && !sides.reverse) {
            std::u16string copy;
            const std::u16string_view units = Utf16View(in, copy);
            Utf16Sink sink(out);
            if (SlicedText(For({Encoding::Utf8, Encoding::Utf8, false}).AnySlices(),
                           {units.data(), units.size(), 2, true}, sink,
                           tally) == UnitsResult::Done) {
                return;
            }
            // Text to text, so that what UTF-8 cannot hold (a lone surrogate) passes as it is.
            Counts counts;
            const std::u16string translated = Text().Translate(units, counts);
            out.Assign(translated.data(), translated.size() * sizeof(char16_t));
            Add(counts, tally);
            return;
        }
        const Translation& translation = For(sides);
        AcrossUtf16(in, from, to, out, tally, [&](std::string_view bytes, Output& into) {
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
            Counts counts;
            Sliced(translation.AnySlices(), data, bytes.size(), into, counts);
            Add(counts, tally);
        });
    }

    UnitsResult TranslateUnits(const void* in, std::size_t n, unsigned unit, Direction direction,
                               const UnitsRoom& room, Tally& tally) const override {
        if (direction == Direction::Forward) {
            RoomSink sink(room);
            return SlicedText(For({Encoding::Utf8, Encoding::Utf8, false}).AnySlices(),
                              {in, n, unit, false}, sink, tally);
        }
        return Engine::TranslateUnits(in, n, unit, direction, room, tally);
    }

private:
    const Translation& Text() const {
        std::call_once(textOnce_, [this] { text_.emplace(rule_); });
        return *text_;
    }

    const Translation& For(const ByteSides& sides) const {
        const auto from = static_cast<std::size_t>(sides.from);
        const auto to = static_cast<std::size_t>(sides.to);
        Slot& slot = slots_[(from * 3 + to) * 2 + (sides.reverse ? 1 : 0)];
        std::call_once(slot.once, [&] { slot.translation.emplace(rule_, sides); });
        return *slot.translation;
    }

    struct Slot {
        std::once_flag once;
        std::optional<Translation> translation;
    };
    TranslitRule rule_;
    vedomix::ReverseKind reverse_;
    mutable std::array<Slot, 3 * 3 * 2> slots_;
    mutable std::once_flag textOnce_;
    mutable std::optional<Translation> text_;
};

// The informal reader: Latin typed with no fixed system back to Cyrillic.
// The dictionary is mapped once for the process; each call reads with a
// reader of its own (the reader learns the text's spelling as it goes), all
// sharing one cache of the words looked up.
class InformalEngine final : public Engine {
public:
    explicit InformalEngine(const informal::Dictionary& dictionary) : dictionary_(dictionary) {}

    ReverseKind reverse() const override { return 1; }
    Charset preferred() const override { return Charset::Utf8; }

    void Translate(std::string_view in, Charset from, Charset to, Direction /*direction*/,
                   Output& out, Tally& tally) const override {
        AcrossUtf16(in, from, to, out, tally, [&](std::string_view bytes, Output& into) {
            // UTF-16 comes as UTF-8, made by AcrossUtf16.
            informal::Reader reader(dictionary_, &cache_);
            const std::string read = informal::ReadBytes(reader, bytes, BytesOf(from), BytesOf(to),
                                                         tally.malformed, tally.substituted);
            into.Assign(read.data(), read.size());
        });
    }

private:
    const informal::Dictionary& dictionary_;
    mutable informal::WordCache cache_;
};

}  // namespace

UnitsResult Engine::TranslateUnits(const void* in, std::size_t n, unsigned unit,
                                   Direction direction, const UnitsRoom& room, Tally& tally) const {
    Output utf8;
    bool whole = true;
    unsigned char* text = utf8.Reserve(n * MaxUtf8PerUnit(unit));
    utf8.SetSize(EncodeUcsUtf8(in, unit, 0, n, text, whole));
    if (!whole) {
        return UnitsResult::NotUnicode;
    }
    Output out;
    Translate({reinterpret_cast<const char*>(utf8.data()), utf8.size()}, Charset::Utf8,
              Charset::Utf8, direction, out, tally);
    return DeliverUnits(out.data(), out.size(), room);
}

std::unique_ptr<Engine> OpenEngine(const std::string& name, bool caps, OpenError& error) {
    error = OpenError::None;
    TranslitRule rule;
    try {
        LoadRule(name, rule);
    } catch (const ForeignTableFile&) {
        error = OpenError::TableFile;
        return nullptr;
    } catch (const FileError& e) {
        error = e.error() == ENOENT || e.error() == ENOTDIR || name.empty() ? OpenError::UnknownRule
                                                                            : OpenError::TableFile;
        return nullptr;
    }
    rule.wholeWordCapitals = caps;
    return std::make_unique<CoreEngine>(rule);
}

std::unique_ptr<Engine> OpenInformal(std::string& error) {
    static std::once_flag once;
    static std::unique_ptr<informal::Dictionary> dictionary;
    static std::string why;
    std::call_once(once, [] {
        const std::string path = informal::DataPath();
        dictionary = informal::Dictionary::Open(path, &why);
        if (!dictionary) {
            why = "cannot read the informal reader's data '" + path + "': " + why;
        }
    });
    if (!dictionary) {
        error = why;
        return nullptr;
    }
    return std::make_unique<InformalEngine>(*dictionary);
}

std::vector<RuleEntry> ListRules() {
    std::vector<RuleEntry> rules;
    for (const RuleListEntry& rule : RuleList()) {
        rules.push_back({rule.name, rule.description,
                         rule.kind == RuleKind::BuiltInTable ? 0
                         : rule.kind == RuleKind::TableFile  ? 1
                                                             : 2,
                         KindOf(rule.reverse)});
    }
    return rules;
}

bool CharsetFromName(std::string_view name, Charset& charset) {
    const std::optional<Encoding> encoding = EncodingFromName(name);
    if (!encoding) {
        return false;
    }
    switch (*encoding) {
        case Encoding::Utf8:
            charset = Charset::Utf8;
            return true;
        case Encoding::Cp1251:
            charset = Charset::Cp1251;
            return true;
        case Encoding::Cp866:
            charset = Charset::Cp866;
            return true;
    }
    return false;
}

std::u32string DecodeCodePoints(std::string_view utf8) {
    std::u32string points;
    points.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        i += DecodeUtf8Sequence(p + i, utf8.size() - i, cp);
        points.push_back(cp == kInvalidUtf8 ? U'\uFFFD' : cp);
    }
    return points;
}

}  // namespace vedomix::capi
