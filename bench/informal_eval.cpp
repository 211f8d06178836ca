// How well the informal reader reads Russian back from Latin letters:
//   informal_eval TEXT [CHAT]
// TEXT: Russian UTF-8 text, typed here into each informal spelling below and
// read back; every Russian word counts, compared with case and ё/е folded.
// CHAT: lines "LATIN<TAB>EXPECTED" of chat full of English, brands and
// addresses. Prints one figure a line: informal_word_accuracy_<spelling>.
// With --render SPELLING it only writes TEXT in that spelling (for the
// filter's speed figures).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/informal.h"

namespace {

using Table = std::map<std::u32string, std::vector<std::string>>;

// The spellings: one per typist's habit, each letter as that typist types it.
// Where a letter has several texts, the mixed typist picks one at random each
// time; the others always take the first.
struct Spelling {
    const char* name;
    std::map<char32_t, std::vector<std::string>> letters;
};

std::map<char32_t, std::vector<std::string>> Base() {
    return {{U'а', {"a"}}, {U'б', {"b"}}, {U'в', {"v"}}, {U'г', {"g"}}, {U'д', {"d"}},
            {U'е', {"e"}}, {U'з', {"z"}}, {U'и', {"i"}}, {U'к', {"k"}}, {U'л', {"l"}},
            {U'м', {"m"}}, {U'н', {"n"}}, {U'о', {"o"}}, {U'п', {"p"}}, {U'р', {"r"}},
            {U'с', {"s"}}, {U'т', {"t"}}, {U'у', {"u"}}, {U'ф', {"f"}}};
}

std::vector<Spelling> Spellings() {
    const auto with = [](const char* name, std::map<char32_t, std::vector<std::string>> more) {
        Spelling s{name, Base()};
        for (auto& [c, texts] : more) {
            s.letters[c] = texts;
        }
        return s;
    };
    return {
        // ь written as ', ъ as '', ё as yo: the careful typist.
        with("apostrophe", {{U'ё', {"yo"}},
                            {U'ж', {"zh"}},
                            {U'й', {"y"}},
                            {U'х', {"kh"}},
                            {U'ц', {"ts"}},
                            {U'ч', {"ch"}},
                            {U'ш', {"sh"}},
                            {U'щ', {"shch"}},
                            {U'ъ', {"''"}},
                            {U'ы', {"y"}},
                            {U'ь', {"'"}},
                            {U'э', {"e"}},
                            {U'ю', {"yu"}},
                            {U'я', {"ya"}}}),
        // The signs left out, ё and э as e.
        with("lossy", {{U'ё', {"e"}},
                       {U'ж', {"zh"}},
                       {U'й', {"y"}},
                       {U'х', {"kh"}},
                       {U'ц', {"ts"}},
                       {U'ч', {"ch"}},
                       {U'ш', {"sh"}},
                       {U'щ', {"sch"}},
                       {U'ъ', {""}},
                       {U'ы', {"y"}},
                       {U'ь', {""}},
                       {U'э', {"e"}},
                       {U'ю', {"yu"}},
                       {U'я', {"ya"}}}),
        // j for й and in ja/ju/jo, h for х, c for ц.
        with("j", {{U'ё', {"jo"}},
                   {U'ж', {"zh"}},
                   {U'й', {"j"}},
                   {U'х', {"h"}},
                   {U'ц', {"c"}},
                   {U'ч', {"ch"}},
                   {U'ш', {"sh"}},
                   {U'щ', {"sch"}},
                   {U'ъ', {"'"}},
                   {U'ы', {"y"}},
                   {U'ь', {"'"}},
                   {U'э', {"e"}},
                   {U'ю', {"ju"}},
                   {U'я', {"ja"}}}),
        // The chat typist: 4 for ч, w for ш and щ, x for х, signs left out.
        with("digits", {{U'ё', {"e"}},
                        {U'ж', {"zh"}},
                        {U'й', {"y"}},
                        {U'х', {"x"}},
                        {U'ц', {"c"}},
                        {U'ч', {"4"}},
                        {U'ш', {"w"}},
                        {U'щ', {"w"}},
                        {U'ъ', {""}},
                        {U'ы', {"y"}},
                        {U'ь', {""}},
                        {U'э', {"e"}},
                        {U'ю', {"yu"}},
                        {U'я', {"ya"}}}),
        // ia/iu/io and i for й, as passports once had it; signs left out.
        with("ia", {{U'ё', {"io"}},
                    {U'ж', {"zh"}},
                    {U'й', {"i"}},
                    {U'х', {"kh"}},
                    {U'ц', {"ts"}},
                    {U'ч', {"ch"}},
                    {U'ш', {"sh"}},
                    {U'щ', {"shch"}},
                    {U'ъ', {""}},
                    {U'ы', {"y"}},
                    {U'ь', {""}},
                    {U'э', {"e"}},
                    {U'ю', {"iu"}},
                    {U'я', {"ia"}}}),
        // Every letter in any of its common texts, chosen afresh each time.
        with("mixed", {{U'е', {"e", "ye", "je"}},
                       {U'ё', {"yo", "jo", "e", "io"}},
                       {U'ж', {"zh", "j", "z"}},
                       {U'й', {"y", "j", "i"}},
                       {U'х', {"kh", "h", "x"}},
                       {U'ц', {"ts", "c", "tz"}},
                       {U'ч', {"ch", "4", "tch"}},
                       {U'ш', {"sh", "w"}},
                       {U'щ', {"shch", "sch", "sh", "w", "shh"}},
                       {U'ъ', {"'", "`", ""}},
                       {U'ы', {"y", "i", "yi"}},
                       {U'ь', {"'", "`", "j", ""}},
                       {U'э', {"e", "ae"}},
                       {U'ю', {"yu", "ju", "iu", "u"}},
                       {U'я', {"ya", "ja", "ia", "'a"}}}),
    };
}

std::u32string Decode(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            out.push_back(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            out.push_back(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
        } else {
            out.push_back(0xFFFD);
            i += (c >> 3) == 30 ? 4 : 1;
        }
    }
    return out;
}

void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsRussian(char32_t c) { return (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451; }
char32_t Lower(char32_t c) {
    if (c >= 0x410 && c <= 0x42F) {
        return c + 0x20;
    }
    return c == 0x401 ? 0x451 : c;
}
char32_t Fold(char32_t c) {
    c = Lower(c);
    return c == 0x451 ? 0x435 : c;
}

// A text cut into its Russian words and what stands between them.
struct Cut {
    std::vector<std::u32string> words;
    std::vector<std::u32string> gaps;  // gaps[i] before words[i]; one more at the end
};

Cut CutText(const std::u32string& text) {
    Cut cut;
    std::u32string gap, word;
    for (char32_t c : text) {
        if (IsRussian(c)) {
            word.push_back(c);
            continue;
        }
        if (!word.empty()) {
            cut.gaps.push_back(gap);
            cut.words.push_back(word);
            gap.clear();
            word.clear();
        }
        gap.push_back(c);
    }
    if (!word.empty()) {
        cut.gaps.push_back(gap);
        cut.words.push_back(word);
        gap.clear();
    }
    cut.gaps.push_back(gap);
    return cut;
}

std::string Render(const Cut& cut, const Spelling& spelling, std::mt19937& random) {
    std::string out;
    for (std::size_t i = 0; i < cut.words.size(); ++i) {
        for (char32_t c : cut.gaps[i]) {
            Encode(c, out);
        }
        const std::u32string& word = cut.words[i];
        bool allUpper = word.size() >= 2;
        for (char32_t c : word) {
            allUpper = allUpper && Lower(c) != c;
        }
        std::string latin;
        for (std::size_t k = 0; k < word.size(); ++k) {
            const char32_t lower = Lower(word[k]);
            const auto it = spelling.letters.find(lower);
            if (it == spelling.letters.end()) {
                continue;
            }
            const auto& texts = it->second;
            std::string text = texts.size() == 1 ? texts[0]
                                                 : texts[std::uniform_int_distribution<std::size_t>(
                                                       0, texts.size() - 1)(random)];
            const bool upper = allUpper || (k == 0 && lower != word[k]);
            for (std::size_t j = 0; j < text.size(); ++j) {
                if (upper && (allUpper || j == 0) && text[j] >= 'a' && text[j] <= 'z') {
                    text[j] = static_cast<char>(text[j] - 32);
                }
            }
            latin += text;
        }
        out += latin;
    }
    for (char32_t c : cut.gaps.back()) {
        Encode(c, out);
    }
    return out;
}

// Splits the read text at the same gaps; a word whose gap cannot be found
// again counts as wrong.
std::size_t Score(const Cut& original, const std::u32string& read) {
    std::size_t right = 0;
    std::size_t at = original.gaps[0].size();
    for (std::size_t i = 0; i < original.words.size(); ++i) {
        const std::u32string& after = original.gaps[i + 1];
        std::size_t end = after.empty() ? std::u32string::npos : read.find(after, at);
        if (i + 1 == original.words.size()) {
            end = read.size() - after.size();
        }
        if (end == std::u32string::npos || end < at) {
            continue;
        }
        const std::u32string got = read.substr(at, end - at);
        const std::u32string& want = original.words[i];
        bool same = got.size() == want.size();
        for (std::size_t k = 0; same && k < got.size(); ++k) {
            same = Fold(got[k]) == Fold(want[k]);
        }
        right += same;
        if (!same && std::getenv("INFORMAL_EVAL_VERBOSE") != nullptr) {
            std::string a, b;
            for (char32_t c : got) {
                Encode(c, a);
            }
            for (char32_t c : want) {
                Encode(c, b);
            }
            std::fprintf(stderr, "got %s want %s\n", a.c_str(), b.c_str());
        }
        at = end + after.size();
    }
    return right;
}

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

int main(int argc, char** argv) {
    const bool render = argc >= 4 && std::strcmp(argv[1], "--render") == 0;
    if (argc < 2 || (argv[1][0] == '-' && !render)) {
        std::cerr << "usage: informal_eval TEXT [CHAT] | --render SPELLING TEXT\n";
        return 2;
    }
    const char* textPath = render ? argv[3] : argv[1];
    std::string why;
    const auto dictionary =
        vedomix::informal::Dictionary::Open(vedomix::informal::DataPath(), &why);
    if (!dictionary) {
        std::cerr << "informal_eval: " << why << "\n";
        return 1;
    }
    // Each line on its own, so that a word the reader gets wrong cannot move
    // the words after it.
    std::vector<Cut> lines;
    std::size_t words = 0;
    {
        std::istringstream in(ReadFile(textPath));
        std::string line;
        while (std::getline(in, line)) {
            // Lines of Russian prose only: a line with Latin letters in it
            // (commands, names of packages) says nothing of Russian words.
            if (line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") !=
                std::string::npos) {
                continue;
            }
            Cut cut = CutText(Decode(line));
            if (cut.words.size() < 3) {
                continue;
            }
            words += cut.words.size();
            lines.push_back(std::move(cut));
        }
    }
    if (render) {
        for (const Spelling& spelling : Spellings()) {
            if (spelling.name == std::string(argv[2])) {
                std::mt19937 random(25);
                for (const Cut& cut : lines) {
                    std::cout << Render(cut, spelling, random) << '\n';
                }
                return 0;
            }
        }
        return 2;
    }
    std::printf("informal_eval_words: %zu\n", words);
    for (const Spelling& spelling : words == 0 ? std::vector<Spelling>{} : Spellings()) {
        std::mt19937 random(25);
        std::string typed;
        for (const Cut& cut : lines) {
            typed += Render(cut, spelling, random);
            typed += '\n';
        }
        vedomix::informal::Reader reader(*dictionary);
        const std::string read = reader.Read(typed);
        std::istringstream back(read);
        std::string line;
        std::size_t right = 0;
        for (const Cut& cut : lines) {
            if (!std::getline(back, line)) {
                break;
            }
            right += Score(cut, Decode(line));
        }
        std::printf("informal_word_accuracy_%s: %.2f %% (%zu of %zu words)\n", spelling.name,
                    100.0 * static_cast<double>(right) / static_cast<double>(words), right, words);
    }
    if (argc >= 3) {
        // Chat lines: each word of the expected line against the reading.
        std::istringstream in(ReadFile(argv[2]));
        std::string line;
        std::size_t total = 0, right = 0, latinTotal = 0, latinRight = 0;
        vedomix::informal::Reader reader(*dictionary);
        while (std::getline(in, line)) {
            const auto tab = line.find('\t');
            if (line.empty() || line[0] == '#' || tab == std::string::npos) {
                continue;
            }
            const std::string read = reader.Read(line.substr(0, tab));
            std::istringstream got(read), want(line.substr(tab + 1));
            std::string a, b;
            while (want >> b) {
                const bool latin =
                    Decode(b).find_first_of(
                        U"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"
                        U"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ") == std::u32string::npos;
                const bool has = static_cast<bool>(got >> a);
                std::u32string x = Decode(has ? a : ""), y = Decode(b);
                for (auto& c : x) {
                    c = Fold(c);
                }
                for (auto& c : y) {
                    c = Fold(c);
                }
                const bool same = x == y;
                ++total;
                right += same;
                if (latin) {
                    ++latinTotal;
                    latinRight += same;
                }
                if (!same && std::getenv("INFORMAL_EVAL_VERBOSE") != nullptr) {
                    std::fprintf(stderr, "chat: got %s want %s\n", has ? a.c_str() : "", b.c_str());
                }
            }
        }
        std::printf("informal_word_accuracy_chat: %.2f %% (%zu of %zu words)\n",
                    100.0 * static_cast<double>(right) / static_cast<double>(total), right, total);
        std::printf("informal_latin_kept: %.2f %% (%zu of %zu Latin words)\n",
                    100.0 * static_cast<double>(latinRight) / static_cast<double>(latinTotal),
                    latinRight, latinTotal);
    }
    return 0;
}
