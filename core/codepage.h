// Code page 1251 <-> Unicode (UTF-16), and code page 866 -> 1251.
#pragma once

#include <string>
#include <string_view>

namespace vedomix {

// Every byte maps to one character; 0x98, unassigned in 1251, maps to U+0098
// so that any file survives a round trip.
char16_t Cp1251ToUnicode(unsigned char byte);

// The byte of a character, or -1 when code page 1251 lacks it.
int UnicodeToCp1251(char16_t ch);

std::u16string DecodeCp1251(std::string_view bytes);

// True when every character of the text has a byte in code page 1251.
bool FitsCp1251(std::u16string_view text);

// Encodes the text; each character that code page 1251 lacks (a surrogate pair
// counts as one) becomes `substitute`. Returns whether none was substituted.
bool EncodeCp1251(std::u16string_view text, std::string& out, char substitute = '?');

// Text files in code page 1251 with CR LF line ends, in one pass each way.
// Encoding turns "\n" into CR LF and stops with false at the first character
// that 1251 lacks. Decoding turns CR LF into "\n" (other bytes, a lone CR
// included, stay) into `out`, which must hold bytes.size() characters, and
// returns the number written.
bool EncodeCp1251CrLf(std::u16string_view text, std::string& out);
std::size_t DecodeCp1251CrLf(std::string_view bytes, char16_t* out);

// Code page 866 (DOS) -> code page 1251 (Windows), one byte at a time. The
// characters 1251 lacks (box drawing and the like) get near look-alikes.
unsigned char Cp866ToCp1251(unsigned char byte);

// UTF-8 <-> UTF-16 for the batch filter and the temporary files of texts that
// do not fit code page 1251. Invalid UTF-8 bytes decode to U+FFFD.
std::u16string DecodeUtf8(std::string_view bytes);
std::string EncodeUtf8(std::u16string_view text);

}  // namespace vedomix
