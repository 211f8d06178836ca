// Inside a prepared system: what building it leaves for running it, for the
// way back and for the summary. Only the system_*.cpp files include this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/letters.h"
#include "core/system.h"

namespace vedomix::system_detail {

using letters::Kind;
using letters::KindOf;
using letters::ToLower;
using letters::ToUpper;

// The per-letter tables cover the Cyrillic block.
inline constexpr char32_t kFirst = 0x400;
inline constexpr std::size_t kCount = 0x100;

// Contexts: what stands before a letter.
inline constexpr char32_t kAtStart = 0;     // no part of a word
inline constexpr char32_t kAfterOther = 1;  // a digit or a letter of another script
inline constexpr char32_t kAfterApostrophe = '\'';

inline bool IsCyrillic(char32_t c) { return c >= 0x400 && c <= 0x52F; }
inline bool IsCased(Kind k) { return k == Kind::Upper || k == Kind::Lower; }

std::u32string FromUtf8(std::string_view s);
std::u32string FromUtf16(std::u16string_view s);
std::u16string ToUtf16(std::u32string_view s);
std::string ToUtf8(std::u32string_view s);
void AppendUtf16(std::u16string& out, char32_t c);
std::u32string Lower(std::u32string_view s);

// A text in the three forms a letter's case asks for.
struct CasedText {
    std::u32string lower, title, upper;
};
CasedText CasedTextOf(const std::u32string& text);

// The form for a small letter, a capital, or a capital in a word in capitals.
inline const std::u32string& InCase(const CasedText& text, bool capital, bool inCapitals) {
    return !capital ? text.lower : inCapitals ? text.upper : text.title;
}

// A letter's text where the letter next to it is `context`.
struct ContextRule {
    char32_t context;
    CasedText text;
};

// A text for a run of letters: a word's ending, or a whole word.
struct LetterRun {
    std::u32string letters;  // small letters
    CasedText text;
};

// Each letter's texts encoded once, in the code units of one encoding.
template <class Unit>
struct EncodedTexts {
    struct Entry {
        std::uint64_t inlined = 0;  // the units, when they fit in eight bytes
        std::uint32_t offset = 0;   // else where they are in pool
        std::uint8_t length = 0;    // in units
    };
    std::array<Entry, kCount> plain{};       // a small letter's text, a capital's title form
    std::array<Entry, kCount> inCapitals{};  // a capital inside a word in capitals
    std::vector<Unit> pool;
    std::size_t longest = 0;  // units of the longest text

    Entry Add(std::u32string_view text);
};

}  // namespace vedomix::system_detail

namespace vedomix {

struct Transliterator::Impl {
    using CasedText = system_detail::CasedText;
    using ContextRule = system_detail::ContextRule;
    using LetterRun = system_detail::LetterRun;
    static constexpr std::size_t kCount = system_detail::kCount;

    enum Flag : std::uint8_t {
        kCovered = 1,
        kUpper = 2,
        kLower = 4,
        kSlow = 16,  // context rules, or a capital whose forms differ
    };

    const SystemData* source = nullptr;
    bool exact = false;
    ReverseKind reverseKind = ReverseKind::None;
    std::array<std::uint8_t, kCount> flags{};
    std::array<char32_t, kCount> lowerOf{};
    std::array<CasedText, kCount> texts{};
    std::array<std::vector<ContextRule>, kCount> after{};   // by the small letter
    std::array<std::vector<ContextRule>, kCount> before{};  // by the small letter
    std::array<std::vector<LetterRun>, kCount> endings{};   // by the ending's first letter
    std::array<std::vector<LetterRun>, kCount> words{};     // whole words, by the first letter
    std::optional<CasedText> apostrophe;
    system_detail::EncodedTexts<unsigned char> utf8;
    system_detail::EncodedTexts<char16_t> utf16;
    std::size_t longestRule = 0;  // code points

    // Back to Cyrillic: texts (small) -> small letters.
    std::map<std::u32string, char32_t> readings;
    std::size_t longestReading = 0;
    // Texts that stand for a letter and the sign after it ("ĺ" for "ль"):
    // the sign, by the text.
    std::map<std::u32string, char32_t> signAfter;
    // Texts that only context rules give their letter ("je" after a vowel):
    // the contexts they follow, by the text.
    std::map<std::u32string, std::u32string> onlyAfter;
    // What an exact system escapes on the way out: its marks and the signs
    // of its texts that are not letters.
    std::u32string escaped;

    void SetLetterText(char32_t small, const std::u32string& text);
    void Prepare();
    void PrepareWayBack();

    static std::size_t Index(char32_t c) {
        return static_cast<std::size_t>(c - system_detail::kFirst);
    }
    bool Covered(char32_t c) const {
        return c >= system_detail::kFirst && c < system_detail::kFirst + kCount &&
               (flags[Index(c)] & kCovered) != 0;
    }
    // A letter whose text has no case (a hard or soft sign).
    bool IsSign(char32_t small) const;
    bool Escaped(char32_t c) const { return escaped.find(c) != std::u32string::npos; }
};

}  // namespace vedomix
