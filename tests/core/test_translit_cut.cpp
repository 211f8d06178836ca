#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/rule.h"
#include "core/system.h"
#include "core/textfile.h"
#include "core/translit_cut.h"

using namespace vedomix;

// Wherever PieceCuts lets a piece end, the two pieces translated apart give
// what the whole text gives, for every system both ways; and words joined by
// no-break spaces or other signs outside ASCII still offer such places.
TEST(PieceCuts, PiecesAgreeWithTheWhole) {
    const std::string words[] = {
        "ЩУКА", "Щука", "ЦИРК",   "съел",      "ЕЛЬ",  "ый",      "Ия", "Ростов-Егорьевск", "Ёлка",
        "з'їв", "Юлия", "Отсюда", "ЩУКАЩУКАщ", "Ûliâ", "Shchuka", "cz", "\xE2\x80\x99",
    };
    const std::string joints[] = {" ",  "\xC2\xA0", ", ", "\xE2\x80\x94",
                                  "\n", "-",        "'",  "\xC2\xAB"};
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        for (int k = 0; k < 12; ++k) {
            text += words[random() % std::size(words)] + joints[random() % std::size(joints)];
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        for (const SystemData& system : Systems()) {
            const Transliterator rule(system);
            for (const bool reverse : {false, true}) {
                if (reverse && rule.reverse() == ReverseKind::None) {
                    continue;
                }
                const auto translate = [&](const std::string& s) {
                    return reverse ? EncodeUtf8(rule.Reverse(DecodeUtf8(s)))
                                   : rule.TranslateUtf8(s);
                };
                const std::string whole = translate(text);
                const PieceCuts cuts(PieceBytes::Utf8, reverse);
                std::size_t places = 0;
                for (std::size_t at = 1; at < text.size(); ++at) {
                    if (!cuts.After(bytes, at, text.size())) {
                        continue;
                    }
                    ++places;
                    EXPECT_EQ(translate(text.substr(0, at)) + translate(text.substr(at)), whole)
                        << system.name << (reverse ? " back" : "") << " at " << at << ": " << text;
                }
                if (!reverse) {
                    EXPECT_GT(places, 0u) << text;
                }
            }
        }
    }
}

TEST(PieceCuts, LastFindsTheNearestPlace) {
    const std::string text = "ЩУКА\xC2\xA0ЦИРК-Щука'ы";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const PieceCuts forward(PieceBytes::Utf8, false);
    EXPECT_EQ(forward.Last(bytes, text.size()), 10u);  // after the no-break space
    // Half a no-break space is no place to cut.
    EXPECT_EQ(forward.Last(bytes, 9), 0u);
    const PieceCuts back(PieceBytes::Utf8, true);
    EXPECT_EQ(back.Last(bytes, text.size()), 10u);
    // Code page 1251: the no-break space is A0, a letter is no place.
    const std::string cp1251 = "\xD9\xF3\xEA\xE0\xA0\xD6\xE8\xF0\xEA";
    const PieceCuts single(PieceBytes::Cp1251, false);
    EXPECT_EQ(single.Last(reinterpret_cast<const unsigned char*>(cp1251.data()), cp1251.size()),
              5u);
}

// Where pieces meet: a word of up to kRoom bytes waits whole, a longer one
// is cut where a character ends; and a caller that sees fewer bytes before
// a place finds it where one that sees them all does, whenever Decides says
// they are enough.
TEST(PieceCuts, PiecesMeetBeforeAWordOfUpToARoom) {
    const PieceCuts cuts(PieceBytes::Utf8, false);
    std::string text = "ЩУКА ";  // a place after the space, at 9
    for (std::size_t n = 0; n < PieceCuts::kRoom; n += 2) {
        text += "Ж";
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* word = bytes + 9;
    EXPECT_EQ(cuts.End(bytes, 100), 9u);
    EXPECT_EQ(cuts.End(word, 100), 0u);  // may still end: waits
    const std::size_t forced = cuts.End(word, PieceCuts::kRoom);
    EXPECT_LE(forced, PieceCuts::kRoom);
    EXPECT_GE(forced, PieceCuts::kRoom - 3);
    EXPECT_NE(word[forced] & 0xC0, 0x80);  // where a character ends
    EXPECT_EQ(cuts.Meet(bytes, 4), 0u);    // the input's start
    EXPECT_EQ(cuts.Meet(bytes, 9 + PieceCuts::kRoom - 1), 9u);
    EXPECT_EQ(cuts.Meet(bytes, 9 + PieceCuts::kRoom), 9u + forced);
    for (const std::size_t at : {std::size_t{10}, std::size_t{20}, std::size_t{600}}) {
        for (std::size_t from = 0; from < at; ++from) {
            if (cuts.Decides(bytes + from, at - from)) {
                EXPECT_EQ(from + cuts.Meet(bytes + from, at - from), cuts.Meet(bytes, at))
                    << "from " << from << " to " << at;
            } else {
                EXPECT_GT(from + 4, 9u) << "from " << from << " to " << at;
            }
        }
    }
}

// The window's cuts: wherever Translation::LastCut lets a text be cut, its two
// parts translated apart give what the whole gives, counts included, for a
// table (letters and their combining marks, surrogate pairs) and for every
// system (words and their context).
TEST(TranslationCuts, PartsAgreeWithTheWhole) {
    const std::u16string text =
        u"ЩУКА Щука, ЕЛЬ\u00A0ёж е\u0308ж И\u0306 \U0001F600Ия Ростов-Егорьевск Ђ ЦИРК.\nцирк";
    std::vector<TranslitRule> rules(1);
    for (const SystemData& system : Systems()) {
        rules.emplace_back().system = &system;
    }
    for (const TranslitRule& rule : rules) {
        SCOPED_TRACE(rule.system != nullptr ? std::string(rule.system->name) : "table");
        const Translation translation(rule);
        Counts whole;
        const std::u16string expected = translation.Translate(text, whole);
        std::size_t cuts = 0;
        for (std::size_t n = 1; n <= text.size(); ++n) {
            const std::size_t cut = translation.LastCut(std::u16string_view(text).substr(0, n));
            ASSERT_LT(cut, n);
            if (cut == 0) {
                continue;
            }
            ++cuts;
            Counts parts;
            const std::u16string got =
                translation.Translate(std::u16string_view(text).substr(0, cut), parts) +
                translation.Translate(std::u16string_view(text).substr(cut), parts);
            ASSERT_EQ(got, expected) << "cut at " << cut;
            ASSERT_EQ(parts, whole) << "cut at " << cut;
        }
        EXPECT_GT(cuts, text.size() / 2);
    }
}
