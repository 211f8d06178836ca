// The informal reader's data file: every Russian word form (a trie), how often
// each is used, a table of which word endings follow which, and a list of
// English words. Laid out so that it is mapped, never parsed: a header of
// fixed-width fields, then each part at an offset aligned to 8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vedomix::informal {

inline constexpr char kDataMagic[8] = {'V', 'X', 'I', 'N', 'F', 'R', 'M', '1'};

// The 33 lower-case letters of the Russian alphabet as one byte each: а..я as
// 0..31 plus 'а', ё as kYo. Keys in the word trie are made of these bytes, so
// a word costs one byte a letter, and a hyphen stands for itself.
inline constexpr unsigned char kFirstLetter = 0xE0;  // а, as in code page 1251
inline constexpr unsigned char kYo = 0xB8;           // ё, as in code page 1251

// Ending classes for the bigram table: each of the 33 letters, or "none" for
// a one-letter word's missing second-to-last letter.
inline constexpr int kLetterClasses = 34;
inline constexpr int kEndings = kLetterClasses * kLetterClasses;

// The letter's class (0..32), or 33 when the byte is no letter.
constexpr int LetterClass(unsigned char byte) {
    if (byte >= kFirstLetter) {
        return byte - kFirstLetter;
    }
    return byte == kYo ? 32 : 33;
}

// The ending class of a key: its last two letters.
inline int EndingClass(std::string_view key) {
    const int last = key.empty() ? 33 : LetterClass(static_cast<unsigned char>(key.back()));
    const int before =
        key.size() < 2 ? 33 : LetterClass(static_cast<unsigned char>(key[key.size() - 2]));
    return before * kLetterClasses + last;
}

struct DataHeader {
    char magic[8];
    std::uint32_t version;
    std::uint32_t words;          // keys in the Russian trie
    std::uint64_t scoresOffset;   // one byte a key: how often it is used (log scale)
    std::uint64_t bigramOffset;   // kEndings x kEndings signed bytes
    std::uint64_t russianOffset;  // the Russian trie, as marisa writes it
    std::uint64_t russianSize;
    std::uint64_t englishOffset;  // the English trie
    std::uint64_t englishSize;
    // kLetterClasses^3 bytes: -ln P(letter | the two before), in 1/16 nats,
    // over every dictionary form; class 33 stands for the word's edge.
    std::uint64_t trigramOffset;
};
static_assert(sizeof(DataHeader) == 72);

inline constexpr std::uint32_t kDataVersion = 2;
inline constexpr int kTrigrams = kLetterClasses * kLetterClasses * kLetterClasses;

}  // namespace vedomix::informal
