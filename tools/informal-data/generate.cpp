// Builds the informal reader's data file from the packages at build time:
//   generate OUT AFF DIC ENGLISH-WORDS CORPUS...
// AFF/DIC: a hunspell dictionary (every affix form is expanded here: the
// distribution's unmunch misses most of them). ENGLISH-WORDS: one word a line.
// CORPUS: Russian text (plain, or gzip/dictzip by name) whose words are counted
// for how often each form is used.
#include <marisa.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/informal_data.h"

namespace {

using vedomix::informal::kEndings;

// Minimal UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string Decode(const std::string& text) {
    // The byte count is an upper bound on the number of code points, so the string does not grow
    // while decoding.
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the length: 0xD0 >> 5 is 6, so two bytes. A stray
        // continuation byte (0x80 to 0xBF) or anything from 0xF8 up gives 0.
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Strips the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F for
        // three and 0x07 for four.
        char32_t code = length == 1 ? c : c & (0x7F >> length);
        bool ok = true;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(ok ? code : 0xFFFD);
        // After a broken sequence only the lead byte is skipped, so a good character that cut the
        // sequence short is still read on the next pass.
        i += ok ? length : 1;
    }
    return out;
}

// Covers only the Russian capitals. Their lower-case forms lie 0x20 higher, except for Ё, which
// sits outside that block and needs its own case.
char32_t Lower(char32_t c) {
    if (c >= 0x410 && c <= 0x42F) {
        return c + 0x20;
    }
    return c == 0x401 ? 0x451 : c;
}

// The range is deliberately just the Russian alphabet: a letter such as Ukrainian і (0x456) fails
// the test and ends a word in the corpus scan.
bool IsCyrillic(char32_t c) { return (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451; }

// A lower-case Russian word as trie bytes; empty when it holds anything else.
std::string Key(const std::u32string& word) {
    std::string key;
    for (char32_t c : word) {
        c = Lower(c);
        if (c >= 0x430 && c <= 0x44F) {
            // Each letter becomes exactly one byte, in code point order from а. The ending lookup
            // in Run counts bytes as letters and depends on this.
            key.push_back(static_cast<char>(vedomix::informal::kFirstLetter + (c - 0x430)));
        } else if (c == 0x451) {
            key.push_back(static_cast<char>(vedomix::informal::kYo));
        } else if (c == '-' && !key.empty()) {
            // A hyphen is accepted only after a first letter, and the check after the loop rejects
            // one at the end, so "из-за" passes while "-то" and "кое-" give an empty key.
            key.push_back('-');
        } else {
            return {};
        }
    }
    if (!key.empty() && key.back() == '-') {
        return {};
    }
    return key;
}

// One affix rule: strip, add, and the condition on the stem's end (suffixes)
// or start (prefixes), one character class a position.
struct CharClass {
    std::u32string chars;
    bool negated = false;
    bool any = false;
    bool Matches(char32_t c) const {
        // Tested first, because a class made from "." has no characters and would otherwise match
        // nothing.
        if (any) {
            return true;
        }
        const bool in = chars.find(c) != std::u32string::npos;
        return negated ? !in : in;
    }
};

struct AffixRule {
    std::u32string strip;
    std::u32string add;
    std::u32string continuation;  // flags the affixed form carries on
    std::vector<CharClass> condition;
};

struct AffixClass {
    bool prefix = false;
    bool cross = false;
    std::vector<AffixRule> rules;
};

std::vector<CharClass> ParseCondition(const std::u32string& text) {
    std::vector<CharClass> out;
    // A lone "." becomes an empty condition, which the matching loops accept for a word of any
    // length, even an empty one.
    if (text == U".") {
        return out;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        CharClass cls;
        if (text[i] == '.') {
            cls.any = true;
        } else if (text[i] == '[') {
            std::size_t j = i + 1;
            if (j < text.size() && text[j] == '^') {
                cls.negated = true;
                ++j;
            }
            while (j < text.size() && text[j] != ']') {
                cls.chars.push_back(text[j++]);
            }
            // Leaves i on the closing bracket, and the loop's own increment steps past it. The
            // whole bracket thus yields one class for one position.
            i = j;
        } else {
            cls.chars.push_back(text[i]);
        }
        out.push_back(cls);
    }
    return out;
}

// The condition is lined up with the end of the word: two classes against the five letters of
// "книга" test positions 3 and 4. The text to strip must be there too, and the length check comes
// first so that neither subtraction wraps below zero.
bool SuffixApplies(const AffixRule& rule, const std::u32string& word) {
    const std::size_t n = rule.condition.size();
    if (word.size() < n || word.size() < rule.strip.size()) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!rule.condition[i].Matches(word[word.size() - n + i])) {
            return false;
        }
    }
    return word.compare(word.size() - rule.strip.size(), rule.strip.size(), rule.strip) == 0;
}

// The mirror of SuffixApplies: the condition is read from the first letter on, and the text to
// strip must open the word.
bool PrefixApplies(const AffixRule& rule, const std::u32string& word) {
    const std::size_t n = rule.condition.size();
    if (word.size() < n || word.size() < rule.strip.size()) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!rule.condition[i].Matches(word[i])) {
            return false;
        }
    }
    return word.compare(0, rule.strip.size(), rule.strip) == 0;
}

std::vector<std::u32string> Fields(const std::string& line) {
    std::vector<std::u32string> out;
    std::istringstream in(line);
    std::string field;
    while (in >> field) {
        // Splitting happens on the raw bytes and decoding afterwards, which works because UTF-8
        // never uses a whitespace byte inside a longer character.
        out.push_back(Decode(field));
    }
    return out;
}

// Groups the rules by flag for Expand to look up. The text is decoded as UTF-8 whatever encoding
// the file declares, so the file has to be in UTF-8.
std::map<char32_t, AffixClass> ReadAffixes(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::map<char32_t, AffixClass> classes;
    std::string line;
    while (std::getline(in, line)) {
        const auto fields = Fields(line);
        // Skips blank lines, comments and the other directives; a class header and a rule both
        // have at least four fields.
        if (fields.size() < 4 || (fields[0] != U"SFX" && fields[0] != U"PFX")) {
            continue;
        }
        // Only the first code point of the flag is kept, which fits dictionaries with
        // one-character flags. Expand likewise takes each character of a flag string as one flag.
        const char32_t flag = fields[1].empty() ? 0 : fields[1][0];
        AffixClass& cls = classes[flag];
        cls.prefix = fields[0] == U"PFX";
        // A header such as "SFX A Y 12" has Y or N where a rule has the text to strip. It sets
        // whether the class combines with the opposite kind; the rule count in it is not used.
        if (fields.size() == 4 && (fields[2] == U"Y" || fields[2] == U"N")) {
            cls.cross = fields[2] == U"Y";
            continue;
        }
        AffixRule rule;
        rule.strip = fields[2] == U"0" ? U"" : fields[2];
        std::u32string add = fields[3];
        // The flags are cut off before the comparison with "0" below, so "0/B" correctly means
        // adding nothing and carrying on flag B.
        if (const auto slash = add.find('/'); slash != std::u32string::npos) {
            rule.continuation = add.substr(slash + 1);
            add.resize(slash);
        }
        rule.add = add == U"0" ? U"" : add;
        // A rule without a condition field is treated as if it had ".", so it applies wherever its
        // strip text fits.
        rule.condition = ParseCondition(fields.size() > 4 ? fields[4] : U".");
        cls.rules.push_back(std::move(rule));
    }
    return classes;
}

// Every form of a stem with its flags: suffixes, prefixes, both where the
// two classes allow the cross product, and the flags an affix carries on
// (one level, as hunspell allows without extra options).
void Expand(const std::u32string& stem, const std::u32string& flags,
            const std::map<char32_t, AffixClass>& classes, std::vector<std::u32string>& out,
            int depth = 0) {
    // In the nested call the stem is a form the caller has already added, so it is not added
    // again.
    if (depth == 0) {
        out.push_back(stem);
    }
    std::vector<std::pair<std::u32string, bool>> suffixed;  // form, may take a prefix
    for (char32_t flag : flags) {
        const auto it = classes.find(flag);
        // Flags with no class in the affix file, for instance ones that only mark a word, are
        // passed over.
        if (it == classes.end() || it->second.prefix) {
            continue;
        }
        for (const AffixRule& rule : it->second.rules) {
            if (!SuffixApplies(rule, stem)) {
                continue;
            }
            // For "книга", a rule that strips "а" and adds "и" gives "книги".
            std::u32string form = stem.substr(0, stem.size() - rule.strip.size()) + rule.add;
            out.push_back(form);
            suffixed.emplace_back(form, it->second.cross);
            // The depth test ends the recursion after one level, so affix classes that refer to
            // each other cannot loop. The nested forms go straight to the output and are not
            // offered to this level's prefixes.
            if (!rule.continuation.empty() && depth < 1) {
                std::vector<std::u32string> more;
                Expand(form, rule.continuation, classes, more, depth + 1);
                out.insert(out.end(), more.begin(), more.end());
            }
        }
    }
    // Prefixes run as a second pass because they need the finished list of suffixed forms,
    // whatever order the flags come in.
    for (char32_t flag : flags) {
        const auto it = classes.find(flag);
        if (it == classes.end() || !it->second.prefix) {
            continue;
        }
        for (const AffixRule& rule : it->second.rules) {
            if (PrefixApplies(rule, stem)) {
                out.push_back(rule.add + stem.substr(rule.strip.size()));
            }
            if (!it->second.cross) {
                continue;
            }
            for (const auto& [form, cross] : suffixed) {
                // Both classes must allow the cross product. The prefix condition is tested on the
                // suffixed form, not on the bare stem. The same form may be produced several
                // times; Run removes repeats.
                if (cross && PrefixApplies(rule, form)) {
                    out.push_back(rule.add + form.substr(rule.strip.size()));
                }
            }
        }
    }
}

std::string ReadAll(const std::string& path) {
    // The name alone decides. Dictzip files are valid gzip, so one command unpacks both.
    const bool packed = path.size() > 3 && (path.ends_with(".gz") || path.ends_with(".dz"));
    std::string text;
    if (packed) {
        const std::string command = "gzip -dc -- '" + path + "'";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            throw std::runtime_error("cannot unpack " + path);
        }
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            text.append(buffer, got);
        }
        // A missing or damaged archive shows up only in the exit status of gzip; without this
        // check, text cut short would be counted as if it were complete.
        if (pclose(pipe) != 0) {
            throw std::runtime_error("cannot unpack " + path);
        }
        return text;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Moves the file on to the next multiple of 8 with zero bytes: at offset 13 it writes 3. At most 7
// are needed, and an aligned offset gets none.
void Pad(std::FILE* out) {
    static const char zeros[8] = {};
    const long at = std::ftell(out);
    if (at % 8 != 0) {
        std::fwrite(zeros, 1, 8 - at % 8, out);
    }
}

int Run(int argc, char** argv) {
    // Four arguments are enough. With no corpus the counts stay empty, and the usage scores and
    // ending table come out as zeros.
    if (argc < 5) {
        std::cerr << "usage: generate OUT AFF DIC ENGLISH-WORDS CORPUS...\n";
        return 2;
    }
    const auto classes = ReadAffixes(argv[2]);

    // Every form, and which dictionary entry (lemma) each came from.
    std::unordered_map<std::string, std::uint32_t> formIndex;
    // A form's position here is its id, and formIndex maps the key back to it. The two must grow
    // together.
    std::vector<std::string> forms;
    std::vector<std::vector<std::uint32_t>> lemmaForms;
    {
        std::ifstream dic(argv[3]);
        if (!dic) {
            throw std::runtime_error(std::string("cannot read ") + argv[3]);
        }
        std::string line;
        std::getline(dic, line);  // the count of entries
        std::vector<std::u32string> expanded;
        while (std::getline(dic, line)) {
            const auto fields = Fields(line);
            if (fields.empty()) {
                continue;
            }
            // Only the first field is used; anything after a space on the line, such as
            // morphological data, is ignored.
            std::u32string word = fields[0];
            std::u32string flags;
            if (const auto slash = word.find('/'); slash != std::u32string::npos) {
                flags = word.substr(slash + 1);
                word.resize(slash);
            }
            expanded.clear();
            Expand(word, flags, classes, expanded);
            std::vector<std::uint32_t> ids;
            for (const auto& form : expanded) {
                const std::string key = Key(form);
                if (key.empty()) {
                    continue;
                }
                // When the form is already known, emplace keeps the old id, so a form shared by
                // several entries is stored once but listed under each of them.
                const auto [it, fresh] =
                    formIndex.emplace(key, static_cast<std::uint32_t>(forms.size()));
                if (fresh) {
                    forms.push_back(key);
                }
                ids.push_back(it->second);
            }
            // Expansion can repeat a form within one entry; removing repeats makes the average
            // below count each form once.
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            if (!ids.empty()) {
                lemmaForms.push_back(std::move(ids));
            }
        }
    }
    // Taken before corpus words are appended: ids below this number come from the dictionary, and
    // later loops rely on that split.
    const std::size_t dictionaryForms = forms.size();

    // Counts of every Russian word in the corpus, and of which ending follows
    // which between two words with only spaces between them.
    std::unordered_map<std::string, std::uint32_t> counts;
    // A flat square table: the row is the ending class of the first word, the column that of the
    // second.
    std::vector<std::uint32_t> pairs(static_cast<std::size_t>(kEndings) * kEndings);
    std::vector<double> endingTotals(kEndings);
    std::uint64_t pairTotal = 0;
    for (int i = 5; i < argc; ++i) {
        const std::u32string text = Decode(ReadAll(argv[i]));
        std::u32string word;
        std::string previous;
        bool joined = false;  // nothing but spaces since the previous word
        // Goes one step past the end, where a made-up full stop closes a word that runs to the end
        // of the text.
        for (std::size_t at = 0; at <= text.size(); ++at) {
            const char32_t c = at < text.size() ? text[at] : U'.';
            // A hyphen belongs to the word only with a letter right after it, so "кто-то" is one
            // word and "кто - то" is two.
            const bool inWord = IsCyrillic(c) || (c == '-' && !word.empty() &&
                                                  at + 1 < text.size() && IsCyrillic(text[at + 1]));
            if (inWord) {
                word.push_back(c);
                continue;
            }
            if (!word.empty()) {
                const std::string key = Key(word);
                word.clear();
                if (!key.empty()) {
                    ++counts[key];
                    if (joined && !previous.empty()) {
                        ++pairs[static_cast<std::size_t>(vedomix::informal::EndingClass(previous)) *
                                    kEndings +
                                vedomix::informal::EndingClass(key)];
                        ++pairTotal;
                    }
                    previous = key;
                    joined = true;
                } else {
                    joined = false;
                }
            }
            // This also judges the character that ended the word, after joined was set above. In
            // "да, нет" the comma clears it at once and no pair is counted. A line break clears it
            // too.
            if (c != ' ' && c != '\t') {
                joined = false;
            }
        }
    }
    // Words used often in the corpus that the dictionary lacks ("щас").
    for (const auto& [key, count] : counts) {
        // Words seen once or twice are left out. The loop walks counts while adding to the other
        // two containers, so its iterators stay valid.
        if (count >= 3 && !formIndex.contains(key)) {
            formIndex.emplace(key, static_cast<std::uint32_t>(forms.size()));
            forms.push_back(key);
        }
    }

    // How often a form is used: its own count, then for forms the corpus never
    // shows, what the other forms of its word and the forms with its ending
    // are used on average.
    std::vector<double> lemmaAverage(forms.size(), 0.0);
    for (const auto& ids : lemmaForms) {
        double total = 0;
        for (std::uint32_t id : ids) {
            const auto it = counts.find(forms[id]);
            total += it == counts.end() ? 0 : it->second;
        }
        const double average = total / static_cast<double>(ids.size());
        for (std::uint32_t id : ids) {
            // A form shared by several entries takes the highest of their averages, so a rare
            // entry cannot pull it down.
            lemmaAverage[id] = std::max(lemmaAverage[id], average);
        }
    }
    std::unordered_map<std::string, std::pair<double, double>> endings;  // count, forms
    const auto ending = [](const std::string& key) {
        // Three bytes are three characters here, because Key writes one byte for each.
        return key.size() <= 3 ? key : key.substr(key.size() - 3);
    };
    for (std::size_t id = 0; id < dictionaryForms; ++id) {
        auto& slot = endings[ending(forms[id])];
        const auto it = counts.find(forms[id]);
        slot.first += it == counts.end() ? 0 : it->second;
        slot.second += 1;
    }

    marisa::Keyset keyset;
    // Keys go in by id, so keyset[i] and forms[i] are the same word; the scoring loop needs this
    // after the build.
    for (const auto& key : forms) {
        keyset.push_back(key.data(), key.size());
    }
    marisa::Trie russian;
    russian.build(
        keyset, static_cast<int>(MARISA_DEFAULT_NUM_TRIES) | static_cast<int>(MARISA_LABEL_ORDER));
    std::vector<std::uint8_t> scores(russian.num_keys(), 0);
    for (std::size_t i = 0; i < keyset.size(); ++i) {
        const std::string& key = forms[i];
        const auto it = counts.find(key);
        const double own = it == counts.end() ? 0 : it->second;
        // The lookup adds an empty slot for an ending that no dictionary form has, hence the guard
        // against dividing by zero on the next line.
        const auto& end = endings[ending(key)];
        const double byEnding = end.second > 0 ? end.first / end.second : 0;
        // The averages are added for every form, including those the corpus shows, but with small
        // weights so that a form's own count dominates.
        const double estimate = own + 0.3 * lemmaAverage[i] + 0.05 * byEnding;
        // A logarithmic scale that fits a byte. A corpus word seen 3 times, with both averages 0,
        // gives 12 * log2(49), about 67.4, stored as 67. The ceiling of 255 is reached at an
        // estimate of roughly 156,000.
        const double score = std::round(12.0 * std::log2(1.0 + 16.0 * estimate));
        // The trie assigns its own ids during the build, so the score goes under that id and not
        // under the position in forms.
        scores[keyset[i].id()] = static_cast<std::uint8_t>(std::clamp(score, 0.0, 255.0));
    }

    // Pointwise mutual information of the two endings, in 1/16 nats.
    std::vector<std::int8_t> bigram(pairs.size(), 0);
    std::vector<double> left(kEndings), right(kEndings);
    for (int a = 0; a < kEndings; ++a) {
        for (int b = 0; b < kEndings; ++b) {
            left[a] += pairs[static_cast<std::size_t>(a) * kEndings + b];
            right[b] += pairs[static_cast<std::size_t>(a) * kEndings + b];
        }
    }
    if (pairTotal > 0) {
        const double n = static_cast<double>(pairTotal);
        for (int a = 0; a < kEndings; ++a) {
            for (int b = 0; b < kEndings; ++b) {
                // An ending seen fewer than 20 times on its side says too little; its cells stay
                // 0, which favours neither way.
                if (left[a] < 20 || right[b] < 20) {
                    continue;
                }
                // The added half keeps the logarithm finite for pairs that never occurred. With 7
                // sightings, totals of 100 and 200, and n of 10,000, the ratio is 7.5 * 10000 /
                // 20000 = 3.75, its log is 1.32, and 21 is stored.
                const double joint = pairs[static_cast<std::size_t>(a) * kEndings + b] + 0.5;
                const double pmi = std::log(joint * n / (left[a] * right[b]));
                bigram[static_cast<std::size_t>(a) * kEndings + b] =
                    static_cast<std::int8_t>(std::clamp(std::round(pmi * 16.0), -127.0, 127.0));
            }
        }
    }
    (void)endingTotals;

    // Letter trigrams of the dictionary's forms, each weighed by how often it
    // is used (so the many rare forms of one ending do not outweigh the words
    // in use), for words no list holds.
    std::vector<double> trigramCounts(vedomix::informal::kTrigrams, 0.0);
    for (std::size_t id = 0; id < dictionaryForms; ++id) {
        // Class 33 marks the edge of a word: two before the first letter and one after the last. A
        // two-letter word therefore adds three trigrams, the last of them ending in 33.
        int a = 33, b = 33;
        const std::string& key = forms[id];
        const auto used = counts.find(key);
        // The small base weight lets forms the corpus never shows still contribute their spelling.
        const double weight = 0.05 + (used == counts.end() ? 0.0 : used->second);
        for (std::size_t k = 0; k <= key.size(); ++k) {
            const int c = k < key.size()
                              ? vedomix::informal::LetterClass(static_cast<unsigned char>(key[k]))
                              : 33;
            trigramCounts[(a * vedomix::informal::kLetterClasses + b) *
                              vedomix::informal::kLetterClasses +
                          c] += weight;
            a = b;
            b = c;
        }
    }
    std::vector<std::uint8_t> trigram(vedomix::informal::kTrigrams, 255);
    for (int ab = 0; ab < vedomix::informal::kLetterClasses * vedomix::informal::kLetterClasses;
         ++ab) {
        // The sum runs over the third letter only, so p below is the chance of c given the two
        // letters before it.
        double total = 0;
        for (int c = 0; c < vedomix::informal::kLetterClasses; ++c) {
            total += trigramCounts[ab * vedomix::informal::kLetterClasses + c];
        }
        for (int c = 0; c < vedomix::informal::kLetterClasses; ++c) {
            // Adding 0.1 to each cell and to the total for each class keeps p above zero and the
            // row summing to 1. A context never seen gives all its letters equal chances.
            const double p = (trigramCounts[ab * vedomix::informal::kLetterClasses + c] + 0.1) /
                             (total + 0.1 * vedomix::informal::kLetterClasses);
            // Stored as a cost in 1/16 nats, so a larger number means a less likely letter: p of
            // 0.5 becomes 11.
            trigram[ab * vedomix::informal::kLetterClasses + c] =
                static_cast<std::uint8_t>(std::clamp(std::round(-std::log(p) * 16.0), 0.0, 255.0));
        }
    }

    marisa::Keyset englishKeys;
    {
        std::ifstream in(argv[4]);
        if (!in) {
            throw std::runtime_error(std::string("cannot read ") + argv[4]);
        }
        std::string line;
        while (std::getline(in, line)) {
            // Leaves out possessives and contractions such as "dog's".
            if (line.empty() || line.find('\'') != std::string::npos) {
                continue;
            }
            bool ascii = true;
            for (char& c : line) {
                if (c >= 'A' && c <= 'Z') {
                    c = static_cast<char>(c - 'A' + 'a');
                } else if (c < 'a' || c > 'z') {
                    // One character outside a to z, after lowering, drops the whole line. That
                    // includes a carriage return, so the list needs plain line feeds.
                    ascii = false;
                }
            }
            if (ascii) {
                englishKeys.push_back(line.data(), line.size());
            }
        }
    }
    marisa::Trie english;
    english.build(englishKeys, MARISA_DEFAULT_NUM_TRIES);

    const std::string outPath = argv[1];
    // Everything is written beside the target and renamed at the end, so a failed run does not
    // leave a half-written file under the final name.
    const std::string tempPath = outPath + ".part";
    std::FILE* out = std::fopen(tempPath.c_str(), "wb");
    if (out == nullptr) {
        throw std::runtime_error("cannot write " + tempPath);
    }
    vedomix::informal::DataHeader header{};
    std::memcpy(header.magic, vedomix::informal::kDataMagic, sizeof header.magic);
    header.version = vedomix::informal::kDataVersion;
    header.words = static_cast<std::uint32_t>(russian.num_keys());
    // Reserves room for the header while its offsets are still zero. They are filled in as each
    // section is written, and the header is written again at the end.
    std::fwrite(&header, sizeof header, 1, out);
    header.scoresOffset = static_cast<std::uint64_t>(std::ftell(out));
    std::fwrite(scores.data(), 1, scores.size(), out);
    Pad(out);
    header.bigramOffset = static_cast<std::uint64_t>(std::ftell(out));
    std::fwrite(bigram.data(), 1, bigram.size(), out);
    Pad(out);
    header.russianOffset = static_cast<std::uint64_t>(std::ftell(out));
    marisa::fwrite(out, russian);
    // Measured before padding, so the size covers the trie's own bytes and not the zeros that
    // align the next section.
    header.russianSize = static_cast<std::uint64_t>(std::ftell(out)) - header.russianOffset;
    Pad(out);
    header.englishOffset = static_cast<std::uint64_t>(std::ftell(out));
    marisa::fwrite(out, english);
    header.englishSize = static_cast<std::uint64_t>(std::ftell(out)) - header.englishOffset;
    Pad(out);
    header.trigramOffset = static_cast<std::uint64_t>(std::ftell(out));
    std::fwrite(trigram.data(), 1, trigram.size(), out);
    // Goes back over the placeholder with the completed header; the size is the same, so the
    // scores right behind it are untouched.
    std::fseek(out, 0, SEEK_SET);
    std::fwrite(&header, sizeof header, 1, out);
    // The writes above are not checked one by one. The stream's error flag is sticky and fseek
    // does not clear it, so an earlier failure, such as a full disk, is caught here before the
    // rename.
    if (std::fflush(out) != 0 || std::ferror(out) || std::fclose(out) != 0) {
        throw std::runtime_error("cannot write " + tempPath);
    }
    if (std::rename(tempPath.c_str(), outPath.c_str()) != 0) {
        throw std::runtime_error("cannot write " + outPath);
    }
    std::cerr << "informal data: " << dictionaryForms << " dictionary forms, "
              << forms.size() - dictionaryForms << " more from the corpus, " << english.num_keys()
              << " English words, " << pairTotal << " word pairs\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Failures thrown anywhere in Run end as one message and exit status 1, which lets a build
    // step stop; wrong usage returns 2 instead.
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "generate: " << error.what() << "\n";
        return 1;
    }
}
