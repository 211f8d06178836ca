/*
 * Finds and replaces in UTF-16 text by comparing folded units instead of the typed ones.
 * TextFinder folds its pattern once, when it is built, and folds the text as it passes over it, so
 * both sides must go through FoldForFind with the same options. The two directions of search test
 * the first unit of the pattern themselves and leave the rest, with the word boundaries, to
 * MatchesAt. Counting and replacing both walk the text through FindNext, which is why they agree
 * on the matches.
 */
#include "core/findtext.h"

#include <array>

namespace vedomix {
namespace {

// Lower case, one unit for one, for the scripts a Russian user meets.
constexpr char16_t Lower(char16_t ch) {
    if (ch < 0x80) {
        return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 0x20) : ch;
    }
    // The multiplication sign 0xD7 sits among the capitals; shifted like them it would become the
    // division sign 0xF7.
    if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) {
        return static_cast<char16_t>(ch + 0x20);
    }
    if (ch >= 0x100 && ch <= 0x17F) {
        // Pairs: even capital, odd small, with the run 0x139..0x148 and
        // 0x179..0x17E shifted by one; İ (0x130) and ı (0x131) stay apart.
        if ((ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E)) {
            // The capital is the odd unit here: 0x139 becomes 0x13A, while 0x13A is returned as it
            // is.
            return (ch & 1) != 0 ? static_cast<char16_t>(ch + 1) : ch;
        }
        if (ch == 0x178) {
            return 0xFF;  // Ÿ
        }
        // These have no partner in the even and odd scheme and must leave before the line below:
        // 0x138 | 1 would give the unrelated capital 0x139.
        if (ch == 0x130 || ch == 0x131 || ch == 0x138 || ch == 0x149 || ch == 0x17F) {
            return ch;
        }
        return static_cast<char16_t>(ch | 1);
    }
    if (ch >= 0x391 && ch <= 0x3AB && ch != 0x3A2) {
        return static_cast<char16_t>(ch + 0x20);
    }
    if (ch == 0x3C2) {
        return 0x3C3;  // final sigma is sigma
    }
    if (ch >= 0x400 && ch <= 0x40F) {
        return static_cast<char16_t>(ch + 0x50);
    }
    if (ch >= 0x410 && ch <= 0x42F) {
        return static_cast<char16_t>(ch + 0x20);
    }
    // In the Cyrillic supplement's pairs the capital is even, the small
    // letter the next unit.
    if ((ch >= 0x460 && ch <= 0x481) || (ch >= 0x48A && ch <= 0x4BF) ||
        (ch >= 0x4D0 && ch <= 0x52F)) {
        return static_cast<char16_t>(ch | 1);
    }
    // Odd capitals again, so 0x4C1 becomes 0x4C2. The run stops before 0x4CF, which is the small
    // letter of 0x4C0.
    if (ch >= 0x4C1 && ch <= 0x4CE) {
        return (ch & 1) != 0 ? static_cast<char16_t>(ch + 1) : ch;
    }
    if (ch == 0x4C0) {
        return 0x4CF;
    }
    return ch;
}

// Lower case of every unit, looked up: the search folds each unit it passes.
const std::array<char16_t, 0x10000>& LowerTable() {
    // Filled on the first call, which the language makes safe between threads. It has an entry for
    // each of the 65536 values of char16_t, so an index needs no range check.
    static const auto table = [] {
        std::array<char16_t, 0x10000> t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            t[i] = Lower(static_cast<char16_t>(i));
        }
        return t;
    }();
    return table;
}

}  // namespace

char16_t FoldForFind(char16_t ch, const FindOptions& options) {
    if (!options.matchCase) {
        ch = LowerTable()[ch];
    }
    if (options.yoAsYe) {
        // This runs after the lowering. With matchCase off, Ё has already become ё and ends as е;
        // with it on, Ё goes to the capital Е, so the case still counts.
        if (ch == u'ё') {
            return u'е';
        }
        if (ch == u'Ё') {
            return u'Е';
        }
    }
    return ch;
}

// Whatever is not excluded below counts as part of a word. That includes surrogate halves, so a
// character beyond U+FFFF clings to the letters beside it.
bool IsWordUnit(char16_t ch) {
    if (ch < 0x80) {
        return (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z') ||
               (ch >= u'a' && ch <= u'z') || ch == u'_';
    }
    if (ch < 0xC0) {
        return ch == 0xAA || ch == 0xB5 || ch == 0xBA;
    }
    if (ch == 0xD7 || ch == 0xF7) {
        return false;
    }
    // Punctuation, spaces and symbols of the other blocks.
    if ((ch >= 0x2000 && ch <= 0x2BFF) || (ch >= 0x3000 && ch <= 0x303F) ||
        (ch >= 0xFE30 && ch <= 0xFE6F) || (ch >= 0xFF00 && ch <= 0xFF0F) ||
        (ch >= 0xFF1A && ch <= 0xFF20) || ch == 0xFEFF || ch == 0xFFFD) {
        return false;
    }
    return true;
}

TextFinder::TextFinder(std::u16string_view pattern, FindOptions options) : options_(options) {
    pattern_.reserve(pattern.size());
    for (const char16_t ch : pattern) {
        pattern_.push_back(FoldForFind(ch, options_));
    }
}

// The caller has already compared unit 0 and made sure that the whole pattern fits into the text
// from `at`; hence the loop starts at 1 and reads without bounds checks.
bool TextFinder::MatchesAt(std::u16string_view text, std::size_t at) const {
    for (std::size_t i = 1; i < pattern_.size(); ++i) {
        if (FoldForFind(text[at + i], options_) != pattern_[i]) {
            return false;
        }
    }
    if (options_.wholeWords) {
        // An edge fails only when the units on both sides of it belong to words. "x" is refused in
        // "ax", but "-x" is accepted in "a-x", since the hyphen itself parts the words.
        if (at > 0 && IsWordUnit(text[at - 1]) && IsWordUnit(text[at])) {
            return false;
        }
        const std::size_t end = at + pattern_.size();
        if (end < text.size() && IsWordUnit(text[end]) && IsWordUnit(text[end - 1])) {
            return false;
        }
    }
    return true;
}

std::size_t TextFinder::FindNext(std::u16string_view text, std::size_t from) const {
    // The order matters: `from` is known to be within the text before it is subtracted, so the
    // unsigned difference cannot wrap.
    if (pattern_.empty() || from > text.size() || text.size() - from < pattern_.size()) {
        return kNotFound;
    }
    const std::size_t last = text.size() - pattern_.size();
    const char16_t first = pattern_[0];
    if (options_.matchCase && !options_.yoAsYe) {
        // The plain search: a unit compares as it is.
        for (std::size_t at = text.find(pattern_, from); at != kNotFound;
             at = text.find(pattern_, at + 1)) {
            if (!options_.wholeWords || MatchesAt(text, at)) {
                return at;
            }
        }
        return kNotFound;
    }
    for (std::size_t at = from; at <= last; ++at) {
        if (FoldForFind(text[at], options_) == first && MatchesAt(text, at)) {
            return at;
        }
    }
    return kNotFound;
}

std::size_t TextFinder::FindPrevious(std::u16string_view text, std::size_t end) const {
    if (pattern_.empty() || end > text.size() || end < pattern_.size()) {
        return kNotFound;
    }
    const char16_t first = pattern_[0];
    // The test comes before the decrement, so the loop also visits 0 and then stops. With `end` 5
    // and a pattern of 2 units the first place tried is 3.
    for (std::size_t at = end - pattern_.size() + 1; at-- > 0;) {
        if (FoldForFind(text[at], options_) == first && MatchesAt(text, at)) {
            return at;
        }
    }
    return kNotFound;
}

// Stepping by the pattern's length keeps matches apart: "aa" is counted twice in "aaaa". An empty
// pattern ends the loop at once through kNotFound.
std::size_t TextFinder::Count(std::u16string_view text) const {
    std::size_t count = 0;
    for (std::size_t at = FindNext(text, 0); at != kNotFound;
         at = FindNext(text, at + pattern_.size())) {
        ++count;
    }
    return count;
}

// Copies the gaps between matches and puts the replacement in their place. The search stays on the
// original text, so a replacement that contains the pattern is not replaced again.
std::u16string TextFinder::ReplaceAll(std::u16string_view text, std::u16string_view replacement,
                                      std::size_t& count) const {
    count = 0;
    std::u16string out;
    std::size_t done = 0;
    for (std::size_t at = FindNext(text, 0); at != kNotFound;
         at = FindNext(text, at + pattern_.size())) {
        if (count++ == 0) {
            // Room for growth is guessed at an eighth of the most matches that could fit, plus 64:
            // 800 units of text and a pattern of 4 give 200 / 8 + 64 = 89 extra units.
            out.reserve(text.size() + (replacement.size() > pattern_.size()
                                           ? (text.size() / pattern_.size()) / 8 + 64
                                           : 0));
        }
        out.append(text.substr(done, at - done));
        out.append(replacement);
        done = at + pattern_.size();
    }
    if (count == 0) {
        return std::u16string(text);
    }
    out.append(text.substr(done));
    return out;
}

}  // namespace vedomix
