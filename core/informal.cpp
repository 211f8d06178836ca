/*
 * Turns Russian typed in Latin letters back into Cyrillic and leaves English, names, paths and the
 * like as they were typed. A Dictionary maps a data file with word scores and letter statistics
 * into memory; a WordCache shares the readings found for a word between readers. A Reader cuts the
 * text into segments, classifies the words, lets neighbouring words settle the unclear ones,
 * learns the writer's spelling habits from the clear ones, and then writes out the best readings.
 * The learnt counts stay in the reader from one text to the next until they are reset or replaced.
 * A cached entry holds nothing learnt, so readers with different habits can share it, as long as
 * they use the same dictionary.
 */
#include "core/informal.h"

#include <fcntl.h>
#include <marisa.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "core/informal_data.h"
#include "core/paths.h"

#ifndef VEDOMIX_BUILD_INFORMAL_DATA
#define VEDOMIX_BUILD_INFORMAL_DATA ""
#endif

namespace vedomix::informal {

// ---------------------------------------------------------------- the data

struct Dictionary::Mapped {
    // MAP_FAILED marks that nothing is mapped, so the destructor can run on an object whose
    // opening stopped halfway.
    void* base = MAP_FAILED;
    std::size_t size = 0;
    // This and the three pointers below look into the mapping and own nothing; they are valid as
    // long as `base` is mapped.
    const DataHeader* header = nullptr;
    const std::uint8_t* scores = nullptr;
    const std::int8_t* bigram = nullptr;
    const std::uint8_t* trigram = nullptr;
    marisa::Trie russian;
    marisa::Trie english;
    ~Mapped() {
        if (base != MAP_FAILED) {
            munmap(base, size);
        }
    }
};

Dictionary::Dictionary() : mapped_(std::make_unique<Mapped>()) {}
Dictionary::~Dictionary() = default;

// Maps the file and checks it before handing it out. On failure the result is null and `error`,
// when given, receives the reason. Once the Dictionary object exists, an early return also unmaps
// the file through the destructor of Mapped.
std::unique_ptr<Dictionary> Dictionary::Open(const std::string& path, std::string* error) {
    const auto fail = [&](const std::string& why) -> std::unique_ptr<Dictionary> {
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    };
    // O_NONBLOCK keeps the call from waiting for a writer when the path names a FIFO, which the
    // type check below then refuses.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return fail(std::strerror(errno));
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return fail("not a regular file");
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // The header is read through a pointer into the mapping, so the file must at least be long
    // enough to hold it.
    if (size < sizeof(DataHeader)) {
        close(fd);
        return fail("not an informal data file");
    }
    std::unique_ptr<Dictionary> dictionary(new Dictionary());
    Mapped& m = *dictionary->mapped_;
    m.base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // A mapping outlives the descriptor it was made from, so the descriptor can go right away.
    close(fd);
    if (m.base == MAP_FAILED) {
        return fail(std::strerror(errno));
    }
    m.size = size;
    const auto* bytes = static_cast<const unsigned char*>(m.base);
    m.header = reinterpret_cast<const DataHeader*>(bytes);
    const DataHeader& h = *m.header;
    // Whether a table lies inside the file, at a multiple of 8. The length is compared with what
    // is left instead of being added to the offset, as a huge value could overflow the sum. In a
    // file of 100 bytes, offset 96 with length 8 fails, because 8 is more than the 4 left.
    const auto within = [&](std::uint64_t offset, std::uint64_t length) {
        return offset % 8 == 0 && offset <= size && length <= size - offset;
    };
    // The offsets are looked at after magic and version match, and the tables are touched only
    // after the offsets pass. The later lookups rely on this and do not compare with the file's
    // size again.
    if (std::memcmp(h.magic, kDataMagic, sizeof h.magic) != 0 || h.version != kDataVersion ||
        !within(h.scoresOffset, h.words) ||
        !within(h.bigramOffset, static_cast<std::uint64_t>(kEndings) * kEndings) ||
        !within(h.russianOffset, h.russianSize) || !within(h.englishOffset, h.englishSize) ||
        !within(h.trigramOffset, kTrigrams)) {
        return fail("not an informal data file of this version");
    }
    // The tries are used in place instead of being copied. marisa throws on data it cannot accept,
    // which becomes an ordinary failure here.
    try {
        m.russian.map(bytes + h.russianOffset, h.russianSize);
        m.english.map(bytes + h.englishOffset, h.englishSize);
    } catch (const marisa::Exception&) {
        return fail("damaged informal data file");
    }
    // Score uses a key's id as the index into the scores, and ids run from 0 to the number of keys
    // less one. Equal counts therefore keep each lookup inside the table.
    if (m.russian.num_keys() != h.words) {
        return fail("damaged informal data file");
    }
    m.scores = bytes + h.scoresOffset;
    m.bigram = reinterpret_cast<const std::int8_t*>(bytes + h.bigramOffset);
    m.trigram = bytes + h.trigramOffset;
    return dictionary;
}

namespace {
// An agent holds the state of a query, so it cannot be shared between threads. With one for each
// thread the const lookups can run at the same time; each sets its own query first and leaves
// nothing for the next to rely on.
marisa::Agent& LocalAgent() {
    thread_local marisa::Agent agent;
    return agent;
}
}  // namespace

// Asks the trie for the first word that begins with the key; one is enough for the answer. The
// search uses this to give up a path no word can complete.
bool Dictionary::HasPrefix(std::string_view key) const {
    marisa::Agent& agent = LocalAgent();
    agent.set_query(key.data(), key.size());
    return mapped_->russian.predictive_search(agent);
}

// Returns the stored byte, 0 to 255, or -1 for a word that is not in the list. 0 is thus a real
// score, and callers must test for a negative value.
int Dictionary::Score(std::string_view key) const {
    marisa::Agent& agent = LocalAgent();
    agent.set_query(key.data(), key.size());
    if (!mapped_->russian.lookup(agent)) {
        return -1;
    }
    return mapped_->scores[agent.key().id()];
}

bool Dictionary::IsEnglish(std::string_view lowerAscii) const {
    marisa::Agent& agent = LocalAgent();
    agent.set_query(lowerAscii.data(), lowerAscii.size());
    return mapped_->english.lookup(agent);
}

// How well one word ending follows another: the row is the earlier word's, the column the later
// one's. The value is signed and can speak for or against a reading; an ending outside the table,
// such as -1 for no word before, gives a neutral 0.
int Dictionary::Bigram(int previousEnding, int ending) const {
    if (previousEnding < 0 || ending < 0 || previousEnding >= kEndings || ending >= kEndings) {
        return 0;
    }
    return mapped_->bigram[static_cast<std::size_t>(previousEnding) * kEndings + ending];
}

// Reads a cube of letter classes stored flat, with the last letter running fastest. There is no
// range check, so each class must be from 0 up to but not including kLetterClasses.
int Dictionary::Trigram(int a, int b, int c) const {
    return mapped_->trigram[(a * kLetterClasses + b) * kLetterClasses + c];
}

std::size_t Dictionary::words() const { return mapped_->header->words; }

// Turns a Cyrillic word in UTF-8 into the form the Russian trie holds: one byte a letter, capitals
// folded to small letters, hyphens kept. Anything else in the word, a Latin letter for instance,
// makes the whole result empty.
std::string WordKey(std::string_view utf8) {
    std::string key;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto a = static_cast<unsigned char>(utf8[i]);
        if (a == '-') {
            key.push_back('-');
            ++i;
            continue;
        }
        // The letters wanted here start with the bytes D0 or D1 and take two bytes. The length
        // test catches a word cut off in the middle of a letter.
        if ((a != 0xD0 && a != 0xD1) || i + 1 >= utf8.size()) {
            return {};
        }
        // Five bits come from the first byte and six from the second: D0 81 gives 0x401, the
        // capital Ё, which the special case below turns into 0x451.
        char32_t c = ((a & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
        i += 2;
        if (c >= 0x410 && c <= 0x42F) {
            c += 0x20;
        } else if (c == 0x401) {
            c = 0x451;
        }
        if (c == 0x451) {
            key.push_back(static_cast<char>(kYo));
        } else if (c >= 0x430 && c <= 0x44F) {
            key.push_back(static_cast<char>(kFirstLetter + (c - 0x430)));
        } else {
            return {};
        }
    }
    return key;
}

std::string DataPath() {
    // A path from the environment wins without a look at the disk, so a wrong one shows up as a
    // failure to open and not as a quiet change to another file.
    if (const char* path = std::getenv("VEDOMIX_INFORMAL_DATA"); path != nullptr && *path != '\0') {
        return path;
    }
    const std::string installed = InstalledDataDir() + "/informal.dat";
    struct stat info {};
    // The build's own path is the last resort, taken when nothing is found at the installed place
    // and the build names a path. Otherwise the installed path is returned even if no file is
    // there.
    if (stat(installed.c_str(), &info) == 0 || std::strlen(VEDOMIX_BUILD_INFORMAL_DATA) == 0) {
        return installed;
    }
    return VEDOMIX_BUILD_INFORMAL_DATA;
}

// ---------------------------------------------------------------- spellings

namespace {

// A Russian letter (or pair) as it is typed: the Latin text and how likely a
// typist is to use it for that letter, before the text says otherwise.
struct Spelling {
    const char* russian;  // UTF-8
    const char* latin;    // lower case; "" for a letter left out
    double prior;
};

// Every common informal way of typing each letter. The priors of one letter
// add up to about 1; what a text shows replaces them as it is read.
// clang-format off
constexpr Spelling kSpellings[] = {
    {"а", "a", 1.0},
    {"б", "b", 1.0},
    {"в", "v", 0.95}, {"в", "w", 0.05},
    {"г", "g", 0.98}, {"г", "h", 0.02},
    {"д", "d", 1.0},
    {"е", "e", 0.86}, {"е", "ye", 0.07}, {"е", "je", 0.05}, {"е", "ie", 0.02},
    {"ё", "yo", 0.3}, {"ё", "jo", 0.15}, {"ё", "e", 0.45}, {"ё", "io", 0.1},
    {"ж", "zh", 0.65}, {"ж", "j", 0.15}, {"ж", "z", 0.1}, {"ж", "g", 0.05},
    {"з", "z", 0.97}, {"з", "3", 0.03},
    {"и", "i", 0.97}, {"и", "y", 0.03},
    {"й", "y", 0.45}, {"й", "j", 0.25}, {"й", "i", 0.3},
    {"к", "k", 0.96}, {"к", "c", 0.02}, {"к", "q", 0.02},
    {"л", "l", 1.0},
    {"м", "m", 1.0},
    {"н", "n", 1.0},
    {"о", "o", 1.0},
    {"п", "p", 1.0},
    {"р", "r", 1.0},
    {"с", "s", 0.98}, {"с", "c", 0.02},
    {"т", "t", 1.0},
    {"у", "u", 0.98}, {"у", "y", 0.02},
    {"ф", "f", 0.97}, {"ф", "ph", 0.03},
    {"х", "kh", 0.35}, {"х", "h", 0.4}, {"х", "x", 0.25},
    {"ц", "ts", 0.4}, {"ц", "c", 0.4}, {"ц", "tz", 0.1}, {"ц", "cz", 0.05},
    {"ч", "ch", 0.8}, {"ч", "4", 0.15}, {"ч", "tch", 0.05},
    {"ш", "sh", 0.83}, {"ш", "w", 0.15}, {"ш", "6", 0.02},
    {"щ", "shch", 0.35}, {"щ", "sch", 0.3}, {"щ", "sh", 0.1}, {"щ", "w", 0.1}, {"щ", "shh", 0.1}, {"щ", "sc", 0.05},
    {"ъ", "", 0.6}, {"ъ", "'", 0.2}, {"ъ", "`", 0.05}, {"ъ", "''", 0.05}, {"ъ", "j", 0.05},
    {"ы", "y", 0.75}, {"ы", "i", 0.2}, {"ы", "yi", 0.05},
    {"ь", "", 0.45}, {"ь", "'", 0.45}, {"ь", "`", 0.04}, {"ь", "j", 0.06},
    {"э", "e", 0.86}, {"э", "ae", 0.1}, {"э", "eh", 0.04},
    {"ю", "yu", 0.5}, {"ю", "ju", 0.2}, {"ю", "iu", 0.15}, {"ю", "u", 0.15},
    {"я", "ya", 0.6}, {"я", "ja", 0.2}, {"я", "ia", 0.15}, {"я", "'a", 0.05},
    {"кс", "x", 0.15}, {"кс", "ks", 0.85},
};
// clang-format on
constexpr std::size_t kSpellingCount = sizeof kSpellings / sizeof kSpellings[0];

// Letters as trie bytes: а..я then ё.
std::string TrieBytes(std::string_view utf8) {
    // Expects small Russian letters of two bytes each and does not check them, which suits the
    // fixed table above. "ж" is D0 B6, so 0x436, and becomes kFirstLetter + 6; a pair such as "кс"
    // becomes two bytes.
    std::string out;
    for (std::size_t i = 0; i + 1 < utf8.size(); i += 2) {
        const auto a = static_cast<unsigned char>(utf8[i]);
        const auto b = static_cast<unsigned char>(utf8[i + 1]);
        char32_t c = ((a & 0x1F) << 6) | (b & 0x3F);
        if (c == 0x451) {
            out.push_back(static_cast<char>(kYo));
        } else {
            out.push_back(static_cast<char>(kFirstLetter + (c - 0x430)));
        }
    }
    return out;
}

// The way back from a trie byte to UTF-8. kFirstLetter + 6 gives 0x436, as a capital 0x416,
// written as D0 96. The letter ё lies outside the row from а to я and has its own distance to the
// capital.
void AppendLetter(std::string& out, unsigned char letter, bool upper) {
    if (letter == '-') {
        out.push_back('-');
        return;
    }
    char32_t c = letter == kYo ? 0x451 : 0x430 + (letter - kFirstLetter);
    if (upper) {
        c = c == 0x451 ? 0x401 : c - 0x20;
    }
    // Two bytes are enough, since the code points made here lie between 0x401 and 0x451.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// The numbers are distances from а. The letter й is not among them, so both searches treat it as a
// consonant.
bool IsVowelByte(unsigned char letter) {
    // а е и о у ы э ю я, and ё
    static constexpr unsigned char vowels[] = {0, 5, 8, 14, 19, 27, 29, 30, 31};
    if (letter == kYo) {
        return true;
    }
    for (unsigned char v : vowels) {
        if (letter == kFirstLetter + v) {
            return true;
        }
    }
    return false;
}

bool IsSign(unsigned char letter) {
    return letter == kFirstLetter + 26 || letter == kFirstLetter + 28;  // ъ, ь
}

// The bytes of the space at `at` (ASCII, no-break, thin and the other
// Unicode spaces of general punctuation), or 0.
std::size_t SpaceLength(std::string_view text, std::size_t at) {
    // `at` must be inside the text. The result is a length in bytes, so callers can step over the
    // space whole: the thin space E2 80 89 gives 3, while the dash E2 80 94 is no space and gives
    // 0.
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        return 1;
    }
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xA0) {
        return 2;
    }
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
        const auto d = static_cast<unsigned char>(text[at + 2]);
        if (d <= 0x8A || d == 0xAF) {
            return 3;
        }
    }
    return 0;
}

// Letters beyond ASCII that a Latin word may be glued to: accented Latin
// (U+00C0..U+024F) and Cyrillic (U+0400..U+04FF), as UTF-8 lead bytes.
constexpr bool IsLetterLead(unsigned char c) { return c >= 0xC3 && c <= 0xD3; }

// Looks back over one two-byte letter: a lead byte in the range and then a continuation byte.
// Close to the start of the text, with fewer than two bytes before `at`, the answer is no.
bool LetterEndsAt(std::string_view text, std::size_t at) {
    return at >= 2 && IsLetterLead(static_cast<unsigned char>(text[at - 2])) &&
           (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80;
}

bool LetterStartsAt(std::string_view text, std::size_t at) {
    return at < text.size() && IsLetterLead(static_cast<unsigned char>(text[at]));
}

// Setting bit 0x20 folds the case before one range test. The neighbours stay out: "@" becomes
// 0x60, just below "a", and "[" becomes 0x7B, just above "z". Bytes from 0x80 up keep their high
// bit and fail too.
constexpr bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool IsQuote(unsigned char c) { return c == '\'' || c == '`'; }

// Changes ASCII capitals and nothing else, so the length stays the same and bytes of other letters
// pass through untouched.
std::string LowerAscii(std::string_view word) {
    std::string out(word);
    for (char& c : out) {
        if (IsUpper(static_cast<unsigned char>(c))) {
            c = static_cast<char>(c + 32);
        }
    }
    return out;
}

// Words that are only ever English in such a text, and the brands, formats
// and acronyms that are typed in Latin letters on purpose.
const std::unordered_set<std::string_view>& KeptWords() {
    // A word found here is kept as typed but has no say in whether its neighbours are English,
    // because such names turn up in Russian text as well. Entries must be in lower case, as the
    // lookup is made with the lowered word.
    static const std::unordered_set<std::string_view> words = {
        "iphone",   "ipad",     "ipod",       "imac",      "macbook",   "macos",   "ios",
        "android",  "windows",  "linux",      "ubuntu",    "debian",    "google",  "gmail",
        "youtube",  "github",   "gitlab",     "facebook",  "instagram", "twitter", "tiktok",
        "whatsapp", "telegram", "viber",      "skype",     "zoom",      "discord", "netflix",
        "spotify",  "amazon",   "apple",      "microsoft", "samsung",   "xiaomi",  "huawei",
        "nokia",    "sony",     "intel",      "amd",       "nvidia",    "wifi",    "usb",
        "pdf",      "docx",     "xlsx",       "pptx",      "txt",       "csv",     "html",
        "css",      "json",     "xml",        "sql",       "api",       "url",     "http",
        "https",    "ok",       "okay",       "lol",       "wtf",       "omg",     "btw",
        "imho",     "readme",   "sudo",       "git",       "npm",       "bash",    "cpu",
        "gpu",      "ram",      "ssd",        "hdd",       "pc",        "tv",      "dvd",
        "iso",      "zip",      "rar",        "exe",       "apk",       "app",     "vpn",
        "dns",      "ssh",      "ftp",        "chatgpt",   "bluetooth", "firefox", "chrome",
        "safari",   "excel",    "powerpoint", "outlook",   "photoshop", "office",  "pro",
        "max",      "mini",     "plus",       "ultra",     "air",
    };
    return words;
}

// Words that tell an English sentence: none of them reads as a common Russian word.
const std::unordered_set<std::string_view>& EnglishWords() {
    // A word found here is kept as typed and also counts as an English neighbour in Decide. Adding
    // a word that Russian writers type too would therefore change the reading of unclear words
    // around it, not just its own.
    static const std::unordered_set<std::string_view> words = {
        "the",     "and",   "is",    "are",    "was",   "were",     "you",      "your",  "we",
        "they",    "them",  "their", "its",    "this",  "that",     "these",    "those", "with",
        "for",     "of",    "have",  "has",    "had",   "will",     "would",    "can",   "could",
        "should",  "not",   "what",  "how",    "why",   "who",      "which",    "when",  "where",
        "hello",   "hi",    "hey",   "thanks", "thank", "please",   "yes",      "love",  "like",
        "just",    "get",   "got",   "from",   "about", "but",      "all",      "any",   "some",
        "more",    "very",  "good",  "great",  "cool",  "nice",     "best",     "new",   "free",
        "here",    "there", "our",   "he",     "she",   "him",      "his",      "been",  "does",
        "did",     "want",  "need",  "know",   "think", "see",      "look",     "today", "tomorrow",
        "meeting", "call",  "email", "file",   "link",  "update",   "download", "send",  "check",
        "make",    "work",  "sorry", "bye",    "happy", "birthday", "welcome",  "team",  "project",
    };
    return words;
}

}  // namespace

// ---------------------------------------------------------------- the cache

struct WordCache::Entry {
    // One Russian word the Latin text may stand for. The key and score come from the dictionary
    // and the rules tell how the letters were typed.
    struct Candidate {
        std::string key;
        int score = 0;
        // The ids of the spellings used, in order. Each reader adds up its own current costs for
        // them, which is how a shared entry can still be ranked by one writer's habits.
        std::vector<std::uint16_t> rules;
        double channel = 0;  // at the priors' costs: for the search's order only
    };
    std::vector<Candidate> candidates;
    bool english = false;      // in the English word list
    bool englishWord = false;  // tells an English sentence
    bool keptWord = false;     // a brand, format or acronym
};

// The map behind the cache, used by several readers at once. Lookups share the lock and additions
// take it alone. Entries are const once they are in, so a reader can go on using one without
// holding the lock.
struct WordCache::Impl {
    std::shared_mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const Entry>> map;
    // The number of words at which the map is emptied; the constructor of WordCache sets it before
    // use.
    std::size_t limit;

    std::shared_ptr<const Entry> Find(const std::string& word) {
        std::shared_lock lock(mutex);
        const auto it = map.find(word);
        return it == map.end() ? nullptr : it->second;
    }
    // The entry that is there, which may be another thread's.
    std::shared_ptr<const Entry> Add(const std::string& word, std::shared_ptr<const Entry> entry) {
        std::unique_lock lock(mutex);
        // The map is emptied as a whole when it is full, with no record of which words are old.
        // With a limit of 2, the third word drops the first two and stands alone.
        if (map.size() >= limit) {
            map.clear();  // readers keep the entries of their current block alive
        }
        // emplace leaves an entry that is already there and returns it, so two threads that worked
        // out the same word end up with one object.
        return map.emplace(word, std::move(entry)).first->second;
    }
};

WordCache::WordCache(std::size_t limit) : impl_(std::make_unique<Impl>()) {
    impl_->limit = std::max<std::size_t>(limit, 1);
}
WordCache::~WordCache() = default;

// ---------------------------------------------------------------- the reader

struct Reader::Impl {
    // Held by reference: the dictionary must live longer than the reader.
    const Dictionary& dictionary;

    // A row of the spelling table in the form the searches use. Its index in `rules` is the row's
    // index in the table, and the same number is the id found in candidates, costs and learnt
    // counts.
    struct Rule {
        std::string latin;
        std::string russian;  // trie bytes
        int group;            // index of the Russian letter (or pair)
        double prior;
    };
    std::vector<Rule> rules;
    // Rule ids by the first byte of their Latin text. There are 128 lists, so a byte from 0x80 up
    // must be turned away before it is used as an index.
    std::vector<std::vector<int>> byFirst = std::vector<std::vector<int>>(128);
    std::vector<int> silent;  // letters typed as nothing
    int groupCount = 0;
    std::vector<double> cost;     // -ln P(latin | letter), by rule
    std::vector<double> learned;  // uses seen in confident readings, by rule
    // The letter by letter reading weighs the spellings as the first pass
    // over the current text left them, and is computed once a word for it.
    std::vector<double> startCost;

    using Candidate = WordCache::Entry::Candidate;
    using Entry = WordCache::Entry;
    // Set when no shared cache was given. It must stay declared before `cache`, whose initialiser
    // reads it. A shared cache is not owned and has to outlive the reader.
    std::unique_ptr<WordCache> ownCache;
    WordCache::Impl* cache;
    std::unordered_map<std::string, std::string> fallbacks;  // for the current costs
    // Entries this reader used lately, reached without the lock. They stay valid when the shared
    // map is cleared, because the pointers share ownership.
    std::unordered_map<std::string, std::shared_ptr<const Entry>> recent;
    static constexpr std::size_t kRecent = 8192;
    std::vector<double> baseCost;  // the priors': the search's, the same for every reader
    static constexpr std::size_t kCandidates = 8;

    // One word's search.
    std::unordered_map<std::string, bool> prefixes;
    // From a Russian key to its place in `collected`, so a word reached by two spellings is listed
    // once.
    std::unordered_map<std::string, std::size_t> found;
    std::vector<Candidate> collected;
    // How many more calls of Search the current word may make. It bounds the time spent on a long
    // word that can be split in many ways.
    std::size_t budget = 0;

    // Builds the rules from the table and gives each distinct Russian letter or pair a group
    // number. Spellings compete within their group, so "кс" has its own shares and does not
    // disturb those of "к" and "с".
    Impl(const Dictionary& d, WordCache* shared)
        : dictionary(d),
          ownCache(shared == nullptr ? std::make_unique<WordCache>(16384) : nullptr),
          cache(shared == nullptr ? ownCache->impl_.get() : shared->impl_.get()) {
        std::vector<std::string> groups;
        for (std::size_t i = 0; i < kSpellingCount; ++i) {
            const std::string russian = TrieBytes(kSpellings[i].russian);
            auto at = std::find(groups.begin(), groups.end(), russian);
            if (at == groups.end()) {
                groups.push_back(russian);
                at = groups.end() - 1;
            }
            Rule rule{kSpellings[i].latin, russian, static_cast<int>(at - groups.begin()),
                      kSpellings[i].prior};
            const int id = static_cast<int>(rules.size());
            if (rule.latin.empty()) {
                silent.push_back(id);
            } else {
                byFirst[static_cast<unsigned char>(rule.latin[0])].push_back(id);
            }
            rules.push_back(std::move(rule));
        }
        groupCount = static_cast<int>(groups.size());
        learned.assign(rules.size(), 0.0);
        // With nothing learnt yet the costs are the plain priors, -ln 0.5 = 0.69 for "yu" as ю.
        // They must be copied to baseCost at this point, as later calls mix in the habits.
        Recost();
        baseCost = cost;
        Restart();
    }

    // Takes over the current costs for the letter by letter reading. Its remembered results were
    // made with the old costs, so they have to be dropped in the same step.
    void Restart() {
        startCost = cost;
        fallbacks.clear();
    }

    // Turns learnt uses into costs. The priors count as four uses of each letter, so a short text
    // shifts them gently and a long one outweighs them. After four uses of "x" for х, its share is
    // (4 + 4 * 0.25) / (4 + 4) = 0.625, while "kh" drops from 0.35 to 1.4 / 8 = 0.175.
    void Recost() {
        constexpr double kPriorWeight = 4.0;
        std::vector<double> totals(groupCount, 0.0);
        for (std::size_t i = 0; i < rules.size(); ++i) {
            totals[rules[i].group] += learned[i];
        }
        cost.resize(rules.size());
        for (std::size_t i = 0; i < rules.size(); ++i) {
            const double p = (learned[i] + kPriorWeight * rules[i].prior) /
                             (totals[rules[i].group] + kPriorWeight);
            // The floor keeps a spelling that was never seen possible: its cost stays at or below
            // about 9.2 however many uses of its rivals pile up.
            cost[i] = -std::log(std::max(p, 1e-4));
        }
    }

    // Remembers the answers for one word, since different splits of the Latin text often meet in
    // the same Russian beginning. Lookup empties the map before each search.
    bool Prefix(const std::string& key) {
        const auto it = prefixes.find(key);
        if (it != prefixes.end()) {
            return it->second;
        }
        const bool has = dictionary.HasPrefix(key);
        prefixes.emplace(key, has);
        return has;
    }

    // Walks through the ways to read the word from `pos` on, depth first. `key` and `used` hold
    // the path so far and are shared by all levels, so each step undoes what it added before the
    // next is tried. The walk ends because a typed spelling uses up at least one character and two
    // silent signs cannot follow each other.
    void Search(const std::string& word, std::size_t pos, std::string& key,
                std::vector<std::uint16_t>& used, double channel, bool afterSilent) {
        // Gives up on a path whose spellings are too unlikely together, or when the word has used
        // up its budget. What was collected until then still counts.
        if (budget == 0 || channel > 24.0) {
            return;
        }
        --budget;
        // The end of the word records a result but does not return, because a silent sign may
        // still follow: "den" can give ден and, one step further, день.
        if (pos == word.size()) {
            const int score = dictionary.Score(key);
            if (score >= 0) {
                const auto it = found.find(key);
                if (it == found.end()) {
                    found.emplace(key, collected.size());
                    collected.push_back({key, score, used, channel});
                } else if (collected[it->second].channel > channel) {
                    // The same Russian word came by a cheaper split of the Latin text, so its
                    // rules replace the earlier ones. The score depends on the word alone and
                    // stays.
                    collected[it->second].rules = used;
                    collected[it->second].channel = channel;
                }
            }
        }
        // At the end of the word this is 0 and the spellings are skipped, which leaves just the
        // silent signs to try.
        const auto first = pos < word.size() ? static_cast<unsigned char>(word[pos]) : 0;
        if (pos < word.size() && first < 128) {
            for (int id : byFirst[first]) {
                const Rule& rule = rules[id];
                if (word.compare(pos, rule.latin.size(), rule.latin) != 0) {
                    continue;
                }
                key += rule.russian;
                // Goes on only if some dictionary word begins with these letters. This check cuts
                // off most useless paths long before the end of the word.
                if (Prefix(key)) {
                    used.push_back(static_cast<std::uint16_t>(id));
                    Search(word, pos + rule.latin.size(), key, used, channel + baseCost[id], false);
                    used.pop_back();
                }
                key.resize(key.size() - rule.russian.size());
            }
        }
        // A soft or hard sign typed as nothing: only after a consonant.
        if (!afterSilent && !key.empty()) {
            // Vowels and signs cannot take a sign after them. Together with `afterSilent` this
            // keeps the step, which uses up no Latin text, from repeating at one place.
            const auto last = static_cast<unsigned char>(key.back());
            if (last != '-' && !IsVowelByte(last) && !IsSign(last)) {
                for (int id : silent) {
                    key += rules[id].russian;
                    if (Prefix(key)) {
                        used.push_back(static_cast<std::uint16_t>(id));
                        // `pos` stays where it is, since the sign has no Latin text.
                        Search(word, pos, key, used, channel + baseCost[id], true);
                        used.pop_back();
                    }
                    key.resize(key.size() - rules[id].russian.size());
                }
            }
        }
    }

    // Returns the entry for a word in lower case, from this reader's map, then from the cache, and
    // by a search as a last step. A word without any Russian reading gets an entry too, with no
    // candidates, so it is not searched again while it is remembered.
    std::shared_ptr<const Entry> Lookup(const std::string& lower) {
        // This reader's own copy of the words it met lately first: no lock.
        if (const auto it = recent.find(lower); it != recent.end()) {
            return it->second;
        }
        if (recent.size() >= kRecent) {
            recent.clear();
        }
        if (auto found = cache->Find(lower)) {
            recent.emplace(lower, found);
            return found;
        }
        auto entry = std::make_shared<Entry>();
        // The working state still holds the previous word and must be emptied; a stale index in
        // `found` would point into the wrong list.
        prefixes.clear();
        found.clear();
        collected.clear();
        budget = 20000;
        std::string key;
        std::vector<std::uint16_t> used;
        Search(lower, 0, key, used, 0.0, false);
        // Ranks by the word's score less the cost of its spelling at the prior costs. A reader's
        // own costs must stay out of this, because the result goes into the shared cache.
        std::sort(collected.begin(), collected.end(), [](const Candidate& a, const Candidate& b) {
            return a.score * kScoreToNats - a.channel > b.score * kScoreToNats - b.channel;
        });
        // The readings that could still win once the costs are learnt.
        while (!collected.empty() &&
               (collected.size() > kCandidates ||
                collected.back().score * kScoreToNats - collected.back().channel <
                    collected.front().score * kScoreToNats - collected.front().channel - 12.0)) {
            // At most kCandidates readings stay, and none that is more than 12 nats behind the
            // best. The list is sorted, so cutting from the end is enough.
            collected.pop_back();
        }
        collected.shrink_to_fit();
        entry->candidates = std::move(collected);
        collected = {};
        std::string plain;
        for (char c : lower) {
            if (IsAsciiLetter(static_cast<unsigned char>(c))) {
                plain.push_back(c);
            }
        }
        // Equal lengths mean that the word has letters only. One with a digit or an apostrophe,
        // like "4to", is not looked up as English.
        entry->english = plain.size() == lower.size() && dictionary.IsEnglish(plain);
        entry->englishWord = EnglishWords().contains(lower);
        entry->keptWord = KeptWords().contains(lower);
        // Another thread may have added the word meanwhile. Its entry is the one kept here as
        // well, so that the copies do not multiply.
        auto added = cache->Add(lower, std::move(entry));
        recent.emplace(lower, added);
        return added;
    }

    // A score rises by 12 for each doubling of the weight, so a difference of 12 is 0.69 nats and
    // a score of 120 is worth 6.93.
    static constexpr double kScoreToNats = 0.057762265;  // ln 2 / 12: the file's log scale
    // A table value of 16 is worth half a nat. As the values are signed bytes, the ending before
    // can move a reading by no more than 4 nats.
    static constexpr double kBigramWeight = 0.5 / 16.0;

    // What the candidate's spelling costs with this reader's present habits. The `channel` stored
    // in the candidate is at the priors and must not stand in for it.
    double Channel(const Candidate& candidate) const {
        double channel = 0;
        for (std::uint16_t id : candidate.rules) {
            channel += cost[id];
        }
        return channel;
    }

    // The best candidate (index) with the ending before, and its lead over the
    // next; -1 when there is none.
    int Best(const Entry& entry, int previousEnding, double* lead, double* bestTotal) const {
        // One pass keeps the two highest totals. On a tie the earlier candidate wins with a lead
        // of 0. A single candidate has an infinite lead, since nothing comes second, and so counts
        // as clear.
        int best = -1;
        double first = -std::numeric_limits<double>::infinity();
        double second = first;
        for (std::size_t i = 0; i < entry.candidates.size(); ++i) {
            const Candidate& c = entry.candidates[i];
            double total = c.score * kScoreToNats - Channel(c);
            if (previousEnding >= 0) {
                total += kBigramWeight * dictionary.Bigram(previousEnding, EndingClass(c.key));
            }
            if (total > first) {
                second = first;
                first = total;
                best = static_cast<int>(i);
            } else if (total > second) {
                second = total;
            }
        }
        if (lead != nullptr) {
            *lead = first - second;
        }
        if (bestTotal != nullptr) {
            *bestTotal = first;
        }
        return best;
    }

    // ---- the text

    enum class Kind { Copy, Word };
    // A piece of the text as byte offsets. The segments follow each other without gaps or
    // overlaps, so joining them unchanged gives back the text; Read depends on this to keep what
    // it does not translate.
    struct Segment {
        std::size_t begin, end;
        Kind kind;
        std::size_t line;
        std::size_t clause;  // counts sentence ends, colons, quotes and brackets
        bool joined;         // only spaces since the previous word
    };

    static bool Protected(std::string_view chunk) {
        // Addresses, handles, tags, paths and names of files stay whole.
        std::size_t a = 0, b = chunk.size();
        static constexpr std::string_view edge = "()[]{}<>\"'.,!?;:«»";
        while (a < b && edge.find(chunk[a]) != std::string_view::npos) {
            ++a;
        }
        while (b > a && edge.find(chunk[b - 1]) != std::string_view::npos) {
            --b;
        }
        const std::string_view core = chunk.substr(a, b - a);
        // Nothing but punctuation is left to the ordinary splitting, which copies it anyway.
        if (core.empty()) {
            return false;
        }
        const std::string lower = LowerAscii(core);
        if (core.find("://") != std::string_view::npos || lower.starts_with("www.") ||
            lower == "wi-fi" || lower == "e-mail" || lower == "t-shirt") {
            return true;
        }
        // A mark in front makes a tag, a handle or an amount, as in "#tema" or "$5"; the mark
        // alone does not.
        if (core[0] == '#' || core[0] == '@' || core[0] == '$' || core[0] == '~' ||
            core[0] == '%') {
            return core.size() > 1;
        }
        // A path starts at a root, home or here, or has more than its
        // slashes to it ("и/или" is no path, "src/main.cpp" and "a/b/c" are).
        const auto slashes = std::count(core.begin(), core.end(), '/');
        if (slashes > 0 && (core[0] == '/' || core[0] == '.' || slashes > 1 ||
                            core.find_first_of(".0123456789") != std::string_view::npos)) {
            return true;
        }
        for (std::size_t i = 0; i < core.size(); ++i) {
            const char c = core[i];
            if (c == '@' || c == '\\' || c == '_' || c == '=' || c == '<' || c == '>') {
                return true;
            }
            // A dot counts between two letters or digits, as in "main.cpp" or "3.5". In "da...net"
            // no dot has such a character on both sides, so that chunk is split into words as
            // usual.
            if (c == '.' && i > 0 && i + 1 < core.size() &&
                (IsAsciiLetter(core[i - 1]) || IsDigit(core[i - 1])) &&
                (IsAsciiLetter(core[i + 1]) || IsDigit(core[i + 1]))) {
                return true;
            }
        }
        return false;
    }

    // Cuts the text into words to be read and pieces to be copied. It goes chunk by chunk between
    // spaces: a protected chunk is copied whole, others are split where letters begin and end.
    // Line and clause numbers are noted on the way, for Decide to tell which words stand together.
    static std::vector<Segment> Split(std::string_view text) {
        std::vector<Segment> out;
        std::size_t line = 0, clause = 0;
        bool joined = false;
        // Adds a piece to copy, unless it is empty. A piece with a sentence mark, a bracket or a
        // quote raises the clause number first, so the words after it belong to a new clause. A
        // comma does not.
        const auto copy = [&](std::size_t a, std::size_t b) {
            if (a < b) {
                const std::string_view piece = text.substr(a, b - a);
                if (piece.find_first_of(".!?:;\"()[]\n") != std::string_view::npos ||
                    piece.find("«") != std::string_view::npos ||
                    piece.find("»") != std::string_view::npos) {
                    ++clause;
                }
                out.push_back({a, b, Kind::Copy, line, clause, false});
            }
        };
        std::size_t i = 0;
        while (i < text.size()) {
            if (SpaceLength(text, i) > 0) {
                std::size_t j = i;
                while (j < text.size()) {
                    const std::size_t length = SpaceLength(text, j);
                    if (length == 0) {
                        break;
                    }
                    // A new line also breaks the link between two words, although only space lies
                    // between them.
                    if (text[j] == '\n') {
                        ++line;
                        joined = false;
                    }
                    j += length;
                }
                copy(i, j);
                i = j;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && SpaceLength(text, end) == 0) {
                ++end;
            }
            const std::string_view chunk = text.substr(i, end - i);
            // Protected chunks go into the output as they are, and the word after one starts
            // without an ending before it.
            if (Protected(chunk)) {
                copy(i, end);
                joined = false;
                i = end;
                continue;
            }
            std::size_t at = i;
            while (at < end) {
                const auto ch = static_cast<unsigned char>(text[at]);
                // A word may start with a digit if a letter follows at once, which lets "4to" be
                // read as что.
                const bool starts =
                    IsAsciiLetter(ch) || (IsDigit(ch) && at + 1 < end &&
                                          IsAsciiLetter(static_cast<unsigned char>(text[at + 1])));
                if (!starts) {
                    // Everything up to the next possible start of a word is copied as one piece. A
                    // hyphen ends up here, so "kto-to" gives two words that are not joined.
                    std::size_t j = at + 1;
                    while (j < end) {
                        const auto n = static_cast<unsigned char>(text[j]);
                        if (IsAsciiLetter(n) ||
                            (IsDigit(n) && j + 1 < end &&
                             IsAsciiLetter(static_cast<unsigned char>(text[j + 1])))) {
                            break;
                        }
                        ++j;
                    }
                    copy(at, j);
                    joined = false;
                    at = j;
                    continue;
                }
                std::size_t j = at;
                bool letters = false, otherDigits = false;
                while (j < end) {
                    const auto n = static_cast<unsigned char>(text[j]);
                    if (IsAsciiLetter(n)) {
                        letters = true;
                    } else if (IsDigit(n)) {
                        // The table has spellings with 3, 4 and 6 for з, ч and ш. Another digit
                        // marks a model or a number, so "win10" is copied whole.
                        otherDigits = otherDigits || (n != '3' && n != '4' && n != '6');
                    } else if (IsQuote(n) && j > at &&
                               (IsAsciiLetter(static_cast<unsigned char>(text[j - 1])) ||
                                IsQuote(static_cast<unsigned char>(text[j - 1])))) {
                        // a sign typed as an apostrophe: kept in the word
                    } else {
                        break;
                    }
                    ++j;
                }
                // A word glued to other letters (Cyrillic, accented) or to
                // other digits is no informal Russian word.
                const bool glued = LetterEndsAt(text, at) || LetterStartsAt(text, j);
                // Whether the word began right after an apostrophe, which decides below how one at
                // its end is taken.
                const bool quoted = at > i && IsQuote(static_cast<unsigned char>(text[at - 1]));
                std::size_t wordEnd = j;
                if (quoted) {
                    // 'privet': the closing quote is no soft sign.
                    while (wordEnd > at && IsQuote(static_cast<unsigned char>(text[wordEnd - 1]))) {
                        --wordEnd;
                    }
                }
                // The whole run is copied, quotes included, and the word that follows is not
                // joined to it.
                if (!letters || otherDigits || glued) {
                    copy(at, j);
                    joined = false;
                } else {
                    // The segment takes the value `joined` had before this word, and the flag is
                    // then set for the next one. A closing quote that was cut off clears it again.
                    out.push_back({at, wordEnd, Kind::Word, line, clause, joined});
                    joined = true;
                    copy(wordEnd, j);
                    if (wordEnd != j) {
                        joined = false;
                    }
                }
                at = j;
            }
            // Only spaces may stand between two joined words.
            if (!out.empty() && out.back().kind == Kind::Copy) {
                joined = false;
            }
            i = end;
        }
        return out;
    }

    // What Read does with a word: Keep copies the typed text, Russian takes the best dictionary
    // candidate, Fallback spells the word letter by letter.
    enum class Verdict { Keep, Russian, Fallback };
    struct Word {
        std::string lower;
        std::shared_ptr<const Entry> entry;
        // Settles the verdict as Keep before anything else is looked at, even if the word has
        // Russian readings.
        bool forcedKeep = false;
        // Any sign of English, the large word list included. This feeds `cls`, and unlike
        // `forcedKeep` it can still be outvoted.
        bool english = false;
        bool translitLooking = false;
        bool allCaps = false;
        int cls = 0;  // 1 Russian only, 2 English only, 3 both, 0 neither
        Verdict verdict = Verdict::Keep;
        int chosen = -1;
    };

    // Letter groups typical of typed Russian. In Decide they protect an unknown word from being
    // kept just for looking English, or for being short and in capitals.
    static bool LooksTranslit(std::string_view lower) {
        static constexpr std::string_view marks[] = {"zh", "kh", "sh", "ch", "ts", "ya", "yu",
                                                     "yo", "ja", "ju", "'",  "4",  "iu", "ia"};
        for (std::string_view mark : marks) {
            if (lower.find(mark) != std::string_view::npos) {
                return true;
            }
        }
        return false;
    }

    // Groups that are common in English but rare in typed Russian.
    static bool LooksEnglish(std::string_view lower) {
        static constexpr std::string_view marks[] = {"th",  "wh", "oo", "ee", "ck", "ght", "tion",
                                                     "ing", "ea", "ou", "q",  "wr", "aw",  "ow"};
        for (std::string_view mark : marks) {
            if (lower.find(mark) != std::string_view::npos) {
                return true;
            }
        }
        // A final "e" suggests English unless it ends "ye" or "je", both of which are spellings of
        // a Russian ending. The length test comes first so that the letter before the last exists.
        return lower.size() > 2 && lower.back() == 'e' && lower[lower.size() - 2] != 'y' &&
               lower[lower.size() - 2] != 'j';
    }

    // Gathers what can be said of a word by itself, without its neighbours: its case, its shape
    // and its entry from the cache. Decide needs this for the whole text before it can settle a
    // single unclear word.
    Word Classify(std::string_view typed) {
        Word w;
        w.lower = LowerAscii(typed);
        bool upper = false, lowerSeen = false, mixed = false;
        int letters = 0;
        for (std::size_t i = 0; i < typed.size(); ++i) {
            const auto c = static_cast<unsigned char>(typed[i]);
            if (!IsAsciiLetter(c)) {
                continue;
            }
            ++letters;
            if (IsUpper(c)) {
                upper = true;
                // A capital after a small letter, as in "YouTube", marks a name and keeps the word
                // as typed.
                mixed = mixed || lowerSeen;
            } else {
                lowerSeen = true;
            }
        }
        w.allCaps = upper && !lowerSeen && letters >= 2;
        w.translitLooking = LooksTranslit(w.lower);
        std::string_view base = w.lower;
        static constexpr std::string_view contractions[] = {"n't", "'s", "'re", "'ll",
                                                            "'ve", "'m", "'d"};
        bool contraction = false;
        for (std::string_view tail : contractions) {
            // The word must be longer than the tail, so a bare "'s" is no contraction.
            if (base.size() > tail.size() && base.ends_with(tail)) {
                contraction = true;
            }
        }
        w.entry = Lookup(w.lower);
        const bool english = w.entry->englishWord;
        // `english` is here the short list of words that tell a sentence; the large dictionary
        // alone does not force a word to stay, since many of its words are also Russian ones in
        // Latin letters.
        w.forcedKeep = mixed || english || contraction || w.entry->keptWord;
        w.english = w.entry->english || english || contraction;
        const bool russian = !w.entry->candidates.empty();
        w.cls = russian ? (w.english ? 3 : 1) : (w.english ? 2 : 0);
        return w;
    }

    // Writes a trie key as Cyrillic with the case of the typed word. Capitals cannot be carried
    // over letter for letter, as the lengths differ, so three patterns are told apart: all
    // capitals, a capital first, and small letters.
    std::string Render(std::string_view typed, const std::string& key) const {
        bool upper = false, lowerSeen = false, first = false;
        int letters = 0;
        for (std::size_t i = 0; i < typed.size(); ++i) {
            const auto c = static_cast<unsigned char>(typed[i]);
            if (!IsAsciiLetter(c)) {
                continue;
            }
            if (letters == 0) {
                first = IsUpper(c);
            }
            ++letters;
            if (IsUpper(c)) {
                upper = true;
            } else {
                lowerSeen = true;
            }
        }
        // A single typed capital does not make the whole word capital when it stands for more than
        // one letter: "X" read as кс gives "Кс". "SHCHI" gives "ЩИ" and "Shchi" gives "Щи".
        const bool all = upper && !lowerSeen && (letters >= 2 || key.size() == 1);
        std::string out;
        out.reserve(key.size() * 2);
        for (std::size_t i = 0; i < key.size(); ++i) {
            AppendLetter(out, static_cast<unsigned char>(key[i]), all || (first && i == 0));
        }
        return out;
    }

    // A letter by letter reading for words no list holds: the likeliest path
    // through the same spellings, with the letters weighed by how Russian
    // words go on from the two letters before.
    std::string Fallback(std::string_view typed) {
        // Results are kept by the lowered word and the case is put back afterwards, so "Slovo" and
        // "slovo" share one computation.
        std::string lower = LowerAscii(typed);
        auto it = fallbacks.find(lower);
        if (it == fallbacks.end()) {
            std::string key = FallbackKey(lower);
            it = fallbacks.emplace(std::move(lower), std::move(key)).first;
        }
        // An empty key means that no reading was found, and the typed text is returned unchanged.
        return it->second.empty() ? std::string(typed) : Render(typed, it->second);
    }

    // Finds the cheapest way to cover the word with spellings, place by place. A state is the last
    // two letters, which is all the trigram costs look back on, and for each state at a place only
    // the cheapest path is kept. The result is a trie key, empty when some part of the word fits
    // no spelling.
    std::string FallbackKey(const std::string& lower) {
        const std::size_t n = lower.size();
        // A step on a path: the classes of the last two letters, the cost so far, the node it came
        // from and the rule that led here. The link is an index, as pointers would not survive the
        // growth of the vector.
        struct Node {
            int a, b;
            double cost;
            int back;
            int rule;
        };
        std::vector<Node> nodes;
        // At each place: (letters before, after a silent sign) -> node.
        std::vector<std::unordered_map<int, int>> at(n + 1);
        const auto relax = [&](std::size_t pos, int a, int b, bool silentBefore, double cost,
                               int back, int rule) {
            // Packs the state into one number. It is unique because the second class is below
            // kLetterClasses and the flag takes the last bit.
            const int key = (a * kLetterClasses + b) * 2 + (silentBefore ? 1 : 0);
            const auto it = at[pos].find(key);
            if (it == at[pos].end()) {
                at[pos].emplace(key, static_cast<int>(nodes.size()));
                nodes.push_back({a, b, cost, back, rule});
            } else if (nodes[it->second].cost > cost) {
                // The cheaper path takes over the node in place, so the index kept in the map
                // stays right.
                nodes[it->second] = {a, b, cost, back, rule};
            }
        };
        // Adds up the cost of going on with these letters and moves the two-letter window along.
        // `a` and `b` are changed for the caller, who then uses them as the new state.
        const auto letters = [&](int& a, int& b, const std::string& russian) {
            double c = 0;
            for (char letter : russian) {
                const int k = LetterClass(static_cast<unsigned char>(letter));
                c += dictionary.Trigram(a, b, k) / 16.0;
                a = b;
                b = k;
            }
            return c;
        };
        // Class 33 stands for the edge of a word and fills the window at the start. Rule -1 marks
        // the node at which the walk back stops.
        relax(0, 33, 33, false, 0.0, -1, -1);
        // Places are taken from left to right, and a typed spelling leads to a later place. So the
        // nodes of a place have their final costs before longer paths are built on them.
        for (std::size_t pos = 0; pos <= n; ++pos) {
            // A sign typed as nothing, then every spelling that starts here.
            std::vector<int> here;
            // The indices are copied out first, since relax adds to this same map during the loop
            // and could upset the iteration.
            for (const auto& [key, index] : at[pos]) {
                here.push_back(index);
            }
            for (const int index : here) {
                const Node node = nodes[index];
                // Classes below 32 are turned back into letter bytes for the tests. Higher ones,
                // the word edge among them, do not count as consonants, so no sign is guessed
                // after them.
                const bool consonant = node.b < 32 && !IsVowelByte(kFirstLetter + node.b) &&
                                       !IsSign(kFirstLetter + node.b);
                if (pos == 0 || !consonant) {
                    continue;
                }
                // A sign no one typed is guessed only where the letters
                // around it all but ask for it.
                for (int id : silent) {
                    int a = node.a, b = node.b;
                    const double c =
                        node.cost + startCost[id] + 4.0 + letters(a, b, rules[id].russian);
                    relax(pos, a, b, true, c, index, id);
                }
            }
            // At the end of the word the signs above were still to be tried, but no Latin text is
            // left.
            if (pos == n) {
                break;
            }
            // Taken afresh, so that the states just reached through a silent sign are carried on
            // as well.
            here.clear();
            for (const auto& [key, index] : at[pos]) {
                here.push_back(index);
            }
            const auto first = static_cast<unsigned char>(lower[pos]);
            // The rule lists cover ASCII only. The empty result makes the caller keep the word as
            // typed.
            if (first >= 128) {
                return {};
            }
            // A Latin text that spells one letter is read as that letter
            // before it is read as pieces: "shch" is щ more than ш and ч.
            std::size_t longest = 0;
            for (int id : byFirst[first]) {
                if (lower.compare(pos, rules[id].latin.size(), rules[id].latin) == 0) {
                    longest = std::max(longest, rules[id].latin.size());
                }
            }
            for (const int index : here) {
                for (int id : byFirst[first]) {
                    const Rule& rule = rules[id];
                    if (lower.compare(pos, rule.latin.size(), rule.latin) != 0) {
                        continue;
                    }
                    // A copy and not a reference, because relax may grow the vector and move the
                    // nodes.
                    const Node node = nodes[index];
                    int a = node.a, b = node.b;
                    // Each character by which a spelling falls short of the longest one costs 1.5.
                    // On "shch" the longest is 4, so reading "sh" as ш pays 3.0 while щ pays
                    // nothing extra.
                    const double shorter = 1.5 * static_cast<double>(longest - rule.latin.size());
                    const double c =
                        node.cost + startCost[id] + shorter + letters(a, b, rule.russian);
                    relax(pos + rule.latin.size(), a, b, false, c, index, id);
                }
            }
        }
        int best = -1;
        double bestCost = std::numeric_limits<double>::infinity();
        for (const auto& [key, index] : at[n]) {
            const Node& node = nodes[index];
            // Adds the cost of the word ending after its last two letters, with 33 as the edge
            // again. Without it an unlikely ending would go unpunished.
            const double c = node.cost + dictionary.Trigram(node.a, node.b, 33) / 16.0;
            if (c < bestCost) {
                bestCost = c;
                best = index;
            }
        }
        if (best < 0 || n == 0) {
            return {};
        }
        std::vector<int> path;
        // Follows the links from the best end back to the start node. The rules come out last to
        // first, so the key is put together in reverse.
        for (int index = best; index >= 0 && nodes[index].rule >= 0; index = nodes[index].back) {
            path.push_back(nodes[index].rule);
        }
        std::string key;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            key += rules[*it].russian;
        }
        return key;
    }

    // Gives each word its verdict. Forced words stay and words with only Russian readings are
    // Russian; the others look at their neighbours. The votes come from the classes found earlier
    // and not from verdicts, so the order in which words are settled makes no difference.
    void Decide(std::vector<Word>& words, const std::vector<Segment>& segments,
                const std::vector<std::size_t>& at) {
        // Words that could be either: the nearest clear words of the line decide.
        for (std::size_t i = 0; i < words.size(); ++i) {
            Word& w = words[i];
            if (w.forcedKeep) {
                w.verdict = Verdict::Keep;
                continue;
            }
            if (w.cls == 1) {
                w.verdict = Verdict::Russian;
                continue;
            }
            // The clause first; where it says nothing, the whole line.
            int ru = 0, en = 0;
            const auto count = [&](bool sameClause) {
                ru = en = 0;
                const Segment& here = segments[at[i]];
                // Looks outwards by pairs, up to 12 words away, until 6 clear ones are found; as
                // both sides of a pair are counted, the sum can reach 7.
                for (std::size_t d = 1, seen = 0; d <= 12 && seen < 6; ++d) {
                    for (const std::size_t j : {i - d, i + d}) {
                        // Before the first word `i - d` wraps round to a huge number, so this one
                        // comparison catches both ends of the list.
                        if (j >= words.size() || segments[at[j]].line != here.line ||
                            (sameClause && segments[at[j]].clause != here.clause)) {
                            continue;
                        }
                        if (words[j].cls == 1 && !words[j].forcedKeep) {
                            ++ru;
                            ++seen;
                        } else if ((words[j].cls == 2 && !words[j].forcedKeep) ||
                                   words[j].entry->englishWord) {
                            // Brands and acronyms are typed in either language.
                            ++en;
                            ++seen;
                        }
                    }
                }
            };
            count(true);
            // A draw, with no votes at all or as many on both sides, widens the view from the
            // clause to the line.
            if (ru == en) {
                count(false);
            }
            if (w.cls == 2) {
                w.verdict = Verdict::Keep;
            } else if (w.cls == 3) {
                double total = 0;
                Best(*w.entry, -1, nullptr, &total);
                if (en > ru) {
                    w.verdict = Verdict::Keep;
                } else if (ru > en) {
                    w.verdict = Verdict::Russian;
                } else {
                    // With the neighbours undecided, the word's own weight counts. A score of 60
                    // and a spelling cost of 0.5 give 3.47 - 0.5 = 2.97, enough for Russian; a
                    // score of 40 is worth 2.31 at most and the word stays.
                    w.verdict = total >= 2.5 ? Verdict::Russian : Verdict::Keep;
                }
            } else {
                // Digits stand for letters only in words the lists know ("4to").
                const bool acronym = w.allCaps && w.lower.size() <= 5 && !w.translitLooking;
                const bool digits = w.lower.find_first_of("0123456789") != std::string::npos;
                // Neither list knows the word, so its shape decides. Without a sign of English the
                // verdict is Fallback: an unknown word is taken for Russian.
                if (acronym || digits || (en > ru && !w.translitLooking) ||
                    (LooksEnglish(w.lower) && !w.translitLooking)) {
                    w.verdict = Verdict::Keep;
                } else {
                    w.verdict = Verdict::Fallback;
                }
            }
        }
    }

    // A second reading within this much of the first (in nats, about five
    // times less likely) makes the word a close call.
    static constexpr double kClose = 1.6;
    // The most other readings offered for a close call, not counting the chosen one and the typed
    // text.
    static constexpr std::size_t kChoices = 4;

    // The readings of a close call: the one chosen, then the others within
    // kClose of it, best first; empty when no other comes that near.
    std::vector<int> CloseOthers(const Entry& entry, int previousEnding, int chosen) const {
        // The totals must be worked out as in Best and with the same ending before, or the chosen
        // reading would not be the highest and the distances would mean nothing.
        std::vector<std::pair<double, int>> totals;
        double best = 0;
        for (std::size_t i = 0; i < entry.candidates.size(); ++i) {
            const Candidate& c = entry.candidates[i];
            double total = c.score * kScoreToNats - Channel(c);
            if (previousEnding >= 0) {
                total += kBigramWeight * dictionary.Bigram(previousEnding, EndingClass(c.key));
            }
            if (static_cast<int>(i) == chosen) {
                best = total;
            } else {
                totals.emplace_back(total, static_cast<int>(i));
            }
        }
        std::stable_sort(totals.begin(), totals.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<int> out;
        for (const auto& [total, i] : totals) {
            // The list is sorted, so the first reading too far off ends it. With 6.0 for the
            // chosen one, 5.0 and 4.6 are taken and 4.3 is not, being 1.7 away.
            if (best - total > kClose || out.size() >= kChoices) {
                break;
            }
            out.push_back(i);
        }
        return out;
    }

    // Reads a whole text in two passes over its words. The first learns the spellings from clear
    // readings, the second chooses with those costs, so a habit that shows late in the text also
    // helps at its start. When `choices` is given, close calls are appended to it.
    std::string Read(std::string_view text, std::vector<Reader::Choice>* choices = nullptr) {
        const std::vector<Segment> segments = Split(text);
        std::vector<Word> words;
        std::vector<std::size_t> at;
        for (std::size_t s = 0; s < segments.size(); ++s) {
            if (segments[s].kind == Kind::Word) {
                words.push_back(
                    Classify(text.substr(segments[s].begin, segments[s].end - segments[s].begin)));
                // Ties each word to its segment: words[i] came from segments[at[i]], and Decide
                // reads line and clause through it.
                at.push_back(s);
            }
        }
        Decide(words, segments, at);

        // First pass: what the clear readings say of this text's spelling.
        bool changed = false;
        for (Word& w : words) {
            if (w.verdict != Verdict::Russian) {
                continue;
            }
            double lead = 0;
            // No ending is passed, since the words before have no final reading yet.
            const int best = Best(*w.entry, -1, &lead, nullptr);
            // Only a reading at least one nat ahead of the next, about 2.7 times as likely,
            // teaches anything. Learning from doubtful words would strengthen the reader's own
            // mistakes.
            if (best >= 0 && lead >= 1.0) {
                for (std::uint16_t id : w.entry->candidates[best].rules) {
                    learned[id] += 1.0;
                }
                changed = true;
            }
        }
        if (changed) {
            Recost();
        }
        // Needed even if nothing new was learnt, because the letter by letter results are meant
        // for the current text alone.
        Restart();

        // Second pass, with the ending of the word before.
        std::string out;
        // A Cyrillic letter takes two bytes where the Latin one took one, so the output usually
        // grows; half as much again is a first guess.
        out.reserve(text.size() + text.size() / 2);
        std::size_t next = 0;
        int previousEnding = -1;
        for (std::size_t s = 0; s < segments.size(); ++s) {
            const Segment& seg = segments[s];
            const std::string_view piece = text.substr(seg.begin, seg.end - seg.begin);
            if (seg.kind == Kind::Copy) {
                out.append(piece);
                // Anything but blanks and tabs between two words, a comma for example, ends the
                // influence of the earlier word.
                if (piece.find_first_not_of(" \t") != std::string_view::npos) {
                    previousEnding = -1;
                }
                continue;
            }
            // Words were collected in the order of their segments, so a running index finds the
            // right one. It must advance for each word segment, whatever the verdict.
            Word& w = words[next++];
            if (!seg.joined) {
                previousEnding = -1;
            }
            if (w.verdict == Verdict::Russian) {
                // The verdict Russian is given only to words with candidates, so the index is
                // valid and needs no check.
                const int best = Best(*w.entry, previousEnding, nullptr, nullptr);
                const std::string& key = w.entry->candidates[best].key;
                const std::size_t begin = out.size();
                out += Render(piece, key);
                if (choices != nullptr) {
                    const std::vector<int> others = CloseOthers(*w.entry, previousEnding, best);
                    if (!others.empty()) {
                        // Begin and end are byte offsets into the output, not into the typed text.
                        // The first reading is the one just written there.
                        Reader::Choice choice{begin, out.size(), {out.substr(begin)}};
                        for (const int other : others) {
                            choice.readings.push_back(
                                Render(piece, w.entry->candidates[other].key));
                        }
                        // The text as typed comes last, so the user can also go back to it.
                        choice.readings.emplace_back(piece);
                        choices->push_back(std::move(choice));
                    }
                }
                // Taken from the reading chosen just now, so each choice affects the next joined
                // word.
                previousEnding = EndingClass(key);
            } else if (w.verdict == Verdict::Fallback) {
                out += Fallback(piece);
                previousEnding = -1;
            } else {
                out.append(piece);
                previousEnding = -1;
            }
        }
        return out;
    }
};

Reader::Reader(const Dictionary& dictionary, WordCache* shared)
    : impl_(std::make_unique<Impl>(dictionary, shared)) {}
Reader::~Reader() = default;

std::string Reader::Read(std::string_view text) { return impl_->Read(text); }

std::string Reader::Read(std::string_view text, std::vector<Choice>* choices) {
    return impl_->Read(text, choices);
}

// Lists the readings of a single word, best first and at most `limit`, with their totals in nats.
// It uses the present habits but no word before, and learns nothing. The list is empty for a word
// that would be kept in any case or has no dictionary reading.
std::vector<Reading> Reader::Readings(std::string_view word, std::size_t limit) {
    std::vector<Reading> out;
    Impl::Word w = impl_->Classify(word);
    if (w.forcedKeep || w.entry->candidates.empty()) {
        return out;
    }
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t i = 0; i < w.entry->candidates.size(); ++i) {
        const auto& c = w.entry->candidates[i];
        order.emplace_back(c.score * Impl::kScoreToNats - impl_->Channel(c), i);
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a > b; });
    for (const auto& [score, i] : order) {
        if (out.size() >= limit) {
            break;
        }
        out.push_back({impl_->Render(word, w.entry->candidates[i].key), score});
    }
    return out;
}

Reader::Habits Reader::habits() const { return {impl_->learned}; }

// Puts back counts taken from habits(). They are matched to the spelling table by position, and
// only their number is checked: after a change in the order of the table's rows, saved counts
// would be credited to other spellings. A list of another length is ignored.
void Reader::SetHabits(const Habits& habits) {
    if (habits.uses.size() == impl_->learned.size()) {
        impl_->learned = habits.uses;
        // The costs must be worked out before Restart, which copies them.
        impl_->Recost();
        impl_->Restart();
    }
}

// Forgets what was learnt. The remembered entries may stay, since they were made with the prior
// costs and do not depend on habits.
void Reader::Reset() {
    std::fill(impl_->learned.begin(), impl_->learned.end(), 0.0);
    impl_->Recost();
    impl_->Restart();
}

// Decodes the bytes to UTF-8, reads them and encodes the result if `to` is Cp1251; otherwise it
// leaves as UTF-8. The two counters are not set to zero here, and on some paths they are not
// touched, so the caller must give them a starting value.
std::string ReadBytes(Reader& reader, std::string_view bytes, Encoding from, Encoding to,
                      std::size_t& malformed, std::size_t& substituted) {
    std::string text;
    switch (from) {
        case Encoding::Utf8:
            // Plain ASCII, most informal Latin, needs no decoding.
            if (std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
                text = bytes;
            } else {
                text = EncodeUtf8(DecodeUtf8(bytes, malformed));
            }
            break;
        case Encoding::Cp1251:
            text = EncodeUtf8(DecodeCp1251(bytes));
            break;
        case Encoding::Cp866:
            text = EncodeUtf8(DecodeCp866(bytes));
            break;
    }
    std::string read = reader.Read(text);
    if (to == Encoding::Cp1251) {
        std::string encoded;
        // Reading can bring in or pass on characters that the code page lacks. Their number is
        // added to the count already there, which lets a caller sum over several blocks.
        substituted += EncodeText(DecodeUtf8(read), {Encoding::Cp1251, LineEnd::Lf}, encoded);
        read = std::move(encoded);
    }
    return read;
}

}  // namespace vedomix::informal
