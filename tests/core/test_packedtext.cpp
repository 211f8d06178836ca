// The packed form an undo step keeps a text in gives back every unit.
#include <gtest/gtest.h>

#include <string>

#include "core/packedtext.h"

using namespace vedomix;

TEST(PackedText, GivesBackEveryUnit) {
    const struct {
        std::u16string text;
        std::size_t packedSize;  // one byte a unit in code page 1251, two otherwise
    } cases[] = {
        {u"", 1},
        {u"Съешь же ещё\u2029этих булок\u2029", 25},
        {u"\u00a0«»—№\r\t", 8},
        // Three bytes for each character 1251 lacks, U+0098 and LF among them.
        {u"стрелка → дальше", 1 + 15 + 3},
        {u"эмодзи 😀", 1 + 7 + 2 * 3},
        {u"одна половина \xd83d", 1 + 14 + 3},
        {u"я\u0098я", 1 + 2 + 3},
        {u"перевод\nстроки\u2029", 1 + 14 + 3},
        {u"строка\u2028внутри", 1 + 12 + 3},
        // Mostly letters 1251 lacks: as units.
        {u"漢字 漢字", 1 + 2 * 5},
    };
    for (const auto& c : cases) {
        std::string packed;
        PackText(c.text, packed);
        EXPECT_EQ(packed.size(), c.packedSize);
        ASSERT_EQ(UnpackedSize(packed), c.text.size());
        std::u16string back(c.text.size(), u'?');
        UnpackText(packed, back.data());
        EXPECT_TRUE(back == c.text) << c.packedSize;
    }
}
