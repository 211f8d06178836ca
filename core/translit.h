// The per-byte rule: each Cyrillic letter of code page 1251 becomes the
// effective text of its entry; every other byte passes unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/assignment_table.h"
#include "core/utf8_fast.h"

namespace vedomix {

// Prepared once per table: a 256-entry expansion table, and from it a table of
// all byte pairs, so the inner loop does two loads and one 8-byte store per
// four input bytes, with no branch on the table.
class ByteTransliterator {
public:
    explicit ByteTransliterator(const AssignmentTable& table);

    // Room the output of n input bytes may need (the loop stores 8 bytes at a time).
    static constexpr std::size_t MaxOutputSize(std::size_t n) { return 3 * n + 8; }

    // Writes the translation of in[0..n) to out, which must hold
    // MaxOutputSize(n) bytes; returns the number of bytes written.
    std::size_t Translate(const unsigned char* in, std::size_t n, unsigned char* out) const;

    // The exact size of the translation, so that its buffer can be made once,
    // at its final size.
    std::size_t OutputSize(const unsigned char* in, std::size_t n) const;

    std::string Translate(std::string_view in) const;

private:
    // Low 32 bits: the output bytes (padded); high 32 bits: how many count.
    std::array<std::uint64_t, 256> entries_{};
    // Indexed by two input bytes as they lie in memory: low 48 bits the output
    // of both (padded with zeros), top byte its length in bits (0..48).
    std::vector<std::uint64_t> pairs_;
    ByteFastPath fast_;  // vector code, where the processor has it
};

// The same rule on UTF-16 text: a character that code page 1251 lacks passes
// unchanged, so no character is ever lost. For text that fits 1251 this equals
// encoding, the byte rule and decoding.
class UnicodeTransliterator {
public:
    explicit UnicodeTransliterator(const AssignmentTable& table);

    static constexpr std::size_t MaxOutputSize(std::size_t n) { return 3 * n + 1; }
    std::size_t Translate(const char16_t* in, std::size_t n, char16_t* out) const;
    std::u16string Translate(std::u16string_view in) const;

    // The exact length of the translation, and the room Translate needs
    // beyond it (its stores run a few characters past the end).
    std::size_t OutputSize(const char16_t* in, std::size_t n) const;
    static constexpr std::size_t kSlack = 4;

private:
    // One entry per UTF-16 unit (surrogates pass one by one, unchanged): low 48
    // bits its output (padded with zeros), top byte its length in bits (0..48).
    // A full table costs 512 KB but leaves the loop no test on the text.
    static constexpr std::size_t kSize = 0x10000;
    std::vector<std::uint64_t> wide_;
};

}  // namespace vedomix
