#include <gtest/gtest.h>

#include <string>

#include "core/codepage.h"

using namespace vedomix;

TEST(Cp1251TextFile, LineEndsBothWaysAndTheCharactersItLacks) {
    std::string bytes;
    ASSERT_TRUE(EncodeCp1251CrLf(u"Жук\n\nа\rб\n", bytes));
    EXPECT_EQ(bytes, "\xC6\xF3\xEA\r\n\r\n\xE0\r\xE1\r\n");

    std::u16string text(bytes.size(), u'\0');
    text.resize(DecodeCp1251CrLf(bytes, text.data()));
    EXPECT_EQ(text, u"Жук\n\nа\rб\n");  // a lone CR stays a character

    EXPECT_FALSE(EncodeCp1251CrLf(u"café 漢", bytes));
    ASSERT_TRUE(EncodeCp1251CrLf(u"", bytes));
    EXPECT_EQ(bytes, "");
}
