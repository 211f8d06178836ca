// The library's engines on core: a rule found by name as the filter finds
// it, translated by core's Translation on the bytes' sides the call asks
// for, so the library and the filter give the same bytes and counts.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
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
// either side converted at the border.
template <class Body>
void AcrossUtf16(std::string_view in, Charset from, Charset to, Output& out, Tally& tally,
                 Body&& body) {
    std::string converted;
    if (from == Charset::Utf16) {
        std::u16string copy;
        converted = EncodeUtf8(Utf16View(in, copy));
        in = converted;
    }
    if (to != Charset::Utf16) {
        body(in, out);
        return;
    }
    Output utf8;
    body(in, utf8);
    const std::u16string text =
        DecodeUtf8({reinterpret_cast<const char*>(utf8.data()), utf8.size()}, tally.malformed);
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

// The slice rule over in[0..n) into `out`: in one piece straight into the
// output's room, or, for a large input, in slices on several threads, each
// reading the whole input around its slice.
void Sliced(const SliceRule& rule, const unsigned char* in, std::size_t n, Output& out,
            Counts& counts) {
    std::size_t threads = 1;
    if (n >= kParallelFrom) {
        // Asked once: glibc reads the count of processors from a file.
        static const std::size_t processors =
            std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
        threads = std::min(processors, n / (kParallelFrom / 2));
    }
    if (threads <= 1) {
        std::size_t invalid = 0;
        std::size_t left = 0;
        unsigned char* room = out.Reserve(rule.MaxOutputSize(n));
        out.SetSize(rule.TranslatePiece(in, 0, n, n, true, room, invalid, left));
        counts.malformed += invalid;
        counts.leftOver += left;
        return;
    }
    struct Slice {
        Output out;
        std::size_t invalid = 0;
        std::size_t left = 0;
    };
    std::vector<Slice> slices(threads);
    const auto work = [&](std::size_t k) {
        const std::size_t start = n / threads * k;
        const std::size_t end = k + 1 == threads ? n : n / threads * (k + 1);
        Slice& s = slices[k];
        unsigned char* room = s.out.Reserve(rule.MaxOutputSize(end - start));
        s.out.SetSize(rule.TranslatePiece(in, start, end, n, true, room, s.invalid, s.left));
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
        counts.malformed += s.invalid;
        counts.leftOver += s.left;
    }
    out.SetSize(total);
}

// A table or a system. Each pair of sides gets its Translation on its first
// use (the engines cost half a megabyte each); once made it is only read,
// by any number of threads.
class CoreEngine final : public Engine {
public:
    explicit CoreEngine(const TranslitRule& rule) : rule_(rule), reverse_(ReverseOf(rule)) {}

    ReverseKind reverse() const override { return KindOf(reverse_); }

    // Every rule runs fastest on UTF-8 both ways, in slices side by side.
    Charset preferred() const override { return Charset::Utf8; }

    void Translate(std::string_view in, Charset from, Charset to, Direction direction, Output& out,
                   Tally& tally) const override {
        const ByteSides sides{BytesOf(from), BytesOf(to), direction == Direction::Back};
        if (from == Charset::Utf16 && to == Charset::Utf16 && !sides.reverse) {
            // Text to text, so that what UTF-8 cannot hold (a lone surrogate) passes as it is.
            std::u16string copy;
            Counts counts;
            const std::u16string translated = Text().Translate(Utf16View(in, copy), counts);
            out.Assign(translated.data(), translated.size() * sizeof(char16_t));
            Add(counts, tally);
            return;
        }
        const Translation& translation = For(sides);
        AcrossUtf16(in, from, to, out, tally, [&](std::string_view bytes, Output& into) {
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
            Counts counts;
            if (const SliceRule* slices = sides.reverse ? nullptr : translation.Slices(true)) {
                Sliced(*slices, data, bytes.size(), into, counts);
            } else {
                std::string translated;
                translation.TranslateBytes(data, bytes.size(), translated, counts);
                into.Assign(translated.data(), translated.size());
            }
            Add(counts, tally);
        });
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
            std::string text;
            switch (from) {
                case Charset::Cp1251:
                    text = EncodeUtf8(DecodeCp1251(bytes));
                    break;
                case Charset::Cp866:
                    text = EncodeUtf8(DecodeCp866(bytes));
                    break;
                case Charset::Utf8:
                    text = EncodeUtf8(DecodeUtf8(bytes, tally.malformed));
                    break;
                case Charset::Utf16:
                    text = bytes;  // made as UTF-8 by AcrossUtf16
                    break;
            }
            informal::Reader reader(dictionary_, &cache_);
            std::string read = reader.Read(text);
            if (to == Charset::Cp1251) {
                std::string encoded;
                tally.substituted +=
                    EncodeText(DecodeUtf8(read), {Encoding::Cp1251, LineEnd::Lf}, encoded);
                read = std::move(encoded);
            }
            into.Assign(read.data(), read.size());
        });
    }

private:
    const informal::Dictionary& dictionary_;
    mutable informal::WordCache cache_;
};

}  // namespace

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
