// Just enough of Unicode's letters and cases for transliteration: Latin,
// Greek and Cyrillic, which is what the systems read and write.
#pragma once

#include <array>

namespace vedomix::letters {

enum class Kind : unsigned char {
    Other,       // spaces, punctuation, symbols: a word ends here
    Upper,       // a capital letter
    Lower,       // a small letter
    Caseless,    // a letter without case (modifier letters)
    Digit,       // part of a word, not a letter
    Mark,        // a combining mark: belongs to the letter before it
    Apostrophe,  // inside a word when a letter stands before it
};

namespace detail {

// The rules, for the characters the tables below do not hold.
constexpr char32_t ComputeLower(char32_t c) {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    }
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)) {
        return c + 32;
    }
    if (c >= 0x410 && c <= 0x42F) {
        return c + 32;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 80;
    }
    if (c == 0x4C0) {
        return 0x4CF;
    }
    if (c == 0x178) {
        return 0xFF;
    }
    const bool evenPairs =
        (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x182 && c <= 0x185) ||
        (c >= 0x1DE && c <= 0x1EF) || (c >= 0x1F8 && c <= 0x233) || (c >= 0x460 && c <= 0x481) ||
        (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F) || (c >= 0x1E00 && c <= 0x1EFF);
    if (evenPairs) {
        return c % 2 == 0 ? c + 1 : c;
    }
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) ||
                          (c >= 0x1CD && c <= 0x1DC) || (c >= 0x4C1 && c <= 0x4CE);
    if (oddPairs) {
        return c % 2 == 1 ? c + 1 : c;
    }
    return c;
}

}  // namespace detail

// Capital of a small letter, or the character itself.
constexpr char32_t ToUpper(char32_t c) {
    if (c < 0x80) {
        return c >= 'a' && c <= 'z' ? c - 32 : c;
    }
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)) {
        return c - 32;
    }
    if (c >= 0x430 && c <= 0x44F) {
        return c - 32;
    }
    if (c >= 0x450 && c <= 0x45F) {
        return c - 80;
    }
    if (c == 0x4CF) {
        return 0x4C0;
    }
    if (c == 0xFF) {
        return 0x178;
    }
    if (c == 0x3C2) {
        return 0x3A3;  // final sigma
    }
    // The paired blocks: the capital stands just before its small letter.
    const char32_t below = c - 1;
    if (below >= 0x100 && detail::ComputeLower(below) == c) {
        return below;
    }
    return c;
}

namespace detail {

constexpr Kind ComputeKind(char32_t c) {
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z') {
            return Kind::Upper;
        }
        if (c >= 'a' && c <= 'z') {
            return Kind::Lower;
        }
        if (c >= '0' && c <= '9') {
            return Kind::Digit;
        }
        return c == '\'' ? Kind::Apostrophe : Kind::Other;
    }
    if (c == 0x2019 || c == 0x02BC) {
        return Kind::Apostrophe;
    }
    if ((c >= 0x300 && c <= 0x36F) || (c >= 0x483 && c <= 0x489)) {
        return Kind::Mark;
    }
    const bool letter = c == 0xAA || c == 0xB5 || c == 0xBA ||
                        (c >= 0xC0 && c <= 0x2FF && c != 0xD7 && c != 0xF7) ||
                        (c >= 0x370 && c <= 0x3FF && c != 0x37E && c != 0x387) ||
                        (c >= 0x400 && c <= 0x52F && c != 0x482) || (c >= 0x1E00 && c <= 0x1EFF);
    if (!letter) {
        return Kind::Other;
    }
    if (ComputeLower(c) != c) {
        return Kind::Upper;
    }
    if (ToUpper(c) != c) {
        return Kind::Lower;
    }
    return c >= 0x2B0 && c <= 0x2FF ? Kind::Caseless : Kind::Lower;
}

// Every character up to the end of the Cyrillic blocks looked up, not worked
// out: the systems ask for each letter.
inline constexpr char32_t kTabled = 0x530;
inline constexpr std::array<Kind, kTabled> kKinds = [] {
    std::array<Kind, kTabled> t{};
    for (char32_t c = 0; c < kTabled; ++c) {
        t[c] = ComputeKind(c);
    }
    return t;
}();
inline constexpr std::array<char16_t, kTabled> kLowers = [] {
    std::array<char16_t, kTabled> t{};
    for (char32_t c = 0; c < kTabled; ++c) {
        t[c] = static_cast<char16_t>(ComputeLower(c));
    }
    return t;
}();

}  // namespace detail

// Small letter of a capital, or the character itself.
constexpr char32_t ToLower(char32_t c) {
    return c < detail::kTabled ? detail::kLowers[c] : detail::ComputeLower(c);
}

constexpr Kind KindOf(char32_t c) {
    return c < detail::kTabled ? detail::kKinds[c] : detail::ComputeKind(c);
}

constexpr bool IsLetter(Kind k) {
    return k == Kind::Upper || k == Kind::Lower || k == Kind::Caseless;
}

// Letters, digits and marks make up words; so does an apostrophe after a letter.
constexpr bool IsWordPart(Kind k) { return IsLetter(k) || k == Kind::Digit || k == Kind::Mark; }

}  // namespace vedomix::letters
