// The DOS import's code-page conversion, checked against glibc's iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <optional>

#include "core/codepage.h"
#include "core/textfile.h"

namespace {

// iconv's CP866 -> CP1251 result for one byte, or nothing when 1251 lacks it.
std::optional<unsigned char> IconvByte(iconv_t cd, unsigned char byte) {
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        sizeof out - outLeft != 1) {
        return std::nullopt;
    }
    return static_cast<unsigned char>(out[0]);
}

// The look-alikes for the characters code page 1251 lacks.
const std::map<unsigned char, unsigned char> kSubstitutes = {
    {0xB0, '#'},  {0xB1, '#'}, {0xB2, '#'},  // shades
    {0xB3, '|'},  {0xBA, '|'},               // vertical lines
    {0xC4, '-'},  {0xCD, '='},               // horizontal lines
    {0xB4, '+'},  {0xB5, '+'}, {0xB6, '+'}, {0xB7, '+'}, {0xB8, '+'}, {0xB9, '+'}, {0xBB, '+'},
    {0xBC, '+'},  {0xBD, '+'}, {0xBE, '+'}, {0xBF, '+'}, {0xC0, '+'}, {0xC1, '+'}, {0xC2, '+'},
    {0xC3, '+'},  {0xC5, '+'}, {0xC6, '+'}, {0xC7, '+'}, {0xC8, '+'}, {0xC9, '+'}, {0xCA, '+'},
    {0xCB, '+'},  {0xCC, '+'}, {0xCE, '+'}, {0xCF, '+'}, {0xD0, '+'}, {0xD1, '+'}, {0xD2, '+'},
    {0xD3, '+'},  {0xD4, '+'}, {0xD5, '+'}, {0xD6, '+'}, {0xD7, '+'}, {0xD8, '+'}, {0xD9, '+'},
    {0xDA, '+'},                                                       // corners and junctions
    {0xDB, '#'},  {0xDC, '#'}, {0xDD, '#'}, {0xDE, '#'}, {0xDF, '#'},  // blocks
    {0xF9, 0xB7},  // bullet operator -> middle dot
    {0xFB, 'v'},   // square root
    {0xFE, '#'},   // black square
};

TEST(Cp866, AgreesWithIconvWhereBothCodePagesHaveTheCharacter) {
    iconv_t cd = iconv_open("CP1251", "CP866");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "glibc lacks CP866 or CP1251";
    int shared = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const std::optional<unsigned char> expected = IconvByte(cd, byte);
        if (expected) {
            ++shared;
            EXPECT_EQ(int{vedomix::Cp866ToCp1251(byte)}, int{*expected})
                << "byte 0x" << std::hex << b;
            EXPECT_EQ(kSubstitutes.count(byte), 0u) << "byte 0x" << std::hex << b;
        } else {
            EXPECT_EQ(kSubstitutes.count(byte), 1u)
                << "byte 0x" << std::hex << b << " has no listed substitute";
        }
    }
    iconv_close(cd);
    EXPECT_EQ(shared + static_cast<int>(kSubstitutes.size()), 256);
}

TEST(Cp866, CharactersThatCp1251LacksGetTheListedLookAlikes) {
    for (const auto& [from, to] : kSubstitutes) {
        EXPECT_EQ(int{vedomix::Cp866ToCp1251(from)}, int{to}) << "byte 0x" << std::hex << int{from};
    }
}

}  // namespace

// Code page 866 is an encoding like the others: read through the letters of
// 1251 as the DOS import reads it, and written back for what it shares with 1251.
TEST(Cp866, AnEncodingOfTextFiles) {
    using namespace vedomix;
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const TextFormat format{Encoding::Cp866, LineEnd::Lf};
    const std::u16string text = DecodeText(all, format, LineBreaks::Exact);
    EXPECT_EQ(text, DecodeCp866(all));
    std::string back;
    EXPECT_EQ(EncodeText(u"Щука и ёж №1\n", format, back), 0u);
    EXPECT_EQ(DecodeText(back, format, LineBreaks::Exact), u"Щука и ёж №1\n");
    EXPECT_EQ(back.substr(0, 4), "\x99\xe3\xaa\xa0");
    EXPECT_EQ(EncodeText(u"€ é", format, back), 2u);
    EXPECT_EQ(back, "? ?");
    EXPECT_FALSE(EncodeTextExactly(u"é", format, back));
}
