// Cyrillic letters written as a base letter and a combining mark (Е + U+0308,
// as macOS and some web pages write Ё) read as the one letter that NFC makes
// of them; no other character is touched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vedomix {

// The letter that base + mark compose to, or 0 when they do not.
char32_t ComposeCyrillic(char32_t base, char32_t mark);

// Where the first such pair starts, or n when there is none.
std::size_t FindDecomposedCyrillic(const unsigned char* utf8, std::size_t n);
std::size_t FindDecomposedCyrillic(const char16_t* text, std::size_t n);

// The text with every such pair composed.
std::string ComposeCyrillicUtf8(const unsigned char* utf8, std::size_t n);
std::u16string ComposeCyrillic(std::u16string_view text);

// A cut of UTF-8 text at `at` moved past a combining mark that would compose
// with the letter before the cut, so that a letter and its mark stay together.
std::size_t KeepMarkWithLetter(const unsigned char* utf8, std::size_t at, std::size_t n);

// Whether c could take a combining mark that composes with it (held back at
// the end of a piece of a stream until its next character is known).
bool TakesCyrillicMark(char32_t c);

}  // namespace vedomix
