#include "core/translit_utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/codepage.h"
#include "core/compose.h"
#include "core/textfile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vedomix {
namespace {

constexpr unsigned char kReplacement[3] = {0xEF, 0xBF, 0xBD};

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// How many bytes at `p` form a valid sequence (`complete` true), or its
// maximal subpart (`complete` false), by the one decoder of the program.
inline std::size_t ScanSequence(const unsigned char* p, std::size_t available, bool& complete) {
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8Sequence(p, available, cp);
    complete = cp != kInvalidUtf8;
    return length;
}

}  // namespace

Utf8Transliterator::Utf8Transliterator(const AssignmentTable& table) {
    for (unsigned lead = 0; lead < 32; ++lead) {
        for (unsigned tail = 0; tail < 64; ++tail) {
            Entry& e = two_[lead * 64 + tail];
            const auto code = static_cast<char16_t>((lead << 6) | tail);
            const int byte = UnicodeToCp1251(code);
            const int index = byte < 0 ? -1 : LetterIndex(static_cast<unsigned char>(byte));
            if (index < 0) {
                e.bytes[0] = static_cast<unsigned char>(0xC0 | lead);
                e.bytes[1] = static_cast<unsigned char>(0x80 | tail);
                e.length = 2;
                continue;
            }
            std::size_t length = 0;
            for (const char c : ReplacementText(table[index])) {
                length += EncodeUtf8Sequence(Cp1251ToUnicode(static_cast<unsigned char>(c)),
                                             e.bytes + length);
            }
            e.length = static_cast<std::uint8_t>(length);
        }
    }
    std::array<std::string, 128> cyrillic;
    for (unsigned k = 0; k < 128; ++k) {
        const Entry& e = two_[(0x10 << 6) + k];  // U+0400 + k
        cyrillic[k].assign(reinterpret_cast<const char*>(e.bytes), e.length);
    }
    fast_ = Utf8FastPath(cyrillic);
#if defined(__SSE2__)
    // The branch-free loop keeps up to seven output bytes per entry; a table
    // with longer letters takes the general loop alone.
    for (const Entry& e : two_) {
        if (e.length > 7) {
            return;
        }
    }
    pairs_.assign(256 * 256, 0);
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            std::uint64_t bytes = 0;
            std::uint64_t length = 0;
            if (first < 0x80) {
                bytes = first;
                length = 1;
            } else if (first >= 0xC2 && first <= 0xDF && (second & 0xC0) == 0x80) {
                const Entry& e = two_[((first & 0x1F) << 6) | (second & 0x3F)];
                std::memcpy(&bytes, e.bytes, e.length);
                length = e.length;
            }
            const unsigned char key[2] = {static_cast<unsigned char>(first),
                                          static_cast<unsigned char>(second)};
            std::uint16_t index = 0;
            std::memcpy(&index, key, 2);
            pairs_[index] = bytes | (length << 56);
        }
    }
#endif
}

// Any input, one sequence at a time, from `i` until it has passed `stop` or
// meets a sequence cut by the end of a block that is not the last.
bool Utf8Transliterator::General(const unsigned char* in, std::size_t n, std::size_t stop,
                                 bool final, std::size_t& at, unsigned char*& to,
                                 std::size_t& invalid, bool& decomposed) const {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    static_assert(std::endian::native == std::endian::little);
    unsigned char* o = to;
    std::size_t i = at;
    bool cut = false;
    while (i < stop) {
        // Prose alternates short runs of ASCII (spaces, punctuation) with
        // words of two-byte letters: a tight loop for each.
        if (in[i] < 0x80) {
            if (i + 8 <= n) {
                std::uint64_t word = 0;
                std::memcpy(&word, in + i, 8);
                std::memcpy(o, &word, 8);
                const std::uint64_t high = word & kHighBits;
                const std::size_t ascii =
                    high == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(high) >> 3);
                i += ascii;
                o += ascii;
                continue;
            }
            *o++ = in[i++];
            continue;
        }
        while (i + 1 < n) {
            const unsigned char lead = in[i];
            const unsigned char tail = in[i + 1];
            if (lead < 0xC2 || lead > 0xDF || !IsContinuation(tail)) {
                break;
            }
            if (lead == 0xCC && KeepMarkWithLetter(in, i, n) != i) [[unlikely]] {
                decomposed = true;  // a letter and its mark: see Translate
                at = i;
                to = o;
                return false;
            }
            const Entry& e = two_[((lead & 0x1F) << 6) | (tail & 0x3F)];
            std::memcpy(o, e.bytes, 16);
            o += e.length;
            i += 2;
        }
        if (i >= n || in[i] < 0x80) {
            continue;
        }
        bool complete = false;
        const std::size_t length = ScanSequence(in + i, n - i, complete);
        if (complete) {
            // Three and four bytes: nothing the rule changes.
            std::memcpy(o, in + i, length);
            o += length;
            i += length;
            continue;
        }
        if (!final && i + length == n && Utf8SequenceLength(in[i]) > length) {
            cut = true;  // the rest comes with the next block
            break;
        }
        std::memcpy(o, kReplacement, 3);
        o += 3;
        i += length;
        ++invalid;
    }
    at = i;
    to = o;
    return !cut;
}

#if defined(__SSE2__)
// Sixteen bytes at a time while every byte is ASCII, the lead of a two-byte
// sequence or its continuation: each byte then has an entry chosen by itself
// and the byte after it (a lead gives the whole translation, a continuation
// nothing), so there is no branch on the text. Stops at the first block that
// holds anything else.
void Utf8Transliterator::Fast(const unsigned char* in, std::size_t n, std::size_t& at,
                              unsigned char*& to) const {
    const std::uint64_t* pairs = pairs_.data();
    const __m128i kTop = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i kCont = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i kLeadLow = _mm_set1_epi8(static_cast<char>(0xC2));
    const __m128i kLeadSpan = _mm_set1_epi8(0xDF - 0xC2);
    const __m128i kMark = _mm_set1_epi8(static_cast<char>(0xCC));
    const auto leads = [&](__m128i v) {
        const __m128i t = _mm_sub_epi8(v, kLeadLow);
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, kLeadSpan), t));
    };
    std::size_t i = at;
    unsigned char* o = to;
    unsigned previous = i == 0 ? 0 : in[i - 1];
    while (i + 17 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i before =
            _mm_or_si128(_mm_slli_si128(v, 1), _mm_cvtsi32_si128(static_cast<int>(previous)));
        const int high = _mm_movemask_epi8(v);
        const int cont = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, kTop), kCont));
        const int lead = leads(v);
        const int leadBefore = leads(before);
        const bool lastLeadOk = (lead & 0x8000) == 0 || (in[i + 16] & 0xC0) == 0x80;
        // A combining mark (CC xx) may belong to the letter before it: the
        // general loop looks.
        const int marks = _mm_movemask_epi8(_mm_cmpeq_epi8(v, kMark));
        if (high != (cont | lead) || cont != leadBefore || !lastLeadOk || marks != 0) {
            break;
        }
        // Two groups of eight: the offsets are a prefix sum of lengths that
        // does not wait for the stores.
        for (int half = 0; half < 16; half += 8) {
            const unsigned char* p = in + i + half;
            const auto key = [p](int k) {
                std::uint16_t v;
                std::memcpy(&v, p + k, 2);
                return v;
            };
            const std::uint64_t e0 = pairs[key(0)];
            const std::uint64_t e1 = pairs[key(1)];
            const std::uint64_t e2 = pairs[key(2)];
            const std::uint64_t e3 = pairs[key(3)];
            const std::uint64_t e4 = pairs[key(4)];
            const std::uint64_t e5 = pairs[key(5)];
            const std::uint64_t e6 = pairs[key(6)];
            const std::uint64_t e7 = pairs[key(7)];
            const std::size_t p1 = e0 >> 56;
            const std::size_t p2 = p1 + (e1 >> 56);
            const std::size_t p3 = p2 + (e2 >> 56);
            const std::size_t p4 = p3 + (e3 >> 56);
            const std::size_t p5 = p4 + (e4 >> 56);
            const std::size_t p6 = p5 + (e5 >> 56);
            const std::size_t p7 = p6 + (e6 >> 56);
            const std::size_t p8 = p7 + (e7 >> 56);
            std::memcpy(o, &e0, 8);
            std::memcpy(o + p1, &e1, 8);
            std::memcpy(o + p2, &e2, 8);
            std::memcpy(o + p3, &e3, 8);
            std::memcpy(o + p4, &e4, 8);
            std::memcpy(o + p5, &e5, 8);
            std::memcpy(o + p6, &e6, 8);
            std::memcpy(o + p7, &e7, 8);
            o += p8;
        }
        previous = in[i + 15];
        i += 16;
    }
    // A continuation at the stop was taken with its lead.
    if (i > at && i < n && (leads(_mm_cvtsi32_si128(static_cast<int>(in[i - 1]))) & 1) != 0) {
        ++i;
    }
    at = i;
    to = o;
}
#endif

Utf8Transliterator::Result Utf8Transliterator::Translate(const unsigned char* in, std::size_t n,
                                                         unsigned char* out, bool final) const {
    Result r;
    unsigned char* o = out;
    std::size_t i = 0;
    bool decomposed = false;
    while (i < n) {
        // The vector loops stop at every byte CC, where the general one
        // looks whether a combining mark belongs to the letter before it.
        i = fast_.Translate(in, n, i, o);
#if defined(__SSE2__)
        if (!pairs_.empty() && !fast_.On()) {
            Fast(in, n, i, o);
        }
#endif
        // What the fast loop left: at least a block's worth the general way.
        if (!General(in, n, std::min(n, i + 16), final, i, o, r.invalid, decomposed)) {
            break;
        }
    }
    if (decomposed) [[unlikely]] {
        // A letter and its combining mark as one letter, all over again on a
        // copy with each such pair composed (the copy is shorter).
        const std::string composed = ComposeCyrillicUtf8(in, n);
        r = Translate(reinterpret_cast<const unsigned char*>(composed.data()), composed.size(), out,
                      final);
        r.consumed = n - (composed.size() - r.consumed);
        return r;
    }
    r.produced = static_cast<std::size_t>(o - out);
    r.consumed = i;
    return r;
}

std::string Utf8Transliterator::Translate(std::string_view in, std::size_t* invalid) const {
    std::string out(MaxOutputSize(in.size()), '\0');
    const Result r = Translate(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                               reinterpret_cast<unsigned char*>(out.data()), true);
    out.resize(r.produced);
    if (invalid != nullptr) {
        *invalid = r.invalid;
    }
    return out;
}

std::size_t Utf8Transliterator::SyncPoint(const unsigned char* text, std::size_t start,
                                          std::size_t size) {
    // A lead byte always starts a fresh sequence, whatever came before it, so
    // only a sequence whose lead lies at most three bytes back can reach past
    // `start`.
    for (std::size_t back = 1; back <= 3 && back <= start; ++back) {
        const unsigned char b = text[start - back];
        if (IsContinuation(b)) {
            continue;
        }
        if (b < 0x80) {
            return start;
        }
        bool complete = false;
        const std::size_t length =
            ScanSequence(text + start - back, std::min(back + 3, size - (start - back)), complete);
        const std::size_t end = start - back + length;
        return KeepMarkWithLetter(text, end > start ? end : start, size);
    }
    return KeepMarkWithLetter(text, start, size);
}

std::size_t CompleteUtf8Prefix(const unsigned char* data, std::size_t n) {
    // A letter that a combining mark may follow waits for it, with the
    // mark's first byte if that came: three bytes at most, as below.
    for (std::size_t back : {std::size_t{2}, std::size_t{3}}) {
        if (n >= back && (back == 2 || data[n - 1] == 0xCC) && (data[n - back] & 0xE0) == 0xC0 &&
            (data[n - back + 1] & 0xC0) == 0x80 &&
            TakesCyrillicMark((static_cast<char32_t>(data[n - back] & 0x1F) << 6) |
                              (data[n - back + 1] & 0x3F))) {
            return n - back;
        }
    }
    // Only the start of a well-formed sequence that the end cuts short waits:
    // whatever follows it, a malformed one reads the same now as later.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char lead = data[n - back];
        if (IsContinuation(lead)) {
            continue;
        }
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8Sequence(data + n - back, back, cp);
        return length == back && Utf8SequenceLength(lead) > back ? n - back : n;
    }
    return n;
}

}  // namespace vedomix
