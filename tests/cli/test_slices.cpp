// One tester for the filter's pieces: each case (a text and a rule) goes
// through every path the filter has for it (the whole input at once, a file
// in slices with no workers and with 1, 2 and 8, slices small enough to cut it
// everywhere, and a stream of reads of every size) and each must give what
// the rule gives on the whole text as UTF-16, counts included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cli/block_translator.h"
#include "core/assignment_table.h"
#include "core/compose.h"
#include "core/rule.h"
#include "core/system.h"
#include "core/textfile.h"
#include "core/translit.h"
#include "core/translit_cut.h"
#include "core/translit_utf8.h"

using namespace vedomix;

namespace {

struct Result {
    std::string out;
    std::size_t invalid = 0;
    std::size_t left = 0;
    std::size_t substituted = 0;

    friend bool operator==(const Result&, const Result&) = default;
};

void PrintTo(const Result& r, std::ostream* os) {
    *os << testing::PrintToString(r.out) << " invalid " << r.invalid << " left " << r.left
        << " substituted " << r.substituted;
}

// A file of the test's own in TMPDIR (set by the test run), gone on return.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        const char* dir = std::getenv("TMPDIR");
        std::string name = std::string(dir != nullptr ? dir : "/tmp") + "/slices.XXXXXX";
        fd_ = ::mkstemp(name.data());
        ::unlink(name.c_str());
        EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    ~TempFile() { ::close(fd_); }
    int fd() const {
        ::lseek(fd_, 0, SEEK_SET);
        return fd_;
    }

private:
    int fd_ = -1;
};

Result ThroughFile(const SliceRule& rule, const std::string& in, std::size_t slice,
                   unsigned workers) {
    TempFile file(in);
    BlockTranslator blocks(rule, slice, workers);
    Result r;
    blocks.RunFile(
        file.fd(), [&](const unsigned char* p, std::size_t n) { r.out.append(p, p + n); },
        [](int error) { FAIL() << "read error " << error; });
    r.invalid = blocks.invalid();
    r.left = blocks.leftOver();
    r.substituted = blocks.substituted();
    return r;
}

// Reads of random sizes up to `most` bytes.
Result ThroughStream(const SliceRule& rule, const std::string& in, std::size_t most,
                     unsigned seed) {
    std::mt19937 random(seed);
    std::size_t at = 0;
    BlockTranslator blocks(rule, most, 2);
    Result r;
    blocks.RunStream(
        [&](unsigned char* buffer, std::size_t size) {
            const std::size_t n = std::min({size, in.size() - at, 1 + random() % most});
            std::copy(in.begin() + at, in.begin() + at + n, buffer);
            at += n;
            return n;
        },
        [&](const unsigned char* p, std::size_t n) { r.out.append(p, p + n); });
    r.invalid = blocks.invalid();
    r.left = blocks.leftOver();
    r.substituted = blocks.substituted();
    return r;
}

// Every path for one rule and input.
void EveryPath(const SliceRule& rule, const std::string& in, const Result& expected, bool stream) {
    EXPECT_EQ(ThroughFile(rule, in, in.size() + 1, 1), expected) << "whole";
    for (const unsigned workers : {0u, 1u, 2u, 8u}) {
        for (const std::size_t slice : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                        std::size_t{7}, std::size_t{64}, std::size_t{4096}}) {
            EXPECT_EQ(ThroughFile(rule, in, slice, workers), expected)
                << "file, slices of " << slice << ", " << workers << " workers";
        }
    }
    if (stream) {
        for (const std::size_t most : {std::size_t{1}, std::size_t{5}, std::size_t{300}}) {
            EXPECT_EQ(ThroughStream(rule, in, most, static_cast<unsigned>(most)), expected)
                << "stream, reads up to " << most;
        }
    }
}

std::vector<std::string> Cases() {
    std::vector<std::string> cases = {
        "",
        "Щука, Объём, ЖЁЛТЫЙ ёж.\n",
        "ЩУКА\xC2\xA0ЦИРК\xC2\xA0Щука\xC2\xA0ёж\xC2\xA0ЩУКАЩУКАщ",
        "Ростов-Егорьевск Юлия Щеглова — з'їв ґудзик, Отсюда\r\n",
        "a\xE0\x80\x80"
        "b \xC0\xAF \xED\xA0\x80 \xF0\x9F\x98 \xF4\x90\x80\x80 Щ\x80ука\xFF \xE1\x80",
        "é ü 漢字 \U0001F600 Ђ № «Жук» ЁЛКА Ия Ъ",
        // Letters and their combining marks, deep in a long run of letters
        // where the vector loops go, and at the very start.
        "\xCC\x88\xD0\x95\xCC\x88ж " + std::string(50, 'x') +
            "ЩукаЩукаЩукаЩукаЩукаЩука"
            "ЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕЕ\xCC\x88 и\xCC\x86 а\xCC\x88 й\xCC\x86",
    };
    // Words of every kind joined every way, long enough for many slices.
    const std::string words[] = {
        "ЩУКА", "Щука", "съел", "ЕЛЬ",  "ый", "Ия", "ЦИРК", "\xF0\x9F\x98\x80",
        "z",    "\xD0", "\x80", "Ёлка", "тс", "ЬЪ"};
    const std::string joints[] = {" ", "\xC2\xA0", ", ", "-", "'", "\n", ""};
    std::mt19937 random(5);
    for (int k = 0; k < 2; ++k) {
        std::string text;
        for (int w = 0; w < 300; ++w) {
            text += words[random() % std::size(words)] + joints[random() % std::size(joints)];
        }
        cases.push_back(text);
    }
    return cases;
}

}  // namespace

TEST(FilterSlices, TableOnCodePage1251) {
    for (const AssignmentTable* table : {&DefaultTable, &LookalikeTable}) {
        const ByteTransliterator rule(*table);
        CoreSliceRule<ByteTransliterator> slices(rule);
        for (const std::string& text : Cases()) {
            SCOPED_TRACE(testing::PrintToString(text));
            const std::u16string u = DecodeUtf8(text);
            std::string in;
            EncodeCp1251(u, in);
            const std::u16string back = DecodeCp1251(in);
            Result expected;
            EncodeCp1251(UnicodeTransliterator(*table).Translate(back), expected.out);
            expected.left = CountUncovered(back);
            EveryPath(slices, in, expected, true);
        }
    }
}

TEST(FilterSlices, TableOnUtf8) {
    const Utf8Transliterator rule(DefaultTable);
    CoreSliceRule<Utf8Transliterator> slices(rule);
    for (const std::string& text : Cases()) {
        SCOPED_TRACE(testing::PrintToString(text));
        Result expected;
        const std::u16string u = DecodeUtf8(text, expected.invalid);
        expected.out = EncodeUtf8(UnicodeTransliterator(DefaultTable).Translate(u));
        // A letter and its combining mark are the one letter they make.
        expected.left = CountUncovered(ComposeCyrillic(u));
        EveryPath(slices, text, expected, true);
    }
}

TEST(FilterSlices, EverySystemOnUtf8) {
    const std::vector<std::string> cases = Cases();
    for (const SystemData& system : Systems()) {
        SCOPED_TRACE(std::string(system.name));
        const Transliterator rule(system);
        SystemSliceRule slices(rule);
        for (const std::string& text : cases) {
            SCOPED_TRACE(testing::PrintToString(text));
            Result expected;
            const std::u16string u = DecodeUtf8(text, expected.invalid);
            expected.out = EncodeUtf8(rule.Translate(u, &expected.left));
            EveryPath(slices, text, expected, true);
        }
    }
}

namespace {

// The input of a case in an encoding, and what reading it back gives.
std::string Encoded(const std::string& utf8, Encoding encoding) {
    if (encoding == Encoding::Utf8) {
        return utf8;
    }
    std::string bytes;
    EncodeText(DecodeUtf8(utf8), {Encoding::Cp1251, LineEnd::Lf}, bytes);
    if (encoding == Encoding::Cp866) {
        // The same letters, as 866 spells them.
        const std::u16string text = DecodeCp1251(bytes);
        EncodeText(text, {Encoding::Cp866, LineEnd::Lf}, bytes);
    }
    return bytes;
}

struct Counted {
    std::string out;
    Counts counts;
    friend bool operator==(const Counted&, const Counted&) = default;
};

void PrintTo(const Counted& r, std::ostream* os) {
    *os << testing::PrintToString(r.out) << " left " << r.counts.leftOver << " malformed "
        << r.counts.malformed << " substituted " << r.counts.substituted;
}

// The rule on the whole text as UTF-16, between the two encodings.
Counted Reference(const TranslitRule& rule, ByteSides sides, const std::string& in) {
    Counted r;
    const std::u16string text = sides.from == Encoding::Utf8
                                    ? DecodeUtf8(in, r.counts.malformed)
                                    : DecodeText(in, {sides.from, LineEnd::Lf}, LineBreaks::Exact);
    const std::u16string translated =
        sides.reverse ? Transliterator(*rule.system).Reverse(text, &r.counts.leftOver)
                      : Translation(rule).Translate(text, r.counts);
    r.counts.substituted = EncodeText(translated, {sides.to, LineEnd::Lf}, r.out);
    return r;
}

// The filter's ways through a Translation made for the sides: a file in
// slices of every size on one thread and on eight, and a stream of reads of
// every size.
void EveryFilterPath(const TranslitRule& rule, ByteSides sides, const std::string& in,
                     std::initializer_list<std::size_t> sizes = {3, 64, 100000}) {
    const Counted expected = Reference(rule, sides, in);
    const Translation translation(rule, sides);
    const SliceRule& slices = translation.AnySlices();
    for (const bool file : {true, false}) {
        for (const std::size_t slice : sizes) {
            for (const unsigned threads : {0u, 8u}) {
                const Result r = file ? ThroughFile(slices, in, slice, threads)
                                      : ThroughStream(slices, in, slice, threads);
                const Counted got{r.out, {r.left, r.invalid, r.substituted}};
                EXPECT_EQ(got, expected) << (file ? "file" : "stream") << ", slices of " << slice
                                         << (file ? ", workers " : ", seed ") << threads;
            }
        }
    }
}

}  // namespace

namespace {

// Every rule the filter can be given: the default table, the look-alike
// one, the default with whole-word capitals, a table file's own, and every
// system.
std::vector<TranslitRule> EveryRule() {
    std::vector<TranslitRule> rules(4);
    CopyTable(rules[1].table, LookalikeTable);
    rules[2].wholeWordCapitals = true;
    // A table file may write a letter that no table has (Ї for Ё here):
    // then the letters left over are counted in the input, where a letter
    // and its combining mark are still two characters.
    CopyTable(rules[3].table, DefaultTable);
    rules[3].table[LetterIndex(0xA8)] = MakeReplacement("\xAF");
    for (const SystemData& system : Systems()) {
        TranslitRule rule;
        rule.system = &system;
        rules.push_back(rule);
    }
    return rules;
}

// The test's name for the rule: the system's name, or the table's.
std::string RuleName(const testing::TestParamInfo<std::size_t>& info) {
    static const char* const tables[] = {"table", "lookalike", "capitals", "own_letter"};
    if (info.param < std::size(tables)) {
        return tables[info.param];
    }
    std::string name(EveryRule().at(info.param).system->name);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

}  // namespace

// Each rule, every encoding on each side: a test for each rule, so that
// ctest runs them side by side.
class EveryRuleEveryPath : public testing::TestWithParam<std::size_t> {};

TEST_P(EveryRuleEveryPath, EveryEncoding) {
    const std::vector<TranslitRule> rules = EveryRule();
    const TranslitRule& rule = rules.at(GetParam());
    const std::vector<std::string> cases = Cases();
    SCOPED_TRACE(rule.system != nullptr ? std::string(rule.system->name) : "table");
    for (const bool reverse : {false, true}) {
        if (reverse && ReverseOf(rule) == ReverseKind::None) {
            continue;
        }
        for (const Encoding from : {Encoding::Utf8, Encoding::Cp1251, Encoding::Cp866}) {
            for (const Encoding to : {Encoding::Utf8, Encoding::Cp1251}) {
                SCOPED_TRACE(testing::Message() << "from " << int(from) << " to " << int(to)
                                                << (reverse ? " back" : ""));
                for (const std::string& text : cases) {
                    SCOPED_TRACE(testing::PrintToString(text));
                    EveryFilterPath(rule, {from, to, reverse}, Encoded(text, from));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FilterSlices, EveryRuleEveryPath,
                         testing::Range<std::size_t>(0, EveryRule().size()), RuleName);

// A word of thousands of letters across the ends of slices and reads goes
// whole into one piece, so what reads the whole word (its capitals, an
// exact system's marks, the start and end of a word) comes out as from the
// whole text: all its letters are capitals but the last, and a part of it
// alone would read as a word in capitals.
TEST(FilterSlices, LongWordAcrossSlices) {
    std::string word;
    for (int k = 0; k < 1500; ++k) {
        word += "ЩЕ";
    }
    word += "ще";
    // ASCII before it, as long in every encoding: the word lies across byte
    // 100000, and every end of a slice in it falls before an "Е" in UTF-8
    // (a word that began there would read "YE").
    std::string text;
    while (text.size() < 99000) {
        text += "ab, ";
    }
    text += "x " + word + " Ель ый\n";
    TranslitRule caps;
    CopyTable(caps.table, DefaultTable);
    caps.wholeWordCapitals = true;
    TranslitRule endings;  // word starts and endings
    endings.system = FindSystem("wikipedia");
    TranslitRule exact;
    exact.system = FindSystem("gost-779-alt");
    ASSERT_NE(endings.system, nullptr);
    ASSERT_NE(exact.system, nullptr);
    const struct {
        const TranslitRule& rule;
        ByteSides sides;
    } cases[] = {
        {caps, {Encoding::Utf8, Encoding::Utf8, false}},
        {caps, {Encoding::Cp1251, Encoding::Cp1251, false}},
        {endings, {Encoding::Utf8, Encoding::Utf8, false}},
        {endings, {Encoding::Cp1251, Encoding::Utf8, false}},
        {exact, {Encoding::Utf8, Encoding::Cp1251, false}},
        {exact, {Encoding::Utf8, Encoding::Utf8, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.rule.system != nullptr ? c.rule.system->name : "capitals") << " from "
                     << int(c.sides.from) << " to " << int(c.sides.to)
                     << (c.sides.reverse ? " back" : ""));
        // The way back reads the exact system's Latin of the text.
        const std::string in =
            c.sides.reverse ? Reference(c.rule, {Encoding::Utf8, Encoding::Utf8, false}, text).out
                            : Encoded(text, c.sides.from);
        EveryFilterPath(c.rule, c.sides, in, {64, 4096, 100000});
    }
}
