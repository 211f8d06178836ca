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

// The context a character gives the letter before it.
inline char32_t NextContext(char32_t c) {
    const Kind k = KindOf(c);
    if (IsCyrillic(c) && letters::IsLetter(k)) {
        return ToLower(c);
    }
    return letters::IsWordPart(k) ? kAfterOther : kAtStart;
}

// Contexts as table columns: no word, another script, an apostrophe, then a
// small letter of the Cyrillic blocks (the only letters a context names).
inline constexpr std::size_t kContextCount = 3 + (0x530 - kFirst);
inline std::size_t ContextColumn(char32_t context) {
    return context >= kFirst ? 3 + (context - kFirst) : context == kAfterApostrophe ? 2 : context;
}

std::u32string FromUtf8(std::string_view s);
std::u32string FromUtf16(std::u16string_view s);
std::u16string ToUtf16(std::u32string_view s);
std::string ToUtf8(std::u32string_view s);
void AppendUtf16(std::u16string& out, char32_t c);
std::u32string Lower(std::u32string_view s);

// The forms of a text: for a small letter, a capital, a capital in a word in capitals.
enum Form : std::uint8_t { kLowerForm, kTitleForm, kUpperForm };
inline Form FormOf(bool capital, bool inCapitals) {
    return !capital ? kLowerForm : inCapitals ? kUpperForm : kTitleForm;
}

// A text in the three forms a letter's case asks for.
struct CasedText {
    std::u32string lower, title, upper;
    // An exact system's number for each form, by the form in small letters
    // (0: the empty text): what the table of texts that run together is
    // indexed by.
    std::array<std::uint8_t, 3> join{};

    const std::u32string& operator[](Form form) const {
        return form == kLowerForm ? lower : form == kUpperForm ? upper : title;
    }
};
CasedText CasedTextOf(const std::u32string& text);

inline const std::u32string& InCase(const CasedText& text, bool capital, bool inCapitals) {
    return text[FormOf(capital, inCapitals)];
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

// Context rules as a table: for each small letter that has them a row, and
// in it for each context the number of the rule's text plus one (0: none).
struct RuleTable {
    std::array<std::uint16_t, kCount> row{};  // the row plus one; 0: no rules
    std::vector<std::uint16_t> cells;

    std::uint16_t Find(std::size_t small, char32_t context) const {
        const std::size_t r = row[small];
        return r == 0 ? 0 : cells[(r - 1) * kContextCount + ContextColumn(context)];
    }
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
    std::vector<Entry> ruleTexts;            // the small form of each of Impl::ruleTexts
    std::vector<Unit> pool;
    std::size_t longest = 0;  // units of the longest text

    Entry Add(std::u32string_view text);
};

// The most characters a text the way back reads may have.
inline constexpr std::size_t kLongestReading = 16;

// The texts the way back reads, in small letters, as a tree of their
// characters: the longest match at a place is one walk down it.
class ReadingTree {
public:
    struct Reading {
        char32_t letter = 0;       // small
        bool punctuation = false;  // ASCII signs only (" or '): a sign only next to letters
        char32_t signAfter = 0;    // a sign the text stands for as well ("ĺ" for "ль"), or 0
        bool onlyAfterRules = false;
        std::u32string onlyAfter;  // then: the contexts the rules give the letter this text in
    };
    static constexpr int kRoot = 0;

    // Adds a text and returns its reading, to fill in before the next Add.
    Reading& Add(std::u32string_view text);
    // The node one character further from `node`, or -1.
    int Next(int node, char32_t c) const;
    // The reading that ends at a node, or null.
    const Reading* At(int node) const {
        const int r = nodes_[static_cast<std::size_t>(node)].reading;
        return r < 0 ? nullptr : &readings_[static_cast<std::size_t>(r)];
    }

private:
    struct Node {
        int reading = -1;
    };
    struct Edge {
        std::uint64_t key = 0;  // parent and character; 0: free
        int child = 0;
    };
    static std::uint64_t Key(int node, char32_t c) {
        return (static_cast<std::uint64_t>(node) + 1) << 32 | c;
    }
    std::size_t Slot(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (edges_.size() - 1);
    }
    void Grow();

    std::vector<Node> nodes_ = std::vector<Node>(1);
    std::vector<Edge> edges_ = std::vector<Edge>(64);
    std::size_t edgeCount_ = 0;
    std::vector<Reading> readings_;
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
        kSign = 8,         // a hard or soft sign: its text has no case
        kSlow = 16,        // context rules, a capital whose forms differ, an exact system's sign
        kTableRules = 32,  // a small letter whose rules the rule tables answer alone
        kRuns = 64,        // words or word endings start with it: without kSlow, ones of two
                           // letters or more, looked at where the next letter may go on one
        kPassingLetter = 128,  // a letter no text covers: it passes and is counted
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
    // The context rules as tables, by the letter before and the one after;
    // their texts, numbered, point into `after` and `before`.
    system_detail::RuleTable afterTable, beforeTable;
    std::vector<const CasedText*> ruleTexts;
    // The second letters of the words and endings each small letter starts.
    std::array<std::u32string, kCount> runSeconds{};
    // The context a letter of the block gives the letter before it.
    std::array<char32_t, kCount> nextContextOf{};
    std::optional<CasedText> apostrophe;
    system_detail::EncodedTexts<unsigned char> utf8;
    system_detail::EncodedTexts<char16_t> utf16;
    std::size_t longestRule = 0;  // code points
    // The one ASCII character that cannot pass in bulk: an apostrophe with a
    // text of its own, or a sign an exact system escapes; -1 when none.
    int asciiStop = -1;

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
    // An exact system's texts by their join numbers: whether the way back
    // would read the second right after the first as something else than
    // the first, so a separator must stand between them.
    std::vector<std::uint8_t> runTogether;
    std::size_t joinCount = 0;
    std::array<std::uint8_t, kCount> plainJoin{};  // the join number of each letter's plain text
    // The way back's texts in small letters, for the longest match.
    system_detail::ReadingTree readingTree;

    void SetLetterText(char32_t small, const std::u32string& text);
    void Prepare();
    void PrepareWayBack();
    void PrepareJoins();
    void PrepareRuleTable(const std::array<std::vector<ContextRule>, kCount>& rules,
                          system_detail::RuleTable& table);

    static std::size_t Index(char32_t c) {
        return static_cast<std::size_t>(c - system_detail::kFirst);
    }
    bool Covered(char32_t c) const {
        return c >= system_detail::kFirst && c < system_detail::kFirst + kCount &&
               (flags[Index(c)] & kCovered) != 0;
    }
    // A letter whose text has no case (a hard or soft sign).
    bool IsSign(char32_t small) const { return (flags[Index(small)] & kSign) != 0; }
    bool RunTogether(std::uint8_t previous, std::uint8_t next) const {
        return runTogether[previous * joinCount + next] != 0;
    }
    bool Escaped(char32_t c) const { return escaped.find(c) != std::u32string::npos; }
};

}  // namespace vedomix
