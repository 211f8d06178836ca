#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/assignment_table.h"
#include "core/codepage.h"
#include "core/system.h"
#include "core/textfile.h"
#include "core/translit.h"
#include "core/translit_utf8.h"

using namespace vedomix;

namespace {

std::string U8(std::u16string_view text) { return EncodeUtf8(text); }

// The rule by way of UTF-16, for valid text the reference.
std::string ThroughUtf16(const AssignmentTable& table, const std::string& utf8) {
    return EncodeUtf8(UnicodeTransliterator(table).Translate(DecodeUtf8(utf8)));
}

}  // namespace

TEST(Utf8Rule, AgreesWithTheUnicodeRuleOnValidText) {
    const std::u16string texts[] = {
        u"Щука, Объём, ЖЁЛТЫЙ ёж",
        u"Привет,\r\nмир!\t1\x1A 2",
        u"é ü 漢字 \U0001F600 Ђ № Ѣ ѣ «Жук» — ԱԲ \u07FF\u0800\uFFFD",
        u"",
        u"abcdefghijklmnop ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ abc",
    };
    for (const AssignmentTable* table : {&DefaultTable, &LookalikeTable}) {
        const Utf8Transliterator rule(*table);
        for (const std::u16string& text : texts) {
            std::size_t invalid = 99;
            EXPECT_EQ(rule.Translate(U8(text), &invalid), ThroughUtf16(*table, U8(text)));
            EXPECT_EQ(invalid, 0u);
        }
    }
    // Entries with bytes outside ASCII (here «, » and №) are written as UTF-8.
    AssignmentTable table = DefaultTable;
    std::string guillemets = "\xAB\xBB\xB9";
    table[LetterIndex(0xC6)] = MakeReplacement(guillemets);  // Ж
    EXPECT_EQ(Utf8Transliterator(table).Translate(U8(u"Жук")), U8(u"«»№uk"));
}

TEST(Utf8Rule, InvalidInputBecomesOneReplacementPerMaximalSubpart) {
    struct Case {
        std::string in;
        std::string out;
        std::size_t invalid;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"a\x80"
         "b",
         "a" + r + "b", 1},              // stray continuation
        {"\xC0\xAF", r + r, 2},          // overlong lead
        {"\xE0\x80\xAF", r + r + r, 3},  // overlong three-byte
        {"\xED\xA0\x80", r + r + r, 3},  // surrogate
        {"\xE1\x80"
         "A",
         r + "A", 1},                            // truncated, then ASCII
        {"\xF4\x90\x80\x80", r + r + r + r, 4},  // past U+10FFFF
        {"\xF0\x9F\x98", r, 1},                  // cut at the very end
        {"\xD0", r, 1},                          // lone lead at the end
        {"\xFF\xD0\x96", r + "J", 1},            // then a letter
    };
    const Utf8Transliterator rule(DefaultTable);
    for (const Case& c : cases) {
        std::size_t invalid = 0;
        EXPECT_EQ(rule.Translate(c.in, &invalid), c.out) << c.in;
        EXPECT_EQ(invalid, c.invalid) << c.in;
    }
}

// Any cut of the input, by a stream's reads or by the workers' slices, gives
// the same output and the same count as one pass.
TEST(Utf8Rule, CutAnywhereAgreesWithOnePass) {
    std::mt19937 random(8);
    const std::string pieces[] = {
        "Ж",    "ё",        "a",    " ",    "\xF0\x9F\x98\x80", "\xE2\x80\x94",
        "\x80", "\xE1\x80", "\xC3", "\xFF", "\xD1\x8F"};
    const Utf8Transliterator rule(DefaultTable);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int k = 0; k < 24; ++k) {
            text += pieces[random() % std::size(pieces)];
        }
        std::size_t wholeInvalid = 0;
        const std::string whole = rule.Translate(text, &wholeInvalid);
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            // A stream: the first read ends at `cut`, the rest is carried over.
            std::string out(Utf8Transliterator::MaxOutputSize(text.size()), '\0');
            auto* o = reinterpret_cast<unsigned char*>(out.data());
            const auto first = rule.Translate(bytes, cut, o, false);
            const auto second = rule.Translate(bytes + first.consumed, text.size() - first.consumed,
                                               o + first.produced, true);
            out.resize(first.produced + second.produced);
            EXPECT_EQ(out, whole) << round << " " << cut;
            EXPECT_EQ(first.invalid + second.invalid, wholeInvalid);

            // Slices: the second begins at its sync point, the first runs
            // past the cut to finish the sequence it holds.
            const std::size_t sync = Utf8Transliterator::SyncPoint(bytes, cut, text.size());
            std::string a = rule.Translate(text.substr(0, sync));
            std::string b = rule.Translate(text.substr(sync));
            EXPECT_EQ(a + b, whole) << round << " " << cut;
        }
    }
}

// Malformed UTF-8 reads alike on every path: the decoder of the files and the
// window, the per-letter rule, and every system (the exact ones included),
// each one U+FFFD per maximal subpart, each counted.
TEST(Utf8Rule, EveryPathCountsMalformedInputAlike) {
    const std::string inputs[] = {
        "a\xE0\x80\x80"
        "b",
        "\xC0\xAF \xED\xA0\x80",
        "\xF0\x9F\x98 \xF4\x90\x80\x80",
        "Щ\x80ука\xFF",
        "\xE1\x80",
        "ok \xD9\xF3 \xEA",
    };
    const std::string replacement = "\xEF\xBF\xBD";
    const auto replacements = [&](const std::string& s) {
        std::size_t n = 0;
        for (std::size_t at = s.find(replacement); at != std::string::npos;
             at = s.find(replacement, at + 1)) {
            ++n;
        }
        return n;
    };
    const Utf8Transliterator rule(DefaultTable);
    for (const std::string& in : inputs) {
        SCOPED_TRACE(testing::PrintToString(in));
        std::size_t decoded = 0;
        const std::u16string text = DecodeUtf8(in, decoded);
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\uFFFD')),
                  decoded);
        EXPECT_GT(decoded, 0u);
        std::size_t byRule = 0;
        EXPECT_EQ(replacements(rule.Translate(in, &byRule)), decoded);
        EXPECT_EQ(byRule, decoded);
        for (const SystemData& system : Systems()) {
            SCOPED_TRACE(std::string(system.name));
            const Transliterator t(system);
            std::string out(t.MaxUtf8Output(in.size()), '\0');
            std::size_t invalid = 0;
            out.resize(t.TranslateUtf8(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                                       reinterpret_cast<unsigned char*>(out.data()), nullptr,
                                       &invalid));
            EXPECT_EQ(invalid, decoded);
            EXPECT_EQ(replacements(out), decoded);
        }
    }
}
