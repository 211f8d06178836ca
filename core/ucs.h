// Text held as code points of one fixed size, 1, 2 or 4 bytes each in the
// machine's byte order (Latin-1, UCS-2, UCS-4), as Python holds a string, to
// and from UTF-8: each unit is one code point, no surrogate pairs. And
// UTF-16, as JavaScript holds one, the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// UTF-8 has no form for a lone surrogate (a UTF-16 unit D800..DFFF without
// the other half of its pair), which a JavaScript string or a QString may
// hold. Text that goes through a rule in UTF-8 keeps them thus: each goes in
// as U+FFFD, which every rule takes as a character that is no letter (a word
// ends there, as at the surrogate on the way out) and passes one for one, in
// its place; in the result, the n-th U+FFFD is the n-th of the text again, a
// lone surrogate or itself. A text with none is left as EncodeUtf8 and
// DecodeUtf8 make it.
class LoneSurrogates {
public:
    // The UTF-8 of `text`, as EncodeUtf8 writes it, each lone surrogate as U+FFFD.
    std::string Encode(std::u16string_view text);
    // Puts the lone surrogates of the text Encode was given back into
    // text[0..n), the UTF-16 of what the rule made of it. Throws
    // std::logic_error when it holds another number of U+FFFD than that text.
    void Restore(char16_t* text, std::size_t n) const;
    void Restore(std::u16string& text) const { Restore(text.data(), text.size()); }

private:
    // What each U+FFFD of the text stands for, in order; empty when it held
    // no lone surrogate.
    std::vector<char16_t> stands_;
};

}  // namespace vedomix
