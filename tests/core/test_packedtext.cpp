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
        {u"\u0098\u00a0«»—№\r\t", 9},
        {u"стрелка → дальше", 1 + 2 * 16},
        {u"эмодзи 😀", 1 + 2 * 9},
        {u"одна половина \xd83d", 1 + 2 * 15},
        {u"перевод\nстроки\u2029", 1 + 2 * 15},  // LF stands for U+2029 in 1251
        {u"строка\u2028внутри", 1 + 2 * 13},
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
