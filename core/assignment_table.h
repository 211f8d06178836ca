// The correspondence table: one replacement of at most three bytes for each of
// the 66 Cyrillic letters of code page 1251.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vedomix {

// One table entry. Only the first `length` text bytes belong to it, and the
// effective text also ends at the first byte 0 among them.
struct Replacement {
    std::uint8_t length = 0;
    std::array<char, 3> text{};
};

inline constexpr int kEntryCount = 66;
using AssignmentTable = std::array<Replacement, kEntryCount>;

inline constexpr std::string_view kDefaultAssignmentName = "Default Assignment";
inline constexpr std::string_view kLookalikeAssignmentName = "Pycckue bykBbI";

// Index of a code-page-1251 byte's entry: 0xA8 (Ё) -> 0, 0xB8 (ё) -> 1,
// 0xC0..0xFF (А..я) -> 2..65; -1 for every byte without an entry.
constexpr int LetterIndex(unsigned char byte) {
    if (byte >= 0xC0) {
        return byte - 0xBE;
    }
    if (byte == 0xA8) {
        return 0;
    }
    if (byte == 0xB8) {
        return 1;
    }
    return -1;
}

// The code-page-1251 byte of entry `index` (0..65).
constexpr unsigned char LetterByte(int index) {
    return index == 0 ? 0xA8 : index == 1 ? 0xB8 : static_cast<unsigned char>(index + 0xBE);
}

// An entry made from a text: its first three bytes at most.
constexpr Replacement MakeReplacement(std::string_view text) {
    Replacement r;
    r.length = static_cast<std::uint8_t>(text.size() < 3 ? text.size() : 3);
    for (std::size_t i = 0; i < r.length; ++i) {
        r.text[i] = text[i];
    }
    return r;
}

// The effective text: the first `length` bytes, cut short at the first byte 0.
constexpr std::string_view ReplacementText(const Replacement& r) {
    std::size_t n = 0;
    const std::size_t length = r.length < 3 ? r.length : 3;
    while (n < length && r.text[n] != '\0') {
        ++n;
    }
    return {r.text.data(), n};
}

constexpr void CopyReplacement(Replacement& target, const Replacement& source) {
    const Replacement copy = source;  // safe when both are the same entry
    target.length = copy.length;
    for (std::size_t i = 0; i < copy.length && i < 3; ++i) {
        target.text[i] = copy.text[i];
    }
}

constexpr void CopyTable(AssignmentTable& target, const AssignmentTable& source) {
    for (int i = 0; i < kEntryCount; ++i) {
        CopyReplacement(target[i], source[i]);
    }
}

// "Default Assignment": a phonetic transliteration.
extern const AssignmentTable DefaultTable;
// "Pycckue bykBbI": each letter drawn with look-alike Latin letters and signs.
extern const AssignmentTable LookalikeTable;

// The built-in table of that exact name, or nullptr.
const AssignmentTable* BuiltInTable(std::string_view name);

// Cyrillic letters of a text that a correspondence table has no entry for.
std::size_t CountUncovered(std::u16string_view text);
// The same on code page 1251 bytes, and on UTF-8.
std::size_t CountUncoveredCp1251(const unsigned char* bytes, std::size_t n);
std::size_t CountUncoveredUtf8(const unsigned char* bytes, std::size_t n);
// Whether an entry of the table writes such a letter itself (a table file
// may); where none does, they can be counted in the translation instead.
bool WritesUncoveredLetters(const AssignmentTable& table);

}  // namespace vedomix
