// Code points of one size to and from UTF-8, against the one-code-point
// encoder every other path uses, on random texts of every shape the vector
// paths take or leave (ASCII runs, two-byte letters, wider characters, past
// U+FFFF), cut anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/textfile.h"
#include "core/ucs.h"

using namespace vedomix;

namespace {

// Random code points that `unit` bytes hold (no surrogates), in runs of one
// shape or mixed, so blocks of eight and sixteen both stay in a shape and
// break off it.
std::vector<char32_t> RandomText(std::mt19937& random, unsigned unit, std::size_t n) {
    const char32_t top = unit == 1 ? 0xFF : unit == 2 ? 0xFFFF : 0x10FFFF;
    std::vector<char32_t> text;
    while (text.size() < n) {
        const std::size_t run = random() % 20 + 1;
        const unsigned shape = random() % 5;
        for (std::size_t k = 0; k < run && text.size() < n; ++k) {
            char32_t c = 0;
            switch (random() % 4 == 0 ? random() % 5 : shape) {
                case 0:
                    c = random() % 0x80;
                    break;
                case 1:
                    c = 0x400 + random() % 0x80;
                    break;
                case 2:
                    c = 0x80 + random() % 0x780;
                    break;
                case 3:
                    c = 0x800 + random() % 0xF800;
                    break;
                default:
                    c = 0x10000 + random() % 0x100000;
                    break;
            }
            if (c > top) {
                c %= top + 1;
            }
            if (c >= 0xD800 && c < 0xE000) {
                c = 0x44F;
            }
            text.push_back(c);
        }
    }
    return text;
}

std::vector<unsigned char> Units(const std::vector<char32_t>& text, unsigned unit) {
    std::vector<unsigned char> bytes(text.size() * unit + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (unit == 1) {
            bytes[i] = static_cast<unsigned char>(text[i]);
        } else if (unit == 2) {
            const auto c = static_cast<std::uint16_t>(text[i]);
            std::memcpy(bytes.data() + i * 2, &c, 2);
        } else {
            const auto c = static_cast<std::uint32_t>(text[i]);
            std::memcpy(bytes.data() + i * 4, &c, 4);
        }
    }
    return bytes;
}

std::string Utf8(const std::vector<char32_t>& text, std::size_t from, std::size_t to) {
    std::string out;
    unsigned char sequence[4];
    for (std::size_t i = from; i < to; ++i) {
        out.append(reinterpret_cast<const char*>(sequence), EncodeUtf8Sequence(text[i], sequence));
    }
    return out;
}

std::string Encoded(const std::vector<unsigned char>& units, unsigned unit, std::size_t from,
                    std::size_t to, bool& whole) {
    std::string out((to - from) * MaxUtf8PerUnit(unit), '\x55');
    whole = true;
    out.resize(EncodeUcsUtf8(units.data(), unit, from, to,
                             reinterpret_cast<unsigned char*>(out.data()), whole));
    return out;
}

std::vector<char32_t> Decoded(const std::string& utf8, unsigned unit, UcsSize& size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    size = MeasureUtf8AsUcs(bytes, utf8.size());
    std::vector<unsigned char> out(size.length * unit + 1, 0x55);
    DecodeUtf8Ucs(bytes, utf8.size(), unit, out.data());
    std::vector<char32_t> text(size.length);
    for (std::size_t i = 0; i < size.length; ++i) {
        std::uint32_t c = 0;
        std::memcpy(&c, out.data() + i * unit, unit);
        text[i] = c;
    }
    EXPECT_EQ(out[size.length * unit], 0x55) << "written past the length measured";
    return text;
}

char32_t BoundOf(const std::vector<char32_t>& text) {
    char32_t top = 0;
    for (const char32_t c : text) {
        top = std::max(top, c);
    }
    return top < 0x80 ? 0x7F : top < 0x100 ? 0xFF : top < 0x10000 ? 0xFFFF : 0x10FFFF;
}

}  // namespace

TEST(Ucs, EncodesAndDecodesEverySizeAsTheOneCodePointEncoder) {
    std::mt19937 random(20261225);
    for (const unsigned unit : {1u, 2u, 4u}) {
        for (int round = 0; round < 400; ++round) {
            const std::vector<char32_t> text = RandomText(random, unit, random() % 90);
            const std::vector<unsigned char> units = Units(text, unit);
            const std::size_t from = text.empty() ? 0 : random() % (text.size() / 3 + 1);
            const std::size_t to = text.size() - (text.empty() ? 0 : random() % 3 % text.size());
            bool whole = false;
            const std::string utf8 = Encoded(units, unit, from, std::max(from, to), whole);
            ASSERT_TRUE(whole);
            ASSERT_EQ(utf8, Utf8(text, from, std::max(from, to))) << "unit " << unit;
            UcsSize size;
            const std::vector<char32_t> back = Decoded(Utf8(text, 0, text.size()), unit, size);
            ASSERT_EQ(back, text) << "unit " << unit;
            EXPECT_EQ(size.maxChar, BoundOf(text));
        }
    }
}

TEST(Ucs, RefusesWhatUtf8CannotHoldWhereverItIs) {
    for (const unsigned unit : {2u, 4u}) {
        for (const char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
            if (unit == 2 && bad > 0xFFFF) {
                continue;
            }
            for (std::size_t at = 0; at < 40; ++at) {
                std::vector<char32_t> text(40, at % 2 ? U'ж' : U' ');
                text[at] = bad;
                bool whole = true;
                Encoded(Units(text, unit), unit, 0, text.size(), whole);
                EXPECT_FALSE(whole) << "unit " << unit << " at " << at;
                Encoded(Units(text, unit), unit, at + 1, text.size(), whole);
                EXPECT_TRUE(whole) << "a range without it, unit " << unit << " at " << at;
            }
        }
    }
}

TEST(Ucs, MalformedUtf8DecodesAsTheOtherReadersDo) {
    // One U+FFFD per maximal subpart, as DecodeUtf8Sequence reads them.
    const std::string bad = "ab\xFF\xC3 \xE2\x82 \xF0\x9F\x98\x80";
    UcsSize size;
    const std::vector<char32_t> text = Decoded(bad, 4, size);
    EXPECT_EQ(text,
              (std::vector<char32_t>{U'a', U'b', 0xFFFD, 0xFFFD, U' ', 0xFFFD, U' ', 0x1F600}));
    EXPECT_EQ(size.maxChar, 0x10FFFFu);
    Decoded("\xC3", 2, size);
    EXPECT_EQ(size.length, 1u);
    EXPECT_EQ(size.maxChar, 0xFFFFu);
}

// A lone surrogate crosses UTF-8 as U+FFFD and comes back in its place, a
// real U+FFFD beside it staying one; the UTF-8 is EncodeUtf8's either way.
TEST(Ucs, LoneSurrogatesComeBackWhereTheyWere) {
    const std::u16string texts[] = {
        u"\xD800",
        u"\xFFFD\xDC00 \xFFFD",
        u"ж\xDBFF\xDBFF\xD83D\xDE00\xDFFF",
        u"\xDE00\xD83D",
        u"\xFFFD only",
        u"none",
        u"",
    };
    for (const std::u16string& text : texts) {
        LoneSurrogates lone;
        const std::string utf8 = lone.Encode(text);
        EXPECT_EQ(utf8, EncodeUtf8(text));
        std::u16string back = DecodeUtf8(utf8);
        lone.Restore(back);
        EXPECT_EQ(back, text) << utf8;
    }
    // In what a rule made of the text, each U+FFFD in turn.
    LoneSurrogates lone;
    lone.Encode(u"a\xD800 b\xFFFD\xDC00");
    std::u16string made = u"жж\xFFFD б \xFFFD\xFFFD";
    lone.Restore(made);
    EXPECT_EQ(made, u"жж\xD800 б \xFFFD\xDC00");
    // One U+FFFD fewer or more than the text had: the places are lost.
    for (std::u16string wrong : {std::u16string(u"a\xFFFD b\xFFFD"),
                                 std::u16string(u"\xFFFD\xFFFD\xFFFD\xFFFD"), std::u16string()}) {
        EXPECT_THROW(lone.Restore(wrong), std::logic_error);
    }
}
