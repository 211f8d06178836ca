// A text kept small while it waits outside the editor (the other side of an
// undo step): one byte a character in code page 1251, three for a character
// 1251 lacks, or the UTF-16 units as they are when most characters are such.
// Exact both ways, whatever the text holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vedomix {

// The packed form of `text` in `out` (replaced). U+2029, the editor's line
// break, packs as LF; a text that holds LF itself keeps its units.
void PackText(std::u16string_view text, std::string& out);

// How many UTF-16 units the packed text unpacks to.
std::size_t UnpackedSize(std::string_view packed);

// Writes UnpackedSize(packed) units to `out`.
void UnpackText(std::string_view packed, char16_t* out);

}  // namespace vedomix
