// Finding and replacing in the editor's text: case folding for Latin and
// Cyrillic, Ё taken for Е when asked, whole words. Every folding maps one
// UTF-16 unit to one, so a match is always as long as the pattern.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vedomix {

struct FindOptions {
    bool matchCase = false;
    bool wholeWords = false;
    // Ё and ё match Е and е, both ways.
    bool yoAsYe = false;
};

// The unit a search compares: lower case (Latin, Latin-1, Latin Extended-A,
// Greek, Cyrillic) unless the case matters, and е for ё when asked.
char16_t FoldForFind(char16_t ch, const FindOptions& options);

// Whether the unit belongs to a word: letters, digits, "_", combining marks.
bool IsWordUnit(char16_t ch);

inline constexpr std::size_t kNotFound = std::u16string_view::npos;

class TextFinder {
public:
    TextFinder(std::u16string_view pattern, FindOptions options);

    std::size_t length() const { return pattern_.size(); }
    // The first match that starts at or after `from`; kNotFound if none
    // (also for an empty pattern).
    std::size_t FindNext(std::u16string_view text, std::size_t from) const;
    // The last match that ends at or before `end`.
    std::size_t FindPrevious(std::u16string_view text, std::size_t end) const;
    // The matches that do not overlap, from the start, as FindNext finds them.
    std::size_t Count(std::u16string_view text) const;
    // The text with every match of Count replaced; `count` receives how many.
    std::u16string ReplaceAll(std::u16string_view text, std::u16string_view replacement,
                              std::size_t& count) const;

private:
    bool MatchesAt(std::u16string_view text, std::size_t at) const;

    std::u16string pattern_;  // folded
    FindOptions options_;
};

}  // namespace vedomix
