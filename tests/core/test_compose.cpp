#include <gtest/gtest.h>

#include <string>

#include "core/assignment_table.h"
#include "core/compose.h"
#include "core/system.h"
#include "core/textfile.h"
#include "core/translit.h"
#include "core/translit_utf8.h"

using namespace vedomix;

namespace {

// Decomposed letters (as macOS writes Ё and Й) beside what NFC makes of them;
// a stress mark on е and a diaeresis on a Latin e compose to nothing.
const std::string kDecomposed =
    "Е\u0308лка, И\u0306ошкар-Ола; ЕЛЬ\u0308 е\u0308ж И\u0306 и\u0306 "
    "мо\u0301ре e\u0308 І\u0308жак Е\u0308";
const std::string kComposed = "Ёлка, Йошкар-Ола; ЕЛЬ\u0308 ёж Й й мо\u0301ре e\u0308 Їжак Ё";

std::string Utf8Rule(const Utf8Transliterator& rule, std::string_view text) {
    std::string out(Utf8Transliterator::MaxOutputSize(text.size()), '\0');
    const auto r = rule.Translate(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                  reinterpret_cast<unsigned char*>(out.data()), true);
    out.resize(r.produced);
    return out;
}

}  // namespace

TEST(Compose, CyrillicLetterAndMarkOnly) {
    EXPECT_EQ(ComposeCyrillic(U'Е', 0x308), U'Ё');
    EXPECT_EQ(ComposeCyrillic(U'и', 0x306), U'й');
    EXPECT_EQ(ComposeCyrillic(U'у', 0x306), U'ў');
    EXPECT_EQ(ComposeCyrillic(U'е', 0x301), 0u);
    EXPECT_EQ(ComposeCyrillic(U'e', 0x308), 0u);
    EXPECT_EQ(ComposeCyrillic(U'Ё', 0x308), 0u);
    EXPECT_EQ(EncodeUtf8(ComposeCyrillic(DecodeUtf8(kDecomposed))), kComposed);
    EXPECT_EQ(ComposeCyrillicUtf8(reinterpret_cast<const unsigned char*>(kDecomposed.data()),
                                  kDecomposed.size()),
              kComposed);
    const std::u16string plain = u"Ёлка, ёж, мо\u0301ре";
    EXPECT_EQ(FindDecomposedCyrillic(plain.data(), plain.size()), plain.size());
}

// Every engine reads a decomposed letter as the letter itself.
TEST(Compose, EveryPathTranslatesTheComposedLetter) {
    const std::u16string decomposed = DecodeUtf8(kDecomposed);
    const std::u16string composed = DecodeUtf8(kComposed);
    const UnicodeTransliterator unicode(DefaultTable);
    EXPECT_EQ(EncodeUtf8(unicode.Translate(decomposed)), EncodeUtf8(unicode.Translate(composed)));
    const Utf8Transliterator utf8(DefaultTable);
    EXPECT_EQ(Utf8Rule(utf8, kDecomposed), Utf8Rule(utf8, kComposed));
    EXPECT_EQ(Utf8Rule(utf8, kDecomposed).substr(0, 12), "Yolka, Yoshk");
    const Transliterator caps(DefaultTable, true);
    EXPECT_EQ(caps.TranslateUtf8(kDecomposed), caps.TranslateUtf8(kComposed));
    for (const SystemData& one : Systems()) {
        const Transliterator system(one);
        const std::string expected = system.TranslateUtf8(kComposed);
        std::size_t left8 = 0, left16 = 0;
        EXPECT_EQ(system.TranslateUtf8(kDecomposed, &left8), expected) << one.name;
        EXPECT_EQ(EncodeUtf8(system.Translate(decomposed, &left16)), expected) << one.name;
        EXPECT_EQ(left8, left16) << one.name;
        if (system.reverse() == ReverseKind::Exact) {
            EXPECT_EQ(EncodeUtf8(system.Reverse(system.Translate(u"Е\u0308лка И\u0306 е\u0308ж"))),
                      "Ёлка Й ёж")
                << one.name;
        }
    }
    EXPECT_EQ(Transliterator(*FindSystem("icao-doc-9303")).TranslateUtf8(kDecomposed).substr(0, 18),
              "Elka, Ioshkar-Ola;");
}

// Wherever a text is cut for translating in pieces, a letter and its mark
// stay in one piece.
TEST(Compose, CutsKeepTheMarkWithItsLetter) {
    const Utf8Transliterator rule(DefaultTable);
    const std::string whole = Utf8Rule(rule, kDecomposed);
    const auto* bytes = reinterpret_cast<const unsigned char*>(kDecomposed.data());
    const std::size_t n = kDecomposed.size();
    for (std::size_t at = 0; at <= n; ++at) {
        const std::size_t slice = Utf8Transliterator::SyncPoint(bytes, at, n);
        const std::size_t stream = CompleteUtf8Prefix(bytes, at);
        for (const std::size_t cut : {slice, stream}) {
            ASSERT_LE(cut, n);
            EXPECT_LE(at - std::min(at, cut), 3u) << at;  // a stream holds back three bytes at most
            const std::string_view text(kDecomposed);
            EXPECT_EQ(Utf8Rule(rule, text.substr(0, cut)) + Utf8Rule(rule, text.substr(cut)), whole)
                << "cut at " << cut << " for " << at;
        }
    }
}
