// Text held as code points of one fixed size, 1, 2 or 4 bytes each in the
// machine's byte order (Latin-1, UCS-2, UCS-4), as Python holds a string, to
// and from UTF-8: each unit is one code point, no surrogate pairs. And
// UTF-16, as JavaScript holds one, the same way.
#pragma once

#include <cstddef>

namespace vedomix {

// The most UTF-8 bytes one unit of `unit` bytes can take.
constexpr std::size_t MaxUtf8PerUnit(unsigned unit) { return unit == 1 ? 2 : unit == 2 ? 3 : 4; }

// Writes the UTF-8 of units[from..to) at `out`, which has room for
// MaxUtf8PerUnit(unit) bytes a unit, and returns the bytes written. A unit
// that UTF-8 cannot hold (a surrogate, or above U+10FFFF) clears `whole`;
// what is written then is of no use.
std::size_t EncodeUcsUtf8(const void* units, unsigned unit, std::size_t from, std::size_t to,
                          unsigned char* out, bool& whole);

// How UTF-8 decodes: the code points (a malformed sequence counts as one
// U+FFFD) and the least of 0x7F, 0xFF, 0xFFFF and 0x10FFFF that none exceeds.
struct UcsSize {
    std::size_t length = 0;
    char32_t maxChar = 0x7F;
    std::size_t astral = 0;  // code points past U+FFFF, two units each in UTF-16
};
UcsSize MeasureUtf8AsUcs(const unsigned char* text, std::size_t n);

// Decodes text[0..n) into units of `unit` bytes at `out`, as many as
// MeasureUtf8AsUcs counts; every code point must fit the unit.
void DecodeUtf8Ucs(const unsigned char* text, std::size_t n, unsigned unit, void* out);

// The same for UTF-16 in the machine's byte order, where a high surrogate
// and the low one after it are one code point: a lone surrogate clears
// `whole`, and so does a pair that `to` cuts. Three bytes a unit of room.
std::size_t EncodeUtf16Utf8(const char16_t* units, std::size_t from, std::size_t to,
                            unsigned char* out, bool& whole);
// Decodes into UTF-16: length + astral units of MeasureUtf8AsUcs.
void DecodeUtf8Utf16(const unsigned char* text, std::size_t n, char16_t* out);

}  // namespace vedomix
