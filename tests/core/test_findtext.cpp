// Finding and replacing: case folding in both alphabets, Ё for Е, whole
// words, the ends of the text, and replace all in one pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/findtext.h"

using namespace vedomix;

namespace {

std::vector<std::size_t> AllMatches(std::u16string_view text, std::u16string_view pattern,
                                    FindOptions options) {
    const TextFinder finder(pattern, options);
    std::vector<std::size_t> found;
    for (std::size_t at = finder.FindNext(text, 0); at != kNotFound;
         at = finder.FindNext(text, at + finder.length())) {
        found.push_back(at);
    }
    return found;
}

}  // namespace

TEST(FindText, MatchesByOptions) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        FindOptions options;
        std::vector<std::size_t> expected;
    };
    const FindOptions anyCase{};
    const FindOptions exact{.matchCase = true};
    const FindOptions words{.wholeWords = true};
    const FindOptions yo{.yoAsYe = true};
    const FindOptions exactYo{.matchCase = true, .yoAsYe = true};
    const Case cases[] = {
        {u"Щука щука ЩУКА", u"щука", anyCase, {0, 5, 10}},
        {u"Щука щука ЩУКА", u"щука", exact, {5}},
        {u"Hello HELLO hello", u"hello", anyCase, {0, 6, 12}},
        {u"Ёлка ёлка Елка елка", u"елка", anyCase, {10, 15}},
        {u"Ёлка ёлка Елка елка", u"елка", yo, {0, 5, 10, 15}},
        {u"Ёлка ёлка Елка елка", u"ёлка", yo, {0, 5, 10, 15}},
        {u"Ёлка ёлка Елка елка", u"Елка", exactYo, {0, 10}},
        {u"Ёлка ёлка", u"ёлка", anyCase, {0, 5}},
        // Whole words: letters of both alphabets, digits and "_" join words.
        {u"кот котёнок скот кот_ кот1 кот.", u"кот", words, {0, 27}},
        {u"cat concat cats cat", u"cat", words, {0, 16}},
        {u"a-b", u"-", words, {1}},
        // Other Cyrillic and Latin letters fold too.
        {u"Їжак їжак ŁÓDŹ łódź ΣΟΦΊΑ σοφία", u"їжак", anyCase, {0, 5}},
        {u"ŁÓDŹ łódź", u"łódź", anyCase, {0, 5}},
        // Overlapping candidates: matches do not overlap.
        {u"аааа", u"аа", anyCase, {0, 2}},
        // Nothing to find.
        {u"текст", u"", anyCase, {}},
        {u"", u"а", anyCase, {}},
        {u"ab", u"abc", anyCase, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(AllMatches(c.text, c.pattern, c.options), c.expected) << "case " << i;
    }
}

TEST(FindText, PreviousFindsTheLastMatchBeforeAPlace) {
    const std::u16string text = u"Мама мыла раму, мама.";
    const TextFinder finder(u"мам", {});
    EXPECT_EQ(finder.FindPrevious(text, text.size()), 16u);
    EXPECT_EQ(finder.FindPrevious(text, 16 + 2), 0u);  // a match must end by then
    EXPECT_EQ(finder.FindPrevious(text, 3), 0u);
    EXPECT_EQ(finder.FindPrevious(text, 2), kNotFound);
    EXPECT_EQ(finder.FindNext(text, 1), 16u);
    EXPECT_EQ(finder.FindNext(text, text.size()), kNotFound);
    EXPECT_EQ(finder.FindNext(text, text.size() + 5), kNotFound);
}

TEST(FindText, CountAndReplaceAllAgree) {
    const std::u16string text = u"Ёж и еж, ЕЖ и ёж: ежевика.";
    const TextFinder finder(u"еж", {.wholeWords = true, .yoAsYe = true});
    EXPECT_EQ(finder.Count(text), 4u);
    std::size_t count = 0;
    EXPECT_EQ(finder.ReplaceAll(text, u"hedgehog", count),
              u"hedgehog и hedgehog, hedgehog и hedgehog: ежевика.");
    EXPECT_EQ(count, 4u);
    // Shorter, empty, and no match at all.
    EXPECT_EQ(TextFinder(u"е", {}).ReplaceAll(u"Ее её", u"", count), u" ё");
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(TextFinder(u"я", {}).ReplaceAll(u"abc", u"x", count), u"abc");
    EXPECT_EQ(count, 0u);
    // A replacement that holds the pattern is not searched again.
    EXPECT_EQ(TextFinder(u"a", {}).ReplaceAll(u"aa", u"aa", count), u"aaaa");
    EXPECT_EQ(count, 2u);
}

TEST(FindText, SurrogatesAndOtherScriptsStayAsTheyAre) {
    // A pair never folds into something else; a match may hold one.
    const std::u16string text = u"x😀y 😀";
    EXPECT_EQ(AllMatches(text, u"😀", {}), (std::vector<std::size_t>{1, 5}));
    EXPECT_EQ(AllMatches(u"漢字 漢", u"漢", {.wholeWords = true}), (std::vector<std::size_t>{3}));
    for (char32_t ch = 0; ch < 0x10000; ++ch) {
        const auto unit = static_cast<char16_t>(ch);
        const char16_t folded = FoldForFind(unit, {});
        // Folding is idempotent, and keeps a unit in its script's block
        // (Ÿ, whose small letter is ÿ of Latin-1, aside).
        EXPECT_EQ(FoldForFind(folded, {}), folded) << std::hex << static_cast<unsigned>(ch);
        EXPECT_TRUE(folded >> 8 == unit >> 8 || ch == 0x178)
            << std::hex << static_cast<unsigned>(ch);
    }
}
