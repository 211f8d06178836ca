#include "core/translit_slices.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/codepage.h"
#include "core/compose.h"

namespace vedomix {

namespace {

template <class Rule>
constexpr bool kUtf8 = std::is_same_v<Rule, Utf8Transliterator>;

// Letters of the table left as they were, in code page 1251 or UTF-8 bytes
// of the input; a letter and its combining mark are the one letter they
// make, as the rule reads them.
template <class Rule>
std::size_t CountUncovered(const unsigned char* bytes, std::size_t n) {
    if constexpr (kUtf8<Rule>) {
        if (FindDecomposedCyrillic(bytes, n) != n) [[unlikely]] {
            const std::string composed = ComposeCyrillicUtf8(bytes, n);
            return CountUncoveredUtf8(reinterpret_cast<const unsigned char*>(composed.data()),
                                      composed.size());
        }
        return CountUncoveredUtf8(bytes, n);
    }
    return CountUncoveredCp1251(bytes, n);
}

// The same in the output, where the rule has put each such pair together.
template <class Rule>
std::size_t CountUncoveredOutput(const unsigned char* bytes, std::size_t n) {
    return kUtf8<Rule> ? CountUncoveredUtf8(bytes, n) : CountUncoveredCp1251(bytes, n);
}

}  // namespace

template <class Rule>
std::size_t CoreSliceRule<Rule>::Margin() const {
    return kUtf8<Rule> ? 3 : 0;
}

template <class Rule>
std::size_t CoreSliceRule<Rule>::StreamCut(const unsigned char* in, std::size_t n) const {
    return kUtf8<Rule> ? CompleteUtf8Prefix(in, n) : n;
}

template <class Rule>
std::size_t CoreSliceRule<Rule>::Translate(const unsigned char* text, std::size_t start,
                                           std::size_t end, std::size_t size, bool atEnd,
                                           unsigned char* out, PieceCounts& counts) const {
    const bool last = atEnd && end == size;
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
    const unsigned char* const in = text + from;
    const std::size_t n = to - from;
    std::size_t produced = 0;
    if constexpr (kUtf8<Rule>) {
        const Utf8Transliterator::Result r = rule_.Translate(in, n, out, true);
        produced = r.produced;
        counts.invalid += r.invalid;
    } else {
        produced = rule_.Translate(in, n, out);
    }
    counts.left +=
        countOutput_ ? CountUncoveredOutput<Rule>(out, produced) : CountUncovered<Rule>(in, n);
    return produced;
}

template class CoreSliceRule<ByteTransliterator>;
template class CoreSliceRule<Utf8Transliterator>;

namespace {

// Whether a piece's two ends, where PieceCuts puts them, are known from
// text[0..start): each lies within it far enough, or is the input's end.
bool SeesBoth(const PieceCuts& cuts, const unsigned char* text, std::size_t start, std::size_t end,
              std::size_t size, bool atEnd) {
    const auto known = [&](std::size_t at) {
        return (atEnd && at == size) || cuts.Decides(text, at);
    };
    return known(start) && known(end);
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// A buffer of each thread's own, for the steps of a piece between encodings:
// left as the allocator gives it, so that only the bytes written take memory
// (the room a system may need is many times what it writes).
struct Scratch {
    unsigned char* Room(std::size_t n) {
        if (size < n) {
            bytes.reset(new unsigned char[n]);
            size = n;
        }
        return bytes.get();
    }
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
};

}  // namespace

bool SystemSliceRule::Sees(const unsigned char* text, std::size_t start, std::size_t end,
                           std::size_t size, bool atEnd) const {
    return SeesBoth(cuts_, text, start, end, size, atEnd);
}

std::size_t SystemSliceRule::StreamCut(const unsigned char* in, std::size_t n) const {
    return cuts_.End(in, n);
}

std::size_t SystemSliceRule::Translate(const unsigned char* text, std::size_t start,
                                       std::size_t end, std::size_t size, bool atEnd,
                                       unsigned char* out, PieceCounts& counts) const {
    // The input's end is where its last piece ends, the one after it empty.
    const auto meet = [&](std::size_t at) {
        return atEnd && at == size ? at : cuts_.Meet(text, at);
    };
    const std::size_t from = meet(start);
    const std::size_t to = meet(end);
    if (from >= to) {
        return 0;
    }
    return rule_.TranslateUtf8(text + from, to - from, out, &counts.left, &counts.invalid);
}

CodedSliceRule::CodedSliceRule(const SliceRule* utf8, const Transliterator* words,
                               const PieceCuts* cuts, Encoding from, Encoding to)
    : utf8_(utf8), words_(words), cuts_(cuts), from_(from), to_(to) {
    for (unsigned b = 0; b < 256; ++b) {
        auto byte = static_cast<unsigned char>(b);
        if (from == Encoding::Cp866) {
            byte = Cp866ToCp1251(byte);
        }
        decoded_[b][3] = static_cast<unsigned char>(
            EncodeUtf8Sequence(Cp1251ToUnicode(byte), decoded_[b].data()));
    }
}

std::size_t CodedSliceRule::MaxOutputSize(std::size_t n) const {
    // A byte of a code page is up to three bytes of UTF-8. The way back
    // writes up to three characters (an apostrophe, a letter, a sign) for
    // each it reads: five bytes for one Latin letter, three for a bad byte.
    // Code page 1251 writes a byte for every character of that UTF-8.
    return utf8_ != nullptr ? utf8_->MaxOutputSize(from_ == Encoding::Utf8 ? n : 3 * n)
                            : 6 * n + 64;
}

std::size_t CodedSliceRule::Margin() const {
    return cuts_ != nullptr ? SystemSliceRule::kWordMargin : 3;
}

std::size_t CodedSliceRule::Reach() const { return cuts_ != nullptr ? PieceCuts::kRoom : Margin(); }

bool CodedSliceRule::Sees(const unsigned char* text, std::size_t start, std::size_t end,
                          std::size_t size, bool atEnd) const {
    return cuts_ == nullptr || SeesBoth(*cuts_, text, start, end, size, atEnd);
}

std::size_t CodedSliceRule::StreamCut(const unsigned char* in, std::size_t n) const {
    if (cuts_ != nullptr) {
        return cuts_->End(in, n);
    }
    return from_ == Encoding::Utf8 ? CompleteUtf8Prefix(in, n) : n;
}

std::size_t CodedSliceRule::Meet(const unsigned char* text, std::size_t at,
                                 std::size_t size) const {
    if (cuts_ != nullptr) {
        return cuts_->Meet(text, at);
    }
    // A rule of single letters: wherever a character ends.
    return from_ == Encoding::Utf8 ? Utf8Transliterator::SyncPoint(text, at, size) : at;
}

std::size_t CodedSliceRule::Translate(const unsigned char* text, std::size_t start, std::size_t end,
                                      std::size_t size, bool atEnd, unsigned char* out,
                                      PieceCounts& counts) const {
    thread_local Scratch read;
    thread_local Scratch translated;
    const bool fromUtf8 = from_ == Encoding::Utf8;
    if (fromUtf8 && utf8_ != nullptr) {
        // The UTF-8 rule finds its own piece.
        if (to_ == Encoding::Utf8) {
            return utf8_->Translate(text, start, end, size, atEnd, out, counts);
        }
        unsigned char* const into = translated.Room(utf8_->MaxOutputSize(size));
        return Encode(into, utf8_->Translate(text, start, end, size, atEnd, into, counts), out,
                      counts);
    }
    const auto meet = [&](std::size_t at) {
        return atEnd && at == size ? at : Meet(text, at, size);
    };
    const std::size_t from = start == 0 ? 0 : meet(start);
    const std::size_t to = meet(end);
    if (from >= to) {
        return 0;
    }
    const unsigned char* const piece = text + from;
    const std::size_t n = to - from;
    if (utf8_ == nullptr) {
        return Back(piece, n, out, counts);
    }
    // A code page's bytes as UTF-8, four bytes stored for each, eight for ASCII.
    unsigned char* const utf8 = read.Room(3 * n + 8);
    std::size_t length = 0;
    const auto put = [&](unsigned char byte) {
        const std::array<unsigned char, 4>& d = decoded_[byte];
        std::memcpy(utf8 + length, d.data(), 4);
        length += d[3];
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, piece + i, 8);
        if ((word & kHighBits) == 0) {
            std::memcpy(utf8 + length, &word, 8);
            length += 8;
            continue;
        }
        for (std::size_t k = 0; k < 8; ++k) {
            put(piece[i + k]);
        }
    }
    for (; i < n; ++i) {
        put(piece[i]);
    }
    if (to_ == Encoding::Utf8) {
        return utf8_->Translate(utf8, 0, length, length, true, out, counts);
    }
    unsigned char* const into = translated.Room(utf8_->MaxOutputSize(length));
    return Encode(into, utf8_->Translate(utf8, 0, length, length, true, into, counts), out, counts);
}

// The way back goes through UTF-16, where the system reads it.
std::size_t CodedSliceRule::Back(const unsigned char* text, std::size_t n, unsigned char* out,
                                 PieceCounts& counts) const {
    const std::string_view bytes(reinterpret_cast<const char*>(text), n);
    const std::u16string decoded = from_ == Encoding::Utf8
                                       ? DecodeUtf8(bytes, counts.invalid)
                                       : DecodeText(bytes, {from_, LineEnd::Lf}, LineBreaks::Exact);
    const std::u16string back = words_->Reverse(decoded, &counts.left);
    thread_local std::string encoded;
    encoded.clear();
    counts.substituted += EncodeText(back, {to_, LineEnd::Lf}, encoded);
    if (encoded.size() > MaxOutputSize(n)) {
        throw std::length_error("the way back wrote more than its room");
    }
    std::memcpy(out, encoded.data(), encoded.size());
    return encoded.size();
}

// UTF-8 from the rule in the output's encoding; what code page 1251 lacks
// (a character beyond UTF-16's first plane counts as one) becomes "?".
std::size_t CodedSliceRule::Encode(const unsigned char* utf8, std::size_t n, unsigned char* out,
                                   PieceCounts& counts) const {
    if (to_ != Encoding::Cp1251) {
        std::size_t invalid = 0;
        const std::u16string text =
            DecodeUtf8(std::string_view(reinterpret_cast<const char*>(utf8), n), invalid);
        thread_local std::string encoded;
        encoded.clear();
        counts.substituted += EncodeText(text, {to_, LineEnd::Lf}, encoded);
        std::memcpy(out, encoded.data(), encoded.size());
        return encoded.size();
    }
    unsigned char* o = out;
    std::size_t i = 0;
    while (i < n) {
        if (utf8[i] < 0x80) {
            if (i + 8 <= n) {
                std::uint64_t word = 0;
                std::memcpy(&word, utf8 + i, 8);
                if ((word & kHighBits) == 0) {
                    std::memcpy(o, &word, 8);
                    o += 8;
                    i += 8;
                    continue;
                }
            }
            *o++ = utf8[i++];
            continue;
        }
        char32_t cp = 0;
        if (i + 1 < n && utf8[i] >= 0xC2 && utf8[i] <= 0xDF && (utf8[i + 1] & 0xC0) == 0x80) {
            // Two bytes, as every letter of the output that is not ASCII.
            cp = (static_cast<char32_t>(utf8[i] & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            i += 2;
        } else {
            i += DecodeUtf8Sequence(utf8 + i, n - i, cp);
        }
        const int byte = cp < 0x10000 ? UnicodeToCp1251(static_cast<char16_t>(cp)) : -1;
        if (byte < 0) {
            *o++ = '?';
            ++counts.substituted;
        } else {
            *o++ = static_cast<unsigned char>(byte);
        }
    }
    return static_cast<std::size_t>(o - out);
}

}  // namespace vedomix
