#include "core/ucs.h"

#include <cstdint>
#include <cstring>

#include "core/textfile.h"

namespace vedomix {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Eight bytes at p, all ASCII: read as one word.
bool Ascii8(const unsigned char* p, std::uint64_t& word) {
    std::memcpy(&word, p, sizeof word);
    return (word & kHighBits) == 0;
}

template <class Unit>
std::size_t Encode(const Unit* p, std::size_t from, std::size_t to, unsigned char* out,
                   bool& whole) {
    unsigned char* o = out;
    std::size_t i = from;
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
        const std::uint32_t c = p[i];
        if (c < 0x800) {
            // ASCII and the two-byte letters (Cyrillic among them) without a
            // branch between them: both bytes written, the second kept only
            // for a two-byte sequence; the room holds it either way.
            const bool two = c >= 0x80;
            o[0] = static_cast<unsigned char>(two ? 0xC0 | (c >> 6) : c);
            o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            o += two ? 2 : 1;
            ++i;
            continue;
        }
        if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            whole = false;
            return static_cast<std::size_t>(o - out);
        }
        o += EncodeUtf8Sequence(c, o);
        ++i;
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

template <class Unit>
void Decode(const unsigned char* t, std::size_t n, Unit* o) {
    std::size_t i = 0;
    while (i < n) {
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
        *o++ = static_cast<Unit>(Next(t, n, i));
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

}  // namespace vedomix
