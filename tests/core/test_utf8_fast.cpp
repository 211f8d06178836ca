// The vector paths of the UTF-8 rule against the plain loop: byte for byte,
// with the same counts, on every level the processor has.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/assignment_table.h"
#include "core/translit.h"
#include "core/translit_utf8.h"
#include "core/utf8_fast.h"

using namespace vedomix;

namespace {

struct Outcome {
    std::string text;
    std::size_t consumed;
    std::size_t invalid;
    bool operator==(const Outcome&) const = default;
};

Outcome Translated(const Utf8Transliterator& rule, const std::string& in, std::size_t n,
                   bool final) {
    std::string out(Utf8Transliterator::MaxOutputSize(n), '\x55');
    const auto r = rule.Translate(reinterpret_cast<const unsigned char*>(in.data()), n,
                                  reinterpret_cast<unsigned char*>(out.data()), final);
    out.resize(r.produced);
    return {out, r.consumed, r.invalid};
}

class Utf8FastLevels : public ::testing::TestWithParam<Utf8FastLevel> {
protected:
    void TearDown() override { SetUtf8FastLevel(Utf8FastLevel::Best); }

    // Every prefix of `in` cut mid-stream and the whole of it at the end, at
    // the level under test and with the plain loop.
    static void ExpectSame(const AssignmentTable& table, const std::string& in,
                           bool everyCut = true) {
        const Utf8Transliterator rule(table);
        const auto check = [&](std::size_t n, bool final) {
            SetUtf8FastLevel(Utf8FastLevel::Off);
            const Outcome plain = Translated(rule, in, n, final);
            SetUtf8FastLevel(GetParam());
            const Outcome fast = Translated(rule, in, n, final);
            ASSERT_EQ(fast, plain)
                << "length " << n << " of " << in.size() << (final ? ", final" : ", cut");
        };
        check(in.size(), true);
        if (everyCut) {
            for (std::size_t n = 0; n < in.size(); ++n) {
                check(n, false);
            }
        }
    }
};

std::string Cyrillic(unsigned code) {
    return {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}

// Pieces of the shapes the paths must tell apart, chosen at random.
std::string RandomText(std::mt19937& random, std::size_t pieces) {
    static const std::vector<std::string> odd = {
        "\xC2\xAB",     "\xC2\xBB",
        "\xE2\x80\x94", "\xF0\x9F\x98\x80",
        "\xCC\x86",     "\xCC\x88",
        "\xD0",         "\xD1",
        "\x80",         "\xBF",
        "\xC0\x80",     "\xE0\x80",
        "\xFF",         "\xD0\x41",
        "\xD1\xC0",     "\xED\xA0\x80",
        "\r\n",         std::string(1, '\0'),
    };
    std::uniform_int_distribution<int> kind(0, 99);
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        const int k = kind(random);
        if (k < 45) {
            text += Cyrillic(0x410 + random() % 64);  // А..я
        } else if (k < 50) {
            text += Cyrillic(0x400 + random() % 128);  // Ѐ..ѿ, Ё and ё among them
        } else if (k < 85) {
            text += static_cast<char>(0x20 + random() % 95);
        } else if (k < 92) {
            text += std::string(random() % 80, "ab \n"[random() % 4]);  // a long ASCII run
        } else {
            text += odd[random() % odd.size()];
        }
    }
    return text;
}

AssignmentTable Edited() {
    AssignmentTable table = DefaultTable;
    table[LetterIndex(0xC0)] = MakeReplacement("");     // А: nothing
    table[LetterIndex(0xE6)] = MakeReplacement("zzz");  // ж: three bytes
    return table;
}

}  // namespace

TEST_P(Utf8FastLevels, RandomTextAndEveryCut) {
    std::mt19937 random(24);
    for (const AssignmentTable& table : {DefaultTable, LookalikeTable, Edited()}) {
        for (int round = 0; round < 12; ++round) {
            ExpectSame(table, RandomText(random, 40 + 20 * round));
        }
        for (int round = 0; round < 6; ++round) {
            ExpectSame(table, RandomText(random, 20000), false);
        }
    }
}

TEST_P(Utf8FastLevels, EveryTwoByteSequenceAtEveryBlockPosition) {
    // Each pair of bytes in a run of letters, at every offset across the
    // widest block and into the next.
    std::string letters;
    for (int i = 0; i < 70; ++i) {
        letters += Cyrillic(0x430 + i % 32);
    }
    const Utf8Transliterator rule(DefaultTable);
    std::string plainOut;
    std::string fastOut;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            const std::size_t offset = (a * 7 + b * 3) % 131;
            std::string text = letters.substr(0, offset & ~std::size_t{1});
            if (offset & 1) {
                text += 'x';
            }
            text += static_cast<char>(a);
            text += static_cast<char>(b);
            text += letters;
            SetUtf8FastLevel(Utf8FastLevel::Off);
            const Outcome plain = Translated(rule, text, text.size(), true);
            SetUtf8FastLevel(GetParam());
            const Outcome fast = Translated(rule, text, text.size(), true);
            ASSERT_EQ(fast, plain) << std::hex << a << ' ' << b << " at " << std::dec << offset;
        }
    }
}

TEST_P(Utf8FastLevels, CombiningMarksAfterLetters) {
    // Е + U+0308 and И + U+0306 compose; other marks and bases stay apart.
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "Весна ";
        text += "\xD0\x95\xCC\x88";  // Е + diaeresis
        text += "\xD0\xB8\xCC\x86";  // и + breve
        text += "\xD0\xB0\xCC\x88";  // а + diaeresis: no such letter
        text += "ёлка \xCC\x86";     // a mark after a space
    }
    ExpectSame(DefaultTable, text);
}

TEST_P(Utf8FastLevels, LongTranslationsLeaveThePathOff) {
    // Letters written as Cyrillic again take six bytes: too long for the
    // vector tables, so the plain loop does it all.
    AssignmentTable table = DefaultTable;
    table[LetterIndex(0xE0)] = MakeReplacement("\xC0\xC1\xC2");  // а -> АБВ
    std::mt19937 random(7);
    ExpectSame(table, RandomText(random, 300));
}

TEST_P(Utf8FastLevels, AsciiOnlyAndLettersOnly) {
    std::string ascii;
    std::string letters;
    for (int i = 0; i < 1000; ++i) {
        ascii += static_cast<char>(0x20 + i % 95);
        letters += Cyrillic(0x400 + i % 128);
    }
    // Prose of the shape alone, long enough to fill the squeezed buffer
    // many times over.
    std::mt19937 random(3);
    std::string words;
    while (words.size() < 100000) {
        words += random() % 9 == 0 ? ", " : " ";
        for (unsigned n = 1 + random() % 9; n > 0; --n) {
            words += Cyrillic(0x401 + random() % 0x50);
        }
    }
    ExpectSame(DefaultTable, words, false);
    ExpectSame(DefaultTable, ascii, false);
    ExpectSame(DefaultTable, letters, false);
    ExpectSame(DefaultTable, ascii + letters + ascii + letters + "\xD0", false);
}

std::string LevelName(const ::testing::TestParamInfo<Utf8FastLevel>& info) {
    static const char* const names[] = {"Off", "Ssse3", "Avx2", "Avx512", "Best"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Levels, Utf8FastLevels,
                         ::testing::Values(Utf8FastLevel::Ssse3, Utf8FastLevel::Avx2,
                                           Utf8FastLevel::Avx512, Utf8FastLevel::Best),
                         LevelName);

TEST(ByteFastPath, AgreesWithThePlainLoop) {
    // Every byte value, at random and at every length around the block size.
    std::mt19937 random(1251);
    std::string bytes(5000, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random() % 4 == 0 ? 'a' + random() % 26 : random() % 256);
    }
    for (const AssignmentTable& table : {DefaultTable, LookalikeTable, Edited()}) {
        const ByteTransliterator rule(table);
        for (std::size_t n : {0, 1, 63, 64, 65, 127, 128, 200, 4999, 5000}) {
            const std::string_view in(bytes.data() + bytes.size() - n, n);
            SetUtf8FastLevel(Utf8FastLevel::Off);
            const std::string plain = rule.Translate(in);
            SetUtf8FastLevel(Utf8FastLevel::Best);
            EXPECT_EQ(rule.Translate(in), plain) << n;
        }
    }
}
