// Transliteration systems: a text of any length for each letter they cover,
// context rules (after a letter or at the start of a word, before a letter,
// word endings), whole-word capitals, and the way back to Cyrillic.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/assignment_table.h"

namespace vedomix {

enum class ReverseKind {
    None,          // several letters share a text: there is no way back
    LongestMatch,  // every letter has a text of its own; read back by longest match
    Exact,         // gives back exactly the Russian text it was made from
};

// One system as data. Texts are UTF-8; "_" stands for the empty text. Keys
// are small letters; capitals follow from them.
struct SystemData {
    std::string_view name;
    std::string_view description;  // one line, with the source
    std::string_view letters;      // "а a б b ...": a letter and its text
    std::string_view after;        // "ае ye": the second letter after the first;
                                   // "^" = at the start of a word, "'" = after an apostrophe
    std::string_view before;       // "ьа y": the first letter before the second
    std::string_view endings;      // "ый y": letters that end a word
    std::string_view apostrophe;   // the text of an apostrophe between letters; empty: kept
    bool exact = false;            // built to be reversed exactly
    std::string_view words = {};   // "ия ia": whole words, in small letters
    // Two letters' texts run together into a third's (ш + ч and щ are both
    // "shch"), so the text cannot be read back.
    bool noWayBack = false;
};

// Every system that ships, in the order the list shows them.
std::span<const SystemData> Systems();
const SystemData* FindSystem(std::string_view name);
// The description in Russian, as the window shows it (systems_ru.cpp).
std::string_view RussianDescription(const SystemData& system);

// Characters the exact systems write where a plain transliteration would not
// read back: a separator between two texts that would run together, and a
// mark before a hard or soft sign whose case its neighbours do not tell.
inline constexpr char32_t kReverseSeparator = 0x00B7;  // ·
inline constexpr char32_t kCaseMark = 0x02C6;          // ˆ

// A system or a correspondence table, prepared for translating texts.
class Transliterator {
public:
    explicit Transliterator(const SystemData& system);
    // A correspondence table; with whole-word capitals a letter whose text
    // has several letters is written in capitals inside a word in capitals.
    Transliterator(const AssignmentTable& table, bool wholeWordCapitals);
    // An own table: a text of any length for each of the 66 letters.
    Transliterator(const std::array<std::u16string, kEntryCount>& texts, bool wholeWordCapitals);
    ~Transliterator();
    Transliterator(Transliterator&&) noexcept;
    Transliterator& operator=(Transliterator&&) noexcept;

    // Cyrillic letters that passed through because no text covers them are
    // added to *leftOver.
    std::u16string Translate(std::u16string_view text, std::size_t* leftOver = nullptr) const;

    // UTF-8 to UTF-8; out must hold MaxUtf8Output(n) bytes. Invalid bytes
    // become U+FFFD, counted into *invalid. Returns the bytes written.
    std::size_t TranslateUtf8(const unsigned char* in, std::size_t n, unsigned char* out,
                              std::size_t* leftOver = nullptr,
                              std::size_t* invalid = nullptr) const;
    std::size_t MaxUtf8Output(std::size_t n) const;
    std::string TranslateUtf8(std::string_view text, std::size_t* leftOver = nullptr) const;

    ReverseKind reverse() const;
    // Latin back to Cyrillic; the text is passed through when reverse() is None.
    // Latin letters that no text of the system reads back are added to *leftOver.
    std::u16string Reverse(std::u16string_view text, std::size_t* leftOver = nullptr) const;

    // The text of one letter on its own (a capital as it starts a word).
    std::u16string LetterText(char32_t letter) const;

    // The context rules in a few words of Russian (UTF-8), empty when there are none.
    std::string RulesSummary() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vedomix
