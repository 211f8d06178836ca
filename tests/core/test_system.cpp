#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/assignment_table.h"
#include "core/codepage.h"
#include "core/system.h"
#include "core/textfile.h"
#include "tests/core/support/table_helpers.h"

using namespace vedomix;

namespace {

std::u16string U16(std::string_view utf8) { return DecodeUtf8(utf8); }
std::string U8(std::u16string_view text) { return EncodeUtf8(text); }

std::string Translate(std::string_view system, std::string_view text) {
    const SystemData* data = FindSystem(system);
    EXPECT_NE(data, nullptr) << system;
    return data == nullptr ? std::string() : Transliterator(*data).TranslateUtf8(text);
}

void Replace(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos;
         at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
}

// Where the collection's samples differ from the standards, the standard wins:
// its ë is written as Cyrillic ё in these systems, and its ž as z with a
// combining caron (the same letter, decomposed).
std::string AsTheStandardWrites(const std::string& system, std::string expected) {
    static const std::set<std::string> cyrillicYo = {"ala-lc",     "bgn-pcgn",   "bgn-pcgn-alt",
                                                     "bs-2979",    "gost-16876", "gost-779",
                                                     "scientific", "ungegn-1987"};
    if (cyrillicYo.count(system) != 0) {
        Replace(expected, "ё", "ë");
        Replace(expected, "Ё", "Ë");
    }
    Replace(expected, "z\u030C", "ž");
    Replace(expected, "Z\u030C", "Ž");
    return expected;
}

struct Sample {
    std::string system, source, expected;
};

std::vector<Sample> PublishedSamples() {
    std::ifstream in(std::string(VEDOMIX_SOURCE_DIR) + "/tests/core/fixtures/iuliia-samples.tsv");
    std::vector<Sample> samples;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Sample s;
        std::getline(fields, s.system, '\t');
        std::getline(fields, s.source, '\t');
        std::getline(fields, s.expected, '\t');
        samples.push_back(s);
    }
    return samples;
}

}  // namespace

// Every sample pair the iuliia collection publishes, for all of its systems.
TEST(Systems, EveryPublishedSampleComesOutExactly) {
    const std::vector<Sample> samples = PublishedSamples();
    ASSERT_FALSE(samples.empty());
    std::set<std::string> seen;
    for (const Sample& s : samples) {
        seen.insert(s.system);
        EXPECT_EQ(Translate(s.system, s.source), AsTheStandardWrites(s.system, s.expected))
            << s.system << ": " << s.source;
    }
    EXPECT_EQ(seen.size(), 27u);
}

TEST(Systems, NamesAndDescriptions) {
    std::set<std::string_view> names;
    for (const SystemData& s : Systems()) {
        EXPECT_TRUE(names.insert(s.name).second) << s.name;
        EXPECT_FALSE(s.description.empty()) << s.name;
        EXPECT_EQ(s.description.find('\n'), std::string_view::npos) << s.name;
        EXPECT_NO_THROW(Transliterator{s}) << s.name;
    }
    for (const char* name : {"uk", "be", "bg", "sr", "kk", "uz", "icao-doc-9303", "gost-779-alt"}) {
        EXPECT_NE(FindSystem(name), nullptr) << name;
    }
    EXPECT_EQ(FindSystem("icao_doc_9303"), nullptr);
}

// A word in capitals is a run of at least two letters with no small letter.
TEST(Systems, WholeWordCapitals) {
    struct Case {
        const char* system;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"icao-doc-9303", "ЩУКА", "SHCHUKA"},
        {"icao-doc-9303", "Щука", "Shchuka"},
        {"icao-doc-9303", "Щ.", "Shch."},
        {"icao-doc-9303", "Щ", "Shch"},
        {"icao-doc-9303", "ЩЕГЛОВА ЮЛИЯ", "SHCHEGLOVA IULIIA"},
        {"icao-doc-9303", "ЩУКА-РЫБА и Щука-рыба", "SHCHUKA-RYBA i Shchuka-ryba"},
        {"icao-doc-9303", "ЧЕЛЯБИНСК-Ч", "CHELIABINSK-Ch"},
        {"icao-doc-9303", "ЩУкА", "ShchUkA"},  // a small letter: no word in capitals
        {"icao-doc-9303", "ЩUKA ЩUka ЖЖ", "SHCHUKA ShchUka ZHZH"},  // mixed scripts count
        {"icao-doc-9303", "ЮЛИЯ1 Ю2Я", "IULIIA1 Iu2Ia"},
        {"wikipedia", "КРАСНЫЙ ЯР", "KRASNY YAR"},  // endings in capitals too
        {"wikipedia", "Красный Яр", "Krasny Yar"},
        {"bgn-pcgn", "ЁЛКА ЕЛЬ", "YËLKA YEL’"},
        {"sr", "ЉУБАВ Љубав Џ", "LJUBAV Ljubav Dž"},
        {"ala-lc", "ЦАРЬ Царь", "T͡SARʹ T͡sarʹ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Translate(c.system, c.source), c.expected) << c.system << ": " << c.source;
    }
}

TEST(Systems, ContextRules) {
    struct Case {
        const char* system;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"gost-779-alt", "Цирк, цех, цыган, Ципко, царь, лицо",
         "Cirk, cex, cy`gan, Cipko, czar`, liczo"},
        {"wikipedia", "Ельцин, поезд, подъезд, Ильин, синий",
         "Yeltsin, poyezd, podyezd, Ilyin, siny"},
        {"wikipedia", "Ростов-Егорьевск", "Rostov-Yegoryevsk"},
        {"mosmetro", "Щукинская, Тцы", "Schukinskaya, Tsy"},
        {"bgn-pcgn", "тсар, Шчара, Эльбрус, мэр, поэт", "t·sar, Sh·chara, El’brus, m·er, poet"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Translate(c.system, c.source), c.expected) << c.system << ": " << c.source;
    }
}

// Each language's system on names from its standard's own examples.
TEST(Systems, OtherLanguages) {
    struct Case {
        const char* system;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"uk", "Їжак з'їв ґудзик", "Yizhak ziv gudzyk"},
        {"uk", "Згорани Розгон Єнакієве Гаєвич Короп'є Мар'їне",
         "Zghorany Rozghon Yenakiieve Haievych Koropie Marine"},
        {"uk", "Йосипівка Стрий Олексій Юрій Корюківка Яготин Знам'янка Феодосія",
         "Yosypivka Stryi Oleksii Yurii Koriukivka Yahotyn Znamianka Feodosiia"},
        {"uk", "Київ Щербухи Ужгород ЖИТОМИР", "Kyiv Shcherbukhy Uzhhorod ZHYTOMYR"},
        {"be", "Гомель Ельск Лёзна Магілёў Шчучын Віцебск Брэст",
         "Homieĺ Jeĺsk Liozna Mahilioŭ Ščučyn Viciebsk Brest"},
        {"be", "Бабаедава Любань Ваўкавыск ГОМЕЛЬ", "Babajedava Liubań Vaŭkavysk HOMIEĹ"},
        {"bg", "София Габрово Щастливец Кърджали Търговище Цар Калоян",
         "Sofia Gabrovo Shtastlivets Kardzhali Targovishte Tsar Kaloyan"},
        {"bg", "Ючбунар Ямбол Жеравна Йовков Ияна", "Yuchbunar Yambol Zheravna Yovkov Iyana"},
        // The Act's one exception, and its ending rule on a word that is only the ending.
        {"bg", "България, БЪЛГАРИЯ, българия; Българията",
         "Bulgaria, BULGARIA, bulgaria; Balgariyata"},
        {"bg", "Ия, ИЯ, ия-Мария, Ияна", "Ia, IA, ia-Maria, Iyana"},
        {"sr", "Београд Ђорђе Љубљана Њујорк Ћуприја Џеп Чачак Ниш",
         "Beograd Đorđe Ljubljana Njujork Ćuprija Džep Čačak Niš"},
        {"kk", "Қазақстан Алматы Шымкент Өскемен Әуезов Жамбыл Шиелі Семей",
         "Qazaqstan Almaty Shymkent Öskemen Äūezov Zhambyl Shīeli Semey"},
        {"uz", "Тошкент Ўзбекистон Фарғона Қарши Ҳамза Самарқанд Бухоро",
         "Toshkent Oʻzbekiston Fargʻona Qarshi Hamza Samarqand Buxoro"},
        {"uz", "Ер поезд цирк концерт милиция маъно ЎЗБЕКИСТОН",
         "Yer poyezd sirk konsert militsiya maʼno OʻZBEKISTON"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Translate(c.system, c.source), c.expected) << c.system << ": " << c.source;
    }
}

TEST(Systems, UncoveredLettersPassAndAreCounted) {
    const Transliterator icao(*FindSystem("icao-doc-9303"));
    std::size_t left = 0;
    EXPECT_EQ(icao.TranslateUtf8("Їжак з'їв ґудзик, Ѣ № 5", &left), "Їzhak z'їv ґudzik, Ѣ № 5");
    EXPECT_EQ(left, 4u);
    left = 0;
    EXPECT_EQ(U8(icao.Translate(U16("ёж і Ў"), &left)), "ezh і Ў");
    EXPECT_EQ(left, 2u);
    EXPECT_EQ(CountUncovered(u"Їжак з'їв ґудзик ЁЖ №"), 3u);
    // Long stretches of А..я are passed over whole: a letter inside one still counts.
    const std::u16string russian(37, u'я');
    EXPECT_EQ(CountUncovered(russian + u"ї" + russian + u"Ѣ" + russian.substr(0, 5) + u"ґ"), 3u);
    const std::string bytes = "\xAF\xE6\xE0\xEA \xBF\xB9\xA8";  // Їжак ї № Ё
    EXPECT_EQ(
        CountUncoveredCp1251(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
        2u);
}

// The per-letter tables, with whole-word capitals as an option.
TEST(Systems, TablesWithWholeWordCapitals) {
    const Transliterator plain(DefaultTable, false);
    const Transliterator caps(DefaultTable, true);
    EXPECT_EQ(plain.TranslateUtf8("ЩУКА Щука Щ. ЯР"), "SchUKA Schuka Sch. YaR");
    EXPECT_EQ(caps.TranslateUtf8("ЩУКА Щука Щ. ЯР ЖЁЛТЫЙ"), "SCHUKA Schuka Sch. YAR JYOLTYY");
    // Look-alike texts of one letter stay as drawn; longer ones go up.
    EXPECT_EQ(Transliterator(LookalikeTable, true).TranslateUtf8("ГОРА ФЛАГ"), "rOPA QP/\\Ar");
    EXPECT_EQ(caps.reverse(), ReverseKind::None);
}

// gost-779 and gost-779-alt give back exactly the text they were made from.
TEST(Systems, ExactRoundTrip) {
    std::u16string alphabet;
    for (char16_t c : std::u16string(u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")) {
        alphabet += c;
        alphabet += static_cast<char16_t>(c == u'Ё' ? u'ё' : c + 32);
    }
    std::vector<std::u16string> texts = {
        alphabet,
        u"Съешь же ещё этих мягких французских булок, да выпей чаю! 1234567890",
        u"СЪЕШЬ ЖЕ ЕЩЁ ЭТИХ МЯГКИХ ФРАНЦУЗСКИХ БУЛОК, ДА ВЫПЕЙ ЧАЮ?",
        u"ОБЪЁМ Объём Ъ ъ Ь ь ЪЬ ьъ ьь еь еъ Еь ЕЪ Цз ЦЗ цезарь ЦЫ Цы",
        u"«Щи» — (Объ, Обь); 5-й: «ЪЫЬ»… Ёлки-палки/ёжики",
        // The systems' own marks and signs in the text itself.
        u"`вниз' ``Ъ`` Е` еʹ ʺЪ ЬЇь Ъ· ·· ˆь ˆˆ ˆЬ ьˆ Ь·Ь ʹ·ʺ·ˆ·`",
        // ... and in long stretches of ASCII, which pass in bulk.
        u"2024-12-25, 10:00 -- 12345 `67` 890 (1234567``) 0` ъ",
        // Long runs of signs, whose case their neighbours tell.
        std::u16string(3000, u'Ь') + u"а " + std::u16string(3000, u'ъ') + u"Б " +
            std::u16string(2000, u'Ъ'),
    };
    std::mt19937 random(13);
    const std::u16string letters = alphabet + u"      .,-!?«»0123456789ʹʺ·ˆ`'Їé";
    for (int t = 0; t < 3000; ++t) {
        std::u16string s;
        const int n = static_cast<int>(random() % 24);
        for (int i = 0; i < n; ++i) {
            s += letters[random() % letters.size()];
        }
        texts.push_back(s);
    }
    for (const char* name : {"gost-779", "gost-779-alt"}) {
        const Transliterator system(*FindSystem(name));
        ASSERT_EQ(system.reverse(), ReverseKind::Exact) << name;
        for (const std::u16string& text : texts) {
            const std::u16string latin = system.Translate(text);
            EXPECT_EQ(U8(system.Reverse(latin)), U8(text)) << name << ": " << U8(latin);
            EXPECT_EQ(system.TranslateUtf8(U8(text)), U8(latin)) << name;
            EXPECT_EQ(CountUncovered(latin), CountUncovered(text));
        }
    }
    // The marks stay out of ordinary text.
    const Transliterator b(*FindSystem("gost-779-alt"));
    EXPECT_EQ(U8(b.Translate(texts[1])),
              "S``esh` zhe eshhyo e`tix myagkix franczuzskix bulok, da vy`pej chayu! 1234567890");
    EXPECT_EQ(U8(b.Translate(u"Объём ОБЪЁМ Ъ еь")), "Ob``yom OB``YOM \u02C6`` e\u00B7`");
}

TEST(Systems, ReverseByLongestMatch) {
    const Transliterator wiki(*FindSystem("sr"));
    EXPECT_EQ(wiki.reverse(), ReverseKind::LongestMatch);
    EXPECT_EQ(U8(wiki.Reverse(u"Ljubljana, NJUJORK, Džep")), "Љубљана, ЊУЈОРК, Џеп");
    EXPECT_EQ(Transliterator(*FindSystem("icao-doc-9303")).reverse(), ReverseKind::None);
}

// Latin letters that no text of the system reads back stay, and are counted.
TEST(Systems, ReverseCountsLatinLeftOver) {
    struct Case {
        const char* system;
        const char16_t* latin;
        const char* expected;
        std::size_t left;
    };
    const Case cases[] = {
        {"gost-779", u"Debian GNU/Linux, xerox", "Дебиан ГНУ/Линуx, xероx", 3},
        {"gost-779-alt", u"Qwerty, Ŝuka", "Qwертy, Ŝука", 4},  // ы is y`
        {"sr", u"Wow, Đorđe! ʹ 5", "Wоw, Ђорђе! ʹ 5", 2},
        {"gost-779", u"Ûliâ Ŝeglova", "Юлия Щеглова", 0},
    };
    for (const Case& c : cases) {
        std::size_t left = 1;
        EXPECT_EQ(U8(Transliterator(*FindSystem(c.system)).Reverse(c.latin, &left)), c.expected)
            << c.system;
        EXPECT_EQ(left, c.left + 1) << c.system;
    }
}

// The way back on UTF-16 (the window's and the clipboard's) keeps a lone
// surrogate where it is, and a word ends there: the text reads back as the
// stretches between them do, each read on its own, with their counts.
TEST(Systems, ReverseKeepsLoneSurrogates) {
    const char16_t* texts[] = {
        u"\xD800Shhuka i jozh\xDBFF",
        u"Shh\xD800uka pod\xDC00\"ezd pod\"\xD800\x65zd OB\"\xDBFFJOM\xDFFF",
        u"yo\xDC00\xDFFF\xDC00\xD800\xD83D\xDE00\xDC00zh \xD83D\xDE00\xDC00",
        u"pod``\xD800\x65zd Ob\xDC00``yom SHH\xDFFFUKA",
        u"\xD800\x160uma\xDC00\x10Di\xDBFF",
    };
    for (const char* name : {"gost-16876-alt", "gost-779-alt", "sr"}) {
        const Transliterator system(*FindSystem(name));
        for (const std::u16string_view text : texts) {
            std::u16string expected;
            std::size_t expectedLeft = 0;
            std::size_t from = 0;
            for (std::size_t i = 0; i <= text.size(); ++i) {
                char32_t c = 0;
                const std::size_t units =
                    i < text.size() ? DecodeUtf16(&text[i], text.size() - i, c) : 0;
                const bool lone = units == 1 && c >= 0xD800 && c < 0xE000;
                if (i == text.size() || lone) {
                    expected += system.Reverse(text.substr(from, i - from), &expectedLeft);
                    if (lone) {
                        expected += text[i];
                    }
                    from = i + 1;
                } else if (c >= 0x10000) {
                    ++i;
                }
            }
            std::size_t left = 0;
            EXPECT_EQ(system.Reverse(text, &left), expected) << name << ": " << U8(text);
            EXPECT_EQ(left, expectedLeft) << name;
        }
    }
}

// The fast paths (UTF-8 and UTF-16, whole and cut at safe places) agree on
// mixed text for every system.
TEST(Systems, EncodingsAndPiecesAgree) {
    const std::u16string pieces[] = {
        u"Щ", u"щ",  u"ЪЕ", u"ье", u"ый ", u"ИЙ.", u"-",          u" ",  u"\n", u"'",  u"’",
        u"A", u"bc", u"1",  u"ї",  u"ЇЖ",  u"é",   u"\U0001F600", u"зг", u"ця", u"ТС", u"ь"};
    std::mt19937 random(7);
    std::u16string text;
    for (int i = 0; i < 4000; ++i) {
        text += pieces[random() % std::size(pieces)];
    }
    const std::string utf8 = U8(text);
    for (const SystemData& one : Systems()) {
        const Transliterator system(one);
        std::size_t left16 = 0, left8 = 0;
        const std::string whole = U8(system.Translate(text, &left16));
        EXPECT_EQ(system.TranslateUtf8(utf8, &left8), whole) << one.name;
        EXPECT_EQ(left16, left8) << one.name;
        std::string joined;
        std::size_t at = 0;
        while (at < utf8.size()) {
            const std::size_t want = std::min<std::size_t>(utf8.size() - at, 1 + random() % 300);
            std::size_t cut =
                SafeCut(reinterpret_cast<const unsigned char*>(utf8.data() + at), want);
            if (cut == 0 || at + want == utf8.size()) {
                cut = at + want == utf8.size() ? want : 0;
            }
            if (cut == 0) {
                continue;
            }
            joined += system.TranslateUtf8(std::string_view(utf8).substr(at, cut));
            at += cut;
        }
        const auto differ = std::mismatch(joined.begin(), joined.end(), whole.begin(), whole.end());
        EXPECT_TRUE(differ.first == joined.end() && differ.second == whole.end())
            << one.name << " differs at byte " << (differ.first - joined.begin()) << ": "
            << whole.substr(std::max<std::ptrdiff_t>(0, differ.second - whole.begin() - 20), 40);
    }
}

// A text given as a view of a longer one ends where the view ends: what
// stands after it neither is translated nor changes how it ends.
TEST(Systems, TextEndsWhereItsViewEnds) {
    const std::u16string longer = u"Жили-были ЖЖЖ, ьь ьЯ";
    for (const SystemData& one : Systems()) {
        const Transliterator system(one);
        for (std::size_t n = 0; n <= longer.size(); ++n) {
            const std::u16string alone = longer.substr(0, n);
            EXPECT_EQ(U8(system.Translate(std::u16string_view(longer).substr(0, n))),
                      U8(system.Translate(alone)))
                << one.name << ", " << n << " characters";
            const std::string utf8 = U8(longer);
            const std::string utf8Alone = U8(alone);
            std::string out(system.MaxUtf8Output(utf8Alone.size()), '\0');
            out.resize(system.TranslateUtf8(reinterpret_cast<const unsigned char*>(utf8.data()),
                                            utf8Alone.size(),
                                            reinterpret_cast<unsigned char*>(out.data())));
            EXPECT_EQ(out, system.TranslateUtf8(utf8Alone)) << one.name << ", " << n;
        }
    }
}

// uk and be drop an apostrophe between a letter and a Cyrillic letter and
// keep every other one (English "it's" among them), however many stand in a
// row and however long the run of ASCII around them.
TEST(Systems, ApostropheRuns) {
    auto repeat = [](std::string_view piece, int times) {
        std::string s;
        for (int i = 0; i < times; ++i) {
            s += piece;
        }
        return s;
    };
    struct Case {
        const char* system;
        std::string source, expected;
    };
    const Case cases[] = {
        {"uk", "з'їв it's ''' a'b' 'a з''ї п'ять'' м'''я ''з'я'",
         "ziv it's ''' a'b' 'a z''yi piat'' m'''ya ''zia'"},
        {"be", "з'ява it's ''' a'b' 'a з''я сям'я'' м'''я ''з'я'",
         "zjava it's ''' a'b' 'a z''ja siamja'' m'''ja ''zja'"},
        {"uk", repeat("'", 50000), repeat("'", 50000)},
        {"be", repeat("'", 50000) + "a'b", repeat("'", 50000) + "a'b"},
        {"uk", repeat("Don't it's O'Brien's '' ", 5000) + "з'їв",
         repeat("Don't it's O'Brien's '' ", 5000) + "ziv"},
        {"be", repeat("x'", 30000) + "'", repeat("x'", 30000) + "'"},
    };
    for (const Case& c : cases) {
        const Transliterator system(*FindSystem(c.system));
        EXPECT_EQ(system.TranslateUtf8(c.source), c.expected) << c.system;
        EXPECT_EQ(U8(system.Translate(U16(c.source))), c.expected) << c.system;
    }
}

namespace {

std::u16string RussianProse() {
    std::ifstream in(std::string(VEDOMIX_SOURCE_DIR) + "/tests/core/fixtures/prose-ru.txt");
    std::ostringstream text;
    text << in.rdbuf();
    return U16(text.str());
}

// Pairs of Russian letters inside a word that do not read back as themselves.
std::vector<std::string> PairsLost(const Transliterator& system) {
    std::vector<std::string> lost;
    const std::u16string russian = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
    for (char16_t x : russian) {
        for (char16_t y : russian) {
            if ((x == u'ъ' || x == u'ь') && (y == u'ъ' || y == u'ь')) {
                continue;  // two signs in a row: not Russian
            }
            const std::u16string word = std::u16string(u"а") + x + y + u"а";
            if (system.Reverse(system.Translate(word)) != word) {
                lost.push_back(U8(word));
            }
        }
    }
    return lost;
}

}  // namespace

// Every system that claims a way back gives back real text; those that do
// not claim one would lose a pair of letters.
TEST(Systems, WayBackAsListed) {
    const std::u16string russian = RussianProse();
    ASSERT_GT(russian.size(), 1000u);
    const std::u16string belarusian =
        u"Улетку сям'я Лявона з'ехала ў вёску пад Гомелем. Бацька казаў, што там цішыня і "
        u"свежае паветра, а маці вязала сыну цёплую світку. Восенню з'явіліся грыбы, і дзеці "
        u"штодня хадзілі ў лес з кошыкамі. Надвячоркам суседзі збіраліся на лавачцы, гаварылі "
        u"пра надвор'е, пра ўраджай бульбы і пра тое, як хутка растуць унукі. Зімой снег "
        u"ляжаў да самых вокнаў, а ў хаце пахла хлебам і смалой. ГОМЕЛЬ, Львоў, Мазыр, Брэст.";
    const std::u16string serbian =
        u"Ђорђе је јуче отишао на пијацу у Нишу. Тамо је купио хлеб, сир и мало воћа, а онда "
        u"је сео у кафану поред реке. Љубазни конобар му је донео кафу и чашу воде. Причали "
        u"су о времену, о фудбалу и о томе како се град мења из године у годину. У подне је "
        u"његова жена обукла нови џемпер. НИШ, ЉУБЉАНА, Њујорк.";
    std::set<std::string> reversible;
    for (const SystemData& one : Systems()) {
        const Transliterator system(one);
        const std::string name(one.name);
        if (system.reverse() == ReverseKind::None) {
            if (one.noWayBack) {
                SystemData unmarked = one;
                unmarked.noWayBack = false;
                EXPECT_FALSE(PairsLost(Transliterator(unmarked)).empty()) << name;
            }
            continue;
        }
        reversible.insert(name);
        const std::u16string& text = name == "be" ? belarusian : name == "sr" ? serbian : russian;
        const std::u16string latin = system.Translate(text);
        std::size_t left = 0;
        const std::u16string back = system.Reverse(latin, &left);
        const auto differ = std::mismatch(back.begin(), back.end(), text.begin(), text.end());
        EXPECT_TRUE(back == text) << name << " differs at "
                                  << U8(std::u16string(differ.first, back.end()).substr(0, 30));
        EXPECT_EQ(left, 0u) << name;
        if (name != "be" && name != "sr") {
            EXPECT_EQ(PairsLost(system), std::vector<std::string>{}) << name;
        }
    }
    EXPECT_EQ(reversible, (std::set<std::string>{"gost-16876", "gost-16876-alt", "gost-779",
                                                 "gost-779-alt", "be", "sr"}));
    // Quotes stay quotes where a sign is an ASCII mark.
    EXPECT_EQ(U8(Transliterator(*FindSystem("gost-16876-alt"))
                     .Reverse(u"\"Transaehro\" 'mat'' ob\"jom \"\" '")),
              "\"Трансаэро\" 'мать' объём \"\" '");
}

// A byte CC that does not start a well-formed mark is malformed input, never
// a mark that composes with the letter before it: the UTF-8 path reads it as
// the UTF-16 path does.
TEST(Systems, MalformedMarkComposesWithNothing) {
    for (const std::string text :
         {"\xd0\xa3\xcc\x0b", "\xd0\xa3\xcc", "\xd0\x98\xcc\x46\xd0\xa9"}) {
        for (const SystemData& data : Systems()) {
            const Transliterator system(data);
            EXPECT_EQ(system.TranslateUtf8(text), U8(system.Translate(U16(text))))
                << data.name << " " << testing::PrintToString(text);
        }
    }
}
