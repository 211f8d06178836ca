#include "core/ucs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/textfile.h"

namespace vedomix {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Eight bytes at p, all ASCII: read as one word.
bool Ascii8(const unsigned char* p, std::uint64_t& word) {
    std::memcpy(&word, p, sizeof word);
    return (word & kHighBits) == 0;
}

// One unit as UTF-8 at o, moving o past it; false for a unit UTF-8 cannot hold.
inline bool EncodeOne(std::uint32_t c, unsigned char*& o) {
    if (c < 0x800) {
        // ASCII and the two-byte letters (Cyrillic among them) without a
        // branch between them: both bytes written, the second kept only for
        // a two-byte sequence; the room holds it either way.
        const bool two = c >= 0x80;
        o[0] = static_cast<unsigned char>(two ? 0xC0 | (c >> 6) : c);
        o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        o += two ? 2 : 1;
        return true;
    }
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
        return false;
    }
    o += EncodeUtf8Sequence(c, o);
    return true;
}

#if defined(__x86_64__) || defined(__i386__)
// For eight units of which those with a bit set in the index are ASCII: the
// shuffle that keeps both bytes of each other unit and the first of these.
struct PairShuffle {
    std::array<std::array<std::uint8_t, 16>, 256> index{};
    std::array<std::uint8_t, 256> size{};
    constexpr PairShuffle() {
        for (unsigned m = 0; m < 256; ++m) {
            std::uint8_t k = 0;
            for (std::uint8_t j = 0; j < 8; ++j) {
                index[m][k++] = static_cast<std::uint8_t>(2 * j);
                if ((m & (1u << j)) == 0) {
                    index[m][k++] = static_cast<std::uint8_t>(2 * j + 1);
                }
            }
            size[m] = k;
            while (k < 16) {
                index[m][k++] = 0x80;
            }
        }
    }
};
constexpr PairShuffle kPairs;

// Eight units at a time for as long as all are below U+0800 (ASCII and the
// two-byte letters): each made into its one or two bytes side by side, and
// the bytes packed by one shuffle. Stores run up to 16 bytes past what is
// written, within the room of three bytes a unit.
__attribute__((target("ssse3"))) void EncodeUcs2Ssse3(const std::uint16_t* p, std::size_t& i,
                                                      std::size_t to, unsigned char*& o) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i beyondTwo = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i beyondAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (i + 8 <= to) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, beyondTwo), zero)) != 0xFFFF) {
            return;
        }
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, beyondAscii), zero);
        const __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
        const __m128i trail = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(0x3F)),
                                           _mm_set1_epi16(static_cast<short>(0x80)));
        const __m128i two = _mm_or_si128(lead, _mm_slli_epi16(trail, 8));
        const __m128i lanes = _mm_or_si128(_mm_and_si128(ascii, v), _mm_andnot_si128(ascii, two));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, zero)));
        const __m128i shuffle =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPairs.index[mask].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(lanes, shuffle));
        o += kPairs.size[mask];
        i += 8;
    }
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// Pairs: UTF-16, where a high and a low surrogate are one code point.
template <class Unit, bool Pairs = false>
std::size_t Encode(const Unit* p, std::size_t from, std::size_t to, unsigned char* out,
                   bool& whole) {
    unsigned char* o = out;
    std::size_t i = from;
#if defined(__x86_64__) || defined(__i386__)
    const bool ssse3 = sizeof(Unit) == 2 && HasSsse3();
#endif
    while (i < to) {
        if constexpr (sizeof(Unit) == 1) {
            std::uint64_t word = 0;
            if (i + 8 <= to && Ascii8(p + i, word)) {
                std::memcpy(o, &word, sizeof word);
                o += 8;
                i += 8;
                continue;
            }
        }
#if defined(__x86_64__) || defined(__i386__)
        if constexpr (sizeof(Unit) == 2) {
            if (ssse3) {
                EncodeUcs2Ssse3(p, i, to, o);
            }
        }
#endif
        // The units the fast ways leave, a few at a time before they try again.
        for (const std::size_t stop = std::min(to, i + 8); i < stop; ++i) {
            if constexpr (Pairs) {
                if (p[i] >= 0xD800 && p[i] < 0xDC00 && i + 1 < to && p[i + 1] >= 0xDC00 &&
                    p[i + 1] < 0xE000) {
                    o += EncodeUtf8Sequence(0x10000 +
                                                ((static_cast<char32_t>(p[i]) - 0xD800) << 10) +
                                                (p[i + 1] - 0xDC00),
                                            o);
                    ++i;
                    continue;
                }
            }
            if (!EncodeOne(p[i], o)) {
                whole = false;
                return static_cast<std::size_t>(o - out);
            }
        }
    }
    return static_cast<std::size_t>(o - out);
}

// The next code point at t[i] (not ASCII), advancing i.
char32_t Next(const unsigned char* t, std::size_t n, std::size_t& i) {
    const unsigned char b = t[i];
    if (b >= 0xC2 && b < 0xE0 && i + 1 < n && (t[i + 1] & 0xC0) == 0x80) {
        const char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) | (t[i + 1] & 0x3F);
        i += 2;
        return cp;
    }
    char32_t cp = 0;
    i += DecodeUtf8Sequence(t + i, n - i, cp);
    return cp == kInvalidUtf8 ? U'\uFFFD' : cp;
}

// Sixteen ASCII bytes at t widened into units at o, when they are ASCII.
template <class Unit>
bool Ascii16(const unsigned char* t, Unit* o) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    if (_mm_movemask_epi8(bytes) != 0) {
        return false;
    }
    auto* out = reinterpret_cast<__m128i*>(o);
    const __m128i zero = _mm_setzero_si128();
    if constexpr (sizeof(Unit) == 1) {
        _mm_storeu_si128(out, bytes);
    } else if constexpr (sizeof(Unit) == 2) {
        _mm_storeu_si128(out, _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(bytes, zero));
    } else {
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
    }
    return true;
#else
    std::uint64_t words[2];
    if (!Ascii8(t, words[0]) || !Ascii8(t + 8, words[1])) {
        return false;
    }
    for (int k = 0; k < 16; ++k) {
        o[k] = static_cast<Unit>(t[k]);
    }
    return true;
#endif
}

template <class Unit, bool Pairs = false>
void Decode(const unsigned char* t, std::size_t n, Unit* o) {
    std::size_t i = 0;
    while (i < n) {
        if (i + 16 <= n && Ascii16(t + i, o)) {
            o += 16;
            i += 16;
            continue;
        }
        std::uint64_t word = 0;
        if (i + 8 <= n && Ascii8(t + i, word)) {
            for (int k = 0; k < 8; ++k) {
                o[k] = static_cast<Unit>(t[i + k]);
            }
            o += 8;
            i += 8;
            continue;
        }
        if (t[i] < 0x80) {
            *o++ = t[i++];
            continue;
        }
        const char32_t cp = Next(t, n, i);
        if constexpr (Pairs) {
            o += EncodeUtf16(cp, reinterpret_cast<char16_t*>(o));
        } else {
            *o++ = static_cast<Unit>(cp);
        }
    }
}

}  // namespace

std::size_t EncodeUcsUtf8(const void* units, unsigned unit, std::size_t from, std::size_t to,
                          unsigned char* out, bool& whole) {
    switch (unit) {
        case 1:
            return Encode(static_cast<const std::uint8_t*>(units), from, to, out, whole);
        case 2:
            return Encode(static_cast<const std::uint16_t*>(units), from, to, out, whole);
        default:
            return Encode(static_cast<const std::uint32_t*>(units), from, to, out, whole);
    }
}

std::size_t EncodeUtf16Utf8(const char16_t* units, std::size_t from, std::size_t to,
                            unsigned char* out, bool& whole) {
    static_assert(sizeof(char16_t) == sizeof(std::uint16_t));
    return Encode<std::uint16_t, true>(reinterpret_cast<const std::uint16_t*>(units), from, to, out,
                                       whole);
}

void DecodeUtf8Utf16(const unsigned char* text, std::size_t n, char16_t* out) {
    Decode<std::uint16_t, true>(text, n, reinterpret_cast<std::uint16_t*>(out));
}

UcsSize MeasureUtf8AsUcs(const unsigned char* t, std::size_t n) {
    UcsSize size;
    char32_t top = 0;
    std::size_t length = 0;
    std::size_t i = 0;
    while (i < n) {
        std::uint64_t word = 0;
        if (i + 8 <= n && Ascii8(t + i, word)) {
            length += 8;
            i += 8;
            continue;
        }
        ++length;
        if (t[i] < 0x80) {
            ++i;
            continue;
        }
        const char32_t cp = Next(t, n, i);
        top = cp > top ? cp : top;
        size.astral += cp >= 0x10000 ? 1 : 0;
    }
    size.length = length;
    size.maxChar = top < 0x80 ? 0x7F : top < 0x100 ? 0xFF : top < 0x10000 ? 0xFFFF : 0x10FFFF;
    return size;
}

void DecodeUtf8Ucs(const unsigned char* text, std::size_t n, unsigned unit, void* out) {
    switch (unit) {
        case 1:
            Decode(text, n, static_cast<std::uint8_t*>(out));
            break;
        case 2:
            Decode(text, n, static_cast<std::uint16_t*>(out));
            break;
        default:
            Decode(text, n, static_cast<std::uint32_t*>(out));
            break;
    }
}

std::string LoneSurrogates::Encode(std::u16string_view text) {
    stands_.clear();
    // Most texts hold none: the vector encoder says so as it goes.
    std::string utf8(text.size() * 3, '\0');
    bool whole = true;
    utf8.resize(EncodeUtf16Utf8(text.data(), 0, text.size(),
                                reinterpret_cast<unsigned char*>(utf8.data()), whole));
    if (whole) {
        return utf8;
    }
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        i += DecodeUtf16(text.data() + i, text.size() - i, cp);
        if (cp == 0xFFFD || (cp >= 0xD800 && cp < 0xE000)) {
            stands_.push_back(static_cast<char16_t>(cp));
        }
    }
    return EncodeUtf8(text);
}

void LoneSurrogates::Restore(char16_t* text, std::size_t n) const {
    if (stands_.empty()) {
        return;
    }
    std::size_t k = 0;
    bool more = false;  // than the text had
    for (std::size_t i = 0; i < n && !more; ++i) {
        if (text[i] == 0xFFFD) {
            more = k == stands_.size();
            if (!more) {
                text[i] = stands_[k++];
            }
        }
    }
    if (more || k != stands_.size()) {
        throw std::logic_error("a rule did not keep the places of the lone surrogates");
    }
}

}  // namespace vedomix
