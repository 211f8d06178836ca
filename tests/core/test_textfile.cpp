// The text-file codecs: line ends as each kind of file reads them, UTF-8,
// the substitutes of a lossy save, the DOS import and the 1251 case rule.
#include <gtest/gtest.h>

#include <string>

#include "core/codepage.h"
#include "core/textfile.h"

using namespace vedomix;

namespace {

std::u16string Document(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    text.resize(DecodeDocument(bytes, text.data()));
    return text;
}

std::u16string TempFile(std::string_view bytes, Encoding encoding) {
    std::u16string text(bytes.size(), u'\0');
    text.resize(DecodeTempFile(bytes, encoding, text.data()));
    return text;
}

std::u16string Dos(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    text.resize(DecodeDosText(bytes, text.data()));
    return text;
}

}  // namespace

TEST(Cp1251TextFile, LineEndsBothWaysAndTheCharactersItLacks) {
    std::string bytes;
    ASSERT_TRUE(EncodeTextExactly(u"Жук\n\nа\rб\n", TempFileFormat(Encoding::Cp1251), bytes));
    EXPECT_EQ(bytes, "\xC6\xF3\xEA\r\n\r\n\xE0\r\xE1\r\n");
    EXPECT_EQ(TempFile(bytes, Encoding::Cp1251), u"Жук\n\nа\rб\n");  // a lone CR stays a character

    EXPECT_FALSE(EncodeTextExactly(u"café 漢", TempFileFormat(Encoding::Cp1251), bytes));
    ASSERT_TRUE(EncodeTextExactly(u"", TempFileFormat(Encoding::Cp1251), bytes));
    EXPECT_EQ(bytes, "");
}

// Each reader's line ends on the same bytes: a document takes every kind as a
// break, a temporary file only its own CR LF, the DOS import drops every CR.
TEST(TextFile, LineEndsAsEachReaderTakesThem) {
    struct Case {
        std::string bytes;
        std::u16string document, tempFile, dos;
    };
    const Case cases[] = {
        {"a\r\nb", u"a\nb", u"a\nb", u"a\nb"},
        {"a\nb", u"a\nb", u"a\nb", u"a\nb"},
        {"a\rb", u"a\nb", u"a\rb", u"ab"},
        {"a\r", u"a\n", u"a\r", u"a"},
        {"\r", u"\n", u"\r", u""},
        {"a\n\rb", u"a\n\nb", u"a\n\rb", u"a\nb"},
        {"a\r\r\nb", u"a\n\nb", u"a\r\nb", u"a\nb"},
        {"\r\n\r\n", u"\n\n", u"\n\n", u"\n\n"},
        {"a\x1A\r\nb", u"a\x1A\nb", u"a\x1A\nb", u"a"},  // Ctrl-Z ends only DOS text
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3),
         std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Document(c.bytes), c.document);
        EXPECT_EQ(TempFile(c.bytes, Encoding::Cp1251), c.tempFile);
        EXPECT_EQ(TempFile(c.bytes, Encoding::Utf8), c.tempFile);
        EXPECT_EQ(Dos(c.bytes), c.dos);
    }
    // The plain codecs of the filter leave line ends alone.
    EXPECT_EQ(DecodeCp1251("a\r\nb\rc"), u"a\r\nb\rc");
    EXPECT_EQ(DecodeUtf8("a\r\nb\rc"), u"a\r\nb\rc");
}

TEST(TextFile, Utf8DecodesWholeCharactersAndMarksBrokenOnes) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"\xD0\x96\xD1\x83\xD0\xBA", u"Жук"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xD0\r\n", u"\uFFFD\n"},  // cut short before a line end
        // One mark for each maximal subpart: a byte that cannot continue
        // what came before starts again.
        {"\xC0\x80x", u"\uFFFD\uFFFDx"},                    // overlong
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},            // overlong, three bytes
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF0\x9F\x98x", u"\uFFFDx"},                      // a valid start cut short
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\x80\xFF", u"\uFFFD\uFFFD"},                      // bytes that start nothing
        {"\xE6\xBC", u"\uFFFD"},                            // cut short at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(TempFile(c.bytes, Encoding::Utf8), c.text);
    }
}

TEST(TextFile, TempFilesTakeUtf8OnlyWhen1251CannotHoldTheText) {
    for (const std::u16string& text :
         {std::u16string(u"Жук\rа\n"), std::u16string(u"漢\rx\n\U0001F600")}) {
        std::string bytes;
        const Encoding encoding = EncodeTempFile(text, bytes);
        EXPECT_EQ(encoding, FitsCp1251(text) ? Encoding::Cp1251 : Encoding::Utf8);
        EXPECT_EQ(TempFile(bytes, encoding), text);
    }
    std::string bytes;
    EXPECT_EQ(EncodeTempFile(u"漢\n", bytes), Encoding::Utf8);
    EXPECT_EQ(bytes, "\xE6\xBC\xA2\r\n");
}

TEST(TextFile, DocumentSaveCountsTheSubstitutes) {
    std::string bytes;
    EXPECT_EQ(EncodeDocument(u"Ж\u0100x\U0001F600\n", bytes), 2u);  // a pair is one character
    EXPECT_EQ(bytes, "\xC6?x?\r\n");
    EXPECT_EQ(EncodeDocument(u"€\n\n", bytes), 0u);
    EXPECT_EQ(bytes, "\x88\r\n\r\n");
    EXPECT_EQ(EncodeText(u"\u0100\n", {Encoding::Cp1251, LineEnd::Lf}, bytes), 1u);
    EXPECT_EQ(bytes, "?\n");
}

TEST(TextFile, DosImportConvertsFrom866) {
    // "Привет", a box corner and line, a non-breaking space.
    EXPECT_EQ(Dos("\x8F\xE0\xA8\xA2\xA5\xE2 \xDA\xC4\xFF"), u"Привет +-\u00A0");
}

TEST(TextFile, LowerCaseByTheRulesOf1251) {
    const std::u16string from = u"AZЁЯЂЎЅёяz€Ĝ\U0001F600";
    const std::u16string to = u"azёяђўѕёяz€Ĝ\U0001F600";
    for (std::size_t i = 0; i < from.size(); ++i) {
        EXPECT_EQ(LowerCp1251(from[i]), to[i]) << i;
    }
}
