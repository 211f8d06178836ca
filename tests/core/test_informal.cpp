// The informal reader: the data built from a hunspell dictionary (a small
// fixture here, and the shipped file against the dictionary package), the
// spellings of each letter, what stays in Latin letters, case, spacing, and
// the habits a text teaches the reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/informal.h"

namespace vedomix::informal {
namespace {

const Dictionary& Fixture() {
    static const std::unique_ptr<Dictionary> dictionary = [] {
        std::string why;
        auto d = Dictionary::Open(VEDOMIX_INFORMAL_FIXTURE, &why);
        if (!d) {
            ADD_FAILURE() << "fixture data: " << why;
            std::abort();
        }
        return d;
    }();
    return *dictionary;
}

std::string Read(std::string_view text) {
    Reader reader(Fixture());
    return reader.Read(text);
}

bool Has(const Dictionary& d, std::string_view word) { return d.Score(WordKey(word)) >= 0; }

TEST(InformalData, FixtureHoldsEveryAffixFormAndNoOther) {
    const Dictionary& d = Fixture();
    // Suffixes with strip and condition, prefixes crossed with suffixes, a
    // class of letters and one that excludes some, a flag carried on.
    for (const char* form :
         {"курить", "курит", "курил", "курю",     "покурить", "покурит", "покурил",
          "люблю",  "рука",  "руку",  "руки",     "школу",    "школы",   "улица",
          "минка",  "минку", "минки", "уживатся", "москву",   "москвы"}) {
        EXPECT_TRUE(Has(d, form)) << form;
    }
    for (const char* form : {"рукы", "школи", "улицу", "улицы", "полюблю", "минкау", "поминка"}) {
        EXPECT_FALSE(Has(d, form)) << form;
    }
    EXPECT_TRUE(d.HasPrefix(WordKey("поку")));
    EXPECT_FALSE(d.HasPrefix(WordKey("поку") + WordKey("щ")));
    EXPECT_TRUE(d.IsEnglish("hello"));
    EXPECT_FALSE(d.IsEnglish("privet"));
    // Counted in the corpus: the more used form scores higher.
    EXPECT_GT(d.Score(WordKey("курить")), d.Score(WordKey("курит")));
}

TEST(InformalData, ShippedHoldsTheDictionaryPackagesForms) {
    std::string why;
    const auto d = Dictionary::Open(VEDOMIX_INFORMAL_SHIPPED, &why);
    ASSERT_TRUE(d) << why;
    // Forms only the affix rules make (the distribution's unmunch misses them).
    for (const char* form : {"уживается", "уживаются", "уживался", "приветствовали", "москвой",
                             "хорошо", "щука", "объяснение"}) {
        EXPECT_TRUE(Has(*d, form)) << form;
    }
    // Every word of the package, a sample through the whole list.
    std::ifstream dic(VEDOMIX_HUNSPELL_RU_DIC);
    ASSERT_TRUE(dic) << VEDOMIX_HUNSPELL_RU_DIC;
    std::string line;
    std::getline(dic, line);
    int checked = 0;
    for (int n = 0; std::getline(dic, line); ++n) {
        if (n % 101 != 0) {
            continue;
        }
        const std::string word = line.substr(0, line.find_first_of("/ \t"));
        const std::string key = WordKey(word);
        if (!key.empty()) {
            EXPECT_GE(d->Score(key), 0) << word;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST(InformalData, RefusesWhatIsNotItsFile) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/informal-" +
                             std::to_string(getpid()) + ".dat";
    std::ifstream in(VEDOMIX_INFORMAL_FIXTURE, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string good = whole.str();
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string farOffset = good;
    farOffset[47] = '\x7f';  // the Russian trie's size, far past the end
    const Case cases[] = {
        {"empty", ""},
        {"cut inside the header", good.substr(0, 20)},
        {"cut inside the trie", good.substr(0, good.size() / 2)},
        {"another file", badMagic},
        {"a part past the end", farOffset},
    };
    for (const Case& c : cases) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        std::string why;
        EXPECT_EQ(Dictionary::Open(path, &why), nullptr) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    std::remove(path.c_str());
    std::string why;
    EXPECT_EQ(Dictionary::Open(path, &why), nullptr);
    EXPECT_EQ(Dictionary::Open(std::string(tmp != nullptr ? tmp : "/tmp"), &why), nullptr);
}

// Every common way of typing each letter reads back.
TEST(InformalReader, EverySpellingOfEachLetter) {
    const struct {
        const char* russian;
        std::vector<const char*> typed;
    } cases[] = {
        {"я", {"ya", "ja", "ia"}},
        {"тебя", {"tebya", "tebja", "tebia", "teb'a"}},
        {"люблю", {"lyublyu", "ljublju", "liubliu", "lublu"}},
        {"ёж", {"yozh", "jozh", "ezh", "iozh"}},
        {"есть", {"est'", "yest'", "jest'", "est"}},
        {"это", {"eto", "aeto"}},
        {"жизнь", {"zhizn'", "jizn'", "zizn'", "zhizn"}},
        {"хорошо", {"khorosho", "horosho", "xorosho", "xorowo"}},
        {"цена", {"tsena", "cena", "tzena"}},
        {"что", {"chto", "4to", "tchto"}},
        {"шапка", {"shapka", "wapka"}},
        {"щука", {"shchuka", "schuka", "shuka", "wuka", "shhuka"}},
        {"мы", {"my", "mi", "myi"}},
        {"мой", {"moy", "moj", "moi"}},
        {"день", {"den'", "den`", "denj", "den"}},
        {"объект", {"ob'ekt", "ob`ekt", "obekt", "ob''ekt", "objekt"}},
        {"ещё", {"eshchyo", "eshche", "eschjo", "ewe"}},
        {"такси", {"taksi", "taxi"}},
    };
    for (const auto& c : cases) {
        for (const char* typed : c.typed) {
            EXPECT_EQ(Read(typed), c.russian) << typed;
        }
    }
}

TEST(InformalReader, KeepsCase) {
    EXPECT_EQ(Read("Privet"), "Привет");
    EXPECT_EQ(Read("PRIVET"), "ПРИВЕТ");
    EXPECT_EQ(Read("Moskvu"), "Москву");
    EXPECT_EQ(Read("moskvu"), "москву");
    // Not in the fixture's words: read letter by letter, case kept.
    EXPECT_EQ(Read("SHCHAS"), "ЩАС");
    EXPECT_EQ(Read("Shchas"), "Щас");
}

TEST(InformalReader, KeepsPunctuationAndSpacing) {
    EXPECT_EQ(Read("  Privet,\tkak dela?!\n\n(chto) \xC2\xAB"
                   "ty\xC2\xBB...\r\n"),
              "  Привет,\tкак дела?!\n\n(что) «ты»...\r\n");
    EXPECT_EQ(Read("kak\xC2\xA0"
                   "dela"),
              "как\xC2\xA0"
              "дела");
    EXPECT_EQ(Read("'privet'"), "'привет'");
    EXPECT_EQ(Read(""), "");
    // Bytes of other scripts, and invalid ones, pass through untouched.
    EXPECT_EQ(Read("\xFF privet \xE2\x82\xAC"), "\xFF привет \xE2\x82\xAC");
}

TEST(InformalReader, KeepsWhatIsTypedInLatinOnPurpose) {
    for (const char* kept : {"https://example.org/a?b=1",
                             "www.example.org",
                             "ivan@example.com",
                             "@ivan",
                             "#moskva",
                             "/usr/bin/env",
                             "~/docs",
                             "src/main.cpp",
                             "README.md",
                             "iPhone",
                             "MacBook",
                             "OK",
                             "PDF",
                             "DOCX",
                             "README",
                             "sudo",
                             "2024",
                             "3.14",
                             "mp3",
                             "Wi-Fi",
                             "don't"}) {
        const std::string line = std::string("privet ") + kept + " kak dela";
        EXPECT_EQ(Read(line), std::string("привет ") + kept + " как дела") << kept;
    }
    // An English sentence stays English, a word both languages have included;
    // among Russian words the same word is Russian.
    EXPECT_EQ(Read("hello, I love you most"), "hello, I love you most");
    EXPECT_EQ(Read("privet, net"), "привет, нет");
    EXPECT_EQ(Read("on skazal: \"I love you\""), "он сказал: \"I love you\"");
    // Glued to Cyrillic letters: no word of its own.
    EXPECT_EQ(Read("приvet"), "приvet");
}

TEST(InformalReader, LearnsTheTextsHabits) {
    // Alone, the more used form wins; a text that types every soft sign as
    // an apostrophe means the other one.
    EXPECT_EQ(Read("kurit"), "курить");
    EXPECT_EQ(Read("zhizn' den' est' kurit' zhizn' den' est' kurit' on kurit"),
              "жизнь день есть курить жизнь день есть курить он курит");
    // What was learnt carries over to the next block, and Reset forgets it.
    Reader reader(Fixture());
    reader.Read("zhizn' den' est' kurit' zhizn' den' est' kurit' den' zhizn'");
    EXPECT_EQ(reader.Read("kurit"), "курит");
    reader.Reset();
    EXPECT_EQ(reader.Read("kurit"), "курить");
}

TEST(InformalReader, OffersTheOtherReadings) {
    Reader reader(Fixture());
    const auto readings = reader.Readings("Kurit");
    ASSERT_GE(readings.size(), 2u);
    EXPECT_EQ(readings[0].text, "Курить");
    EXPECT_EQ(readings[1].text, "Курит");
    EXPECT_GT(readings[0].score, readings[1].score);
    EXPECT_TRUE(reader.Readings("iPhone").empty());
}

TEST(InformalReader, ListsTheCloseCalls) {
    // The list changes nothing of the reading; each close call names its
    // place in the result, the reading given first and the word as typed last.
    const std::string text = "On kurit. Privet, Kurit!";
    std::vector<Reader::Choice> choices;
    Reader reader(Fixture());
    const std::string out = reader.Read(text, &choices);
    EXPECT_EQ(out, Read(text));
    ASSERT_EQ(choices.size(), 2u) << out;
    for (const Reader::Choice& choice : choices) {
        ASSERT_GE(choice.readings.size(), 3u);
        EXPECT_EQ(out.substr(choice.begin, choice.end - choice.begin), choice.readings[0]);
    }
    EXPECT_EQ(choices[0].readings[1], choices[0].readings[0] == "курит" ? "курить" : "курит");
    EXPECT_EQ(choices[0].readings.back(), "kurit");
    EXPECT_EQ(choices[1].readings.back(), "Kurit");
    EXPECT_TRUE(choices[1].readings[1] == "Курит" || choices[1].readings[1] == "Курить");
}

}  // namespace
}  // namespace vedomix::informal
