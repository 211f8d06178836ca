// Files that are not text (a NUL byte, or mostly bytes that no text holds),
// held in the editor byte for byte: each byte is its code page 1251
// character, LF ends a line, and the two bytes the editor cannot hold as
// characters stand for themselves as the visible symbols ␀ (NUL) and ␍ (CR).
// Saving turns every character back into its byte, so a byte that was not
// edited is written back as it was read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vedomix {

// A NUL byte, or more than a quarter of the bytes control characters other
// than tab, line feed, form feed, carriage return and Ctrl-Z (checked over
// the first 64 KiB). Every other byte is a letter or sign of code page 1251,
// so a file of each byte value once still reads as text.
bool LooksBinary(std::string_view bytes);

inline constexpr char16_t kNulSymbol = u'\u2400';
inline constexpr char16_t kCrSymbol = u'\u240D';

// Writes bytes.size() units to `out`; returns that count.
std::size_t DecodeBinary(std::string_view bytes, char16_t* out);
// The text's bytes: "\n" as LF, ␀ as NUL, ␍ as CR, every other character as
// its byte of code page 1251 or `substitute`; returns how many were
// substituted.
std::size_t EncodeBinary(std::u16string_view text, std::string& out, char substitute = '?');

}  // namespace vedomix
