#include "core/system.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/codepage.h"
#include "core/compose.h"
#include "core/letters.h"
#include "core/textfile.h"

namespace vedomix {

using letters::Kind;
using letters::KindOf;
using letters::ToLower;
using letters::ToUpper;

namespace {

static_assert(std::endian::native == std::endian::little);

// The per-letter tables cover the Cyrillic block.
constexpr char32_t kFirst = 0x400;
constexpr std::size_t kCount = 0x100;

// Contexts: what stands before a letter.
constexpr char32_t kAtStart = 0;     // no part of a word
constexpr char32_t kAfterOther = 1;  // a digit or a letter of another script
constexpr char32_t kAfterApostrophe = '\'';

bool IsCyrillic(char32_t c) { return c >= 0x400 && c <= 0x52F; }

std::u32string FromUtf8(std::string_view s) {
    std::u32string out;
    const std::u16string u = DecodeUtf8(s);
    for (std::size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
        }
        out.push_back(c);
    }
    return out;
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

std::u16string ToUtf16(std::u32string_view s) {
    std::u16string out;
    for (char32_t c : s) {
        AppendUtf16(out, c);
    }
    return out;
}

std::u32string FromUtf16(std::u16string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        }
        out.push_back(c);
    }
    return out;
}

std::string ToUtf8(std::u32string_view s) { return EncodeUtf8(ToUtf16(s)); }

std::u32string Upper(std::u32string t) {
    for (char32_t& c : t) {
        c = ToUpper(c);
    }
    return t;
}

// A capital followed by small letters: the first cased character goes up.
std::u32string Title(std::u32string t) {
    for (char32_t& c : t) {
        const Kind k = KindOf(c);
        if (k == Kind::Lower) {
            c = ToUpper(c);
            return t;
        }
        if (k == Kind::Upper) {
            return t;
        }
    }
    return t;
}

bool HasCase(std::u32string_view t) {
    return std::any_of(t.begin(), t.end(), [](char32_t c) {
        const Kind k = KindOf(c);
        return k == Kind::Upper || k == Kind::Lower;
    });
}

int LetterCount(std::u32string_view t) {
    return static_cast<int>(std::count_if(t.begin(), t.end(), [](char32_t c) {
        return KindOf(c) == Kind::Upper || KindOf(c) == Kind::Lower;
    }));
}

// A text in the three forms a letter's case asks for.
struct Forms {
    std::u32string lower, title, upper;
};

Forms MakeForms(const std::u32string& text) { return {text, Title(text), Upper(text)}; }

struct ContextRule {
    char32_t context;
    Forms text;
};

struct Ending {
    std::u32string letters;  // small letters
    Forms text;
};

std::vector<std::pair<std::u32string, std::u32string>> Pairs(std::string_view list) {
    std::vector<std::pair<std::u32string, std::u32string>> out;
    std::vector<std::u32string> words;
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && list[i] == ' ') {
            ++i;
        }
        std::size_t j = i;
        while (j < list.size() && list[j] != ' ') {
            ++j;
        }
        if (j > i) {
            words.push_back(FromUtf8(list.substr(i, j - i)));
        }
        i = j;
    }
    if (words.size() % 2 != 0) {
        throw std::logic_error("a system's list has a key without a text");
    }
    for (std::size_t k = 0; k < words.size(); k += 2) {
        std::u32string text = words[k + 1] == U"_" ? std::u32string() : words[k + 1];
        out.emplace_back(words[k], text);
    }
    return out;
}

template <class Unit>
struct Encoded {
    struct Text {
        std::uint64_t inlined = 0;  // the units, when they fit in eight bytes
        std::uint32_t offset = 0;   // else where they are in pool
        std::uint8_t length = 0;    // in units
    };
    std::array<Text, kCount> plain{};  // a small letter's text, a capital's title form
    std::array<Text, kCount> caps{};   // a capital inside a word in capitals
    std::vector<Unit> pool;
    std::size_t longest = 0;  // units of the longest text

    Text Add(std::u32string_view text) {
        std::basic_string<Unit> units;
        for (char32_t c : text) {
            if constexpr (sizeof(Unit) == 1) {
                const std::string u8 = EncodeUtf8(ToUtf16(std::u32string(1, c)));
                units.append(u8.begin(), u8.end());
            } else {
                std::u16string u16;
                AppendUtf16(u16, c);
                units.append(u16.begin(), u16.end());
            }
        }
        Text t;
        t.length = static_cast<std::uint8_t>(units.size());
        t.offset = static_cast<std::uint32_t>(pool.size());
        pool.insert(pool.end(), units.begin(), units.end());
        if (units.size() * sizeof(Unit) <= 8) {
            std::memcpy(&t.inlined, units.data(), units.size() * sizeof(Unit));
        }
        longest = std::max(longest, units.size());
        return t;
    }
};

}  // namespace

// --- The prepared system -------------------------------------------------------

struct Transliterator::Impl {
    enum Flag : std::uint8_t {
        kCovered = 1,
        kUpper = 2,
        kLower = 4,
        kLetter = 8,
        kSlow = 16,  // context rules, or a capital whose forms differ
    };

    const SystemData* source = nullptr;
    bool exact = false;
    ReverseKind reverseKind = ReverseKind::None;
    std::array<std::uint8_t, kCount> flags{};
    std::array<char32_t, kCount> lowerOf{};
    std::array<Forms, kCount> forms{};
    std::array<std::vector<ContextRule>, kCount> after{};   // by the small letter
    std::array<std::vector<ContextRule>, kCount> before{};  // by the small letter
    std::array<std::vector<Ending>, kCount> endings{};      // by the ending's first letter
    std::array<std::vector<Ending>, kCount> words{};        // whole words, by the first letter
    std::optional<Forms> apostrophe;
    Encoded<unsigned char> utf8;
    Encoded<char16_t> utf16;
    std::size_t longestRule = 0;  // code points

    // Back to Cyrillic: texts (small) -> small letters.
    std::map<std::u32string, char32_t> tokens;
    std::size_t longestToken = 0;
    // Texts that stand for a letter and the sign after it ("ĺ" for "ль"):
    // the sign, by the text.
    std::map<std::u32string, char32_t> signAfter;
    // Texts that only context rules give their letter ("je" after a vowel):
    // the contexts they follow, by the text.
    std::map<std::u32string, std::u32string> onlyAfter;
    // What an exact system escapes on the way out: its marks and the signs
    // of its texts that are not letters.
    std::u32string escaped;
    bool Escaped(char32_t c) const { return escaped.find(c) != std::u32string::npos; }

    void Cover(char32_t small, const std::u32string& text);
    void Finish();
    void BuildReverse();

    static std::size_t Index(char32_t c) { return static_cast<std::size_t>(c - kFirst); }
    bool Covered(char32_t c) const {
        return c >= kFirst && c < kFirst + kCount && (flags[Index(c)] & kCovered) != 0;
    }
    bool SignText(char32_t small) const { return !HasCase(forms[Index(small)].lower); }
};

void Transliterator::Impl::Cover(char32_t small, const std::u32string& text) {
    const char32_t capital = ToUpper(small);
    forms[Index(small)] = MakeForms(text);
    flags[Index(small)] |= kCovered;
    if (capital != small) {
        forms[Index(capital)] = MakeForms(text);
        flags[Index(capital)] |= kCovered;
    }
}

void Transliterator::Impl::Finish() {
    for (std::size_t k = 0; k < kCount; ++k) {
        const char32_t c = kFirst + static_cast<char32_t>(k);
        const Kind kind = KindOf(c);
        lowerOf[k] = ToLower(c);
        if (letters::IsLetter(kind)) {
            flags[k] |= kLetter;
        }
        if (kind == Kind::Upper) {
            flags[k] |= kUpper;
        } else if (kind == Kind::Lower) {
            flags[k] |= kLower;
        }
        if ((flags[k] & kCovered) == 0) {
            continue;
        }
        const std::size_t small = Index(lowerOf[k]);
        const bool upper = kind == Kind::Upper;
        if (!after[small].empty() || !before[small].empty() || !endings[small].empty() ||
            !words[small].empty() || (upper && forms[k].title != forms[k].upper)) {
            flags[k] |= kSlow;
        }
        const std::u32string& plain = upper ? forms[k].title : forms[k].lower;
        utf8.plain[k] = utf8.Add(plain);
        utf16.plain[k] = utf16.Add(plain);
        utf8.caps[k] = utf8.Add(upper ? forms[k].upper : plain);
        utf16.caps[k] = utf16.Add(upper ? forms[k].upper : plain);
    }
    auto note = [&](const Forms& f) { longestRule = std::max(longestRule, f.lower.size()); };
    for (std::size_t k = 0; k < kCount; ++k) {
        note(forms[k]);
        for (const ContextRule& r : after[k]) {
            note(r.text);
        }
        for (const ContextRule& r : before[k]) {
            note(r.text);
        }
        for (const auto* list : {&endings[k], &words[k]}) {
            for (const Ending& e : *list) {
                note(e.text);
            }
        }
    }
    if (apostrophe) {
        note(*apostrophe);
    }
    BuildReverse();
}

void Transliterator::Impl::BuildReverse() {
    if (source == nullptr) {
        return;  // tables are not read back
    }
    bool distinct = true;
    for (std::size_t k = 0; k < kCount; ++k) {
        const char32_t c = kFirst + static_cast<char32_t>(k);
        if ((flags[k] & kCovered) == 0 || lowerOf[k] != c) {
            continue;
        }
        const std::u32string& text = forms[k].lower;
        std::u32string key;
        for (char32_t t : text) {
            key.push_back(ToLower(t));
        }
        if (key.empty() || tokens.count(key) != 0) {
            distinct = false;
            continue;
        }
        tokens[key] = c;
        longestToken = std::max(longestToken, key.size());
    }
    // The texts that context rules give a letter read back to it as well,
    // where no letter has that text of its own.
    std::map<std::u32string, char32_t> fromRules;
    for (std::size_t k = 0; k < kCount; ++k) {
        const char32_t letter = kFirst + static_cast<char32_t>(k);
        for (const auto* list : {&after[k], &before[k]}) {
            for (const ContextRule& r : *list) {
                std::u32string key;
                for (char32_t t : r.text.lower) {
                    key.push_back(ToLower(t));
                }
                if (key.empty() || key.find(kReverseSeparator) != std::u32string::npos) {
                    continue;
                }
                if (tokens.count(key) == 0) {
                    tokens[key] = letter;
                    fromRules[key] = letter;
                    longestToken = std::max(longestToken, key.size());
                }
                if (fromRules.count(key) == 0 || fromRules[key] != letter) {
                    continue;
                }
                if (list == &after[k]) {
                    onlyAfter[key].push_back(r.context);
                    continue;
                }
                // A letter before a sign that the rules then drop: the text
                // stands for both ("ль" is "ĺ").
                for (const ContextRule& a : after[Index(r.context)]) {
                    if (a.context == letter && a.text.lower.empty()) {
                        signAfter[key] = r.context;
                    }
                }
            }
        }
    }
    if (!apostrophe) {
        onlyAfter.clear();  // nothing to write back where the rules do not fit
    }
    if (exact) {
        escaped = {kReverseSeparator, kCaseMark};
        for (const auto& [text, letter] : tokens) {
            for (char32_t t : text) {
                const Kind kind = KindOf(t);
                if (kind != Kind::Upper && kind != Kind::Lower && !Escaped(t)) {
                    escaped.push_back(t);
                }
            }
        }
    }
    reverseKind = !distinct || source->noWayBack ? ReverseKind::None
                  : exact                        ? ReverseKind::Exact
                                                 : ReverseKind::LongestMatch;
}

// --- Translating ---------------------------------------------------------------

namespace {

using Impl = Transliterator::Impl;

// What the letters seen so far tell about the next character.
struct State {
    char32_t context = kAtStart;
    char32_t last = 0;
    unsigned runLength = 0;  // letters of the current run of letters
    bool runHasSmall = false;
    int runCaps = -1;  // whether the current run is a word in capitals, once known

    void EndRun() {
        runLength = 0;
        runHasSmall = false;
        runCaps = -1;
    }

    void Step(char32_t c, Kind k) {
        switch (k) {
            case Kind::Upper:
            case Kind::Lower:
            case Kind::Caseless:
                ++runLength;
                runHasSmall = runHasSmall || k == Kind::Lower;
                context = IsCyrillic(c) ? ToLower(c) : kAfterOther;
                break;
            case Kind::Mark:
                break;
            case Kind::Digit:
                EndRun();
                context = kAfterOther;
                break;
            case Kind::Apostrophe:
                context = runLength > 0 ? kAfterApostrophe : kAtStart;
                EndRun();
                break;
            case Kind::Other:
                EndRun();
                context = kAtStart;
                break;
        }
        last = c;
    }
};

bool IsAsciiLetter(unsigned c) { return ((c | 0x20) - 'a') < 26; }

// The context a character gives the letter before it.
char32_t NextContext(char32_t c) {
    const Kind k = KindOf(c);
    if (IsCyrillic(c) && letters::IsLetter(k)) {
        return ToLower(c);
    }
    return letters::IsWordPart(k) ? kAfterOther : kAtStart;
}

// What a bad UTF-8 sequence decodes to: no character at all, so that a
// U+FFFD of the input is not taken for one.
constexpr char32_t kBadSequence = kInvalidUtf8;

struct Utf8 {
    using Unit = unsigned char;

    // One character, with DecodeUtf8's rules for bad sequences.
    static std::size_t Decode(const Unit* p, const Unit* end, char32_t& cp) {
        if (*p < 0x80) {
            cp = *p;
            return 1;
        }
        return DecodeUtf8Sequence(p, static_cast<std::size_t>(end - p), cp);
    }

    static Unit* Encode(char32_t c, Unit* o) { return o + EncodeUtf8Sequence(c, o); }

    // A combining mark at next that composes with the letter c: c becomes
    // the composed letter; returns the mark's length, or 0.
    static std::size_t TakeMark(const Unit* next, const Unit* end, char32_t& c) {
        if (next + 1 >= end || next[0] != 0xCC || next[1] > 0x8F) {
            return 0;
        }
        const char32_t letter = ComposeCyrillic(c, 0x300 + (next[1] & 0x3F));
        if (letter == 0) {
            return 0;
        }
        c = letter;
        return 2;
    }

    // Length of the run of ASCII bytes at p (at least one); with a stop,
    // the run ends before the first apostrophe after p as well.
    template <bool kStopAtApostrophe>
    static std::size_t AsciiRun(const Unit* p, const Unit* end) {
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        const Unit* q = p + 1;
        while (q + 8 <= end) {
            std::uint64_t w;
            std::memcpy(&w, q, 8);
            std::uint64_t stop = w & kHigh;
            if constexpr (kStopAtApostrophe) {
                // The lowest flagged byte is exact; borrows only flag bytes above it.
                const std::uint64_t x = w ^ (kOnes * '\'');
                stop |= (x - kOnes) & ~x & kHigh;
            }
            if (stop != 0) {
                return static_cast<std::size_t>(q - p) + (std::countr_zero(stop) >> 3);
            }
            q += 8;
        }
        while (q < end && *q < 0x80 && (!kStopAtApostrophe || *q != '\'')) {
            ++q;
        }
        return static_cast<std::size_t>(q - p);
    }

    static const Encoded<Unit>& Table(const Impl& m) { return m.utf8; }
};

struct Utf16 {
    using Unit = char16_t;

    static std::size_t Decode(const Unit* p, const Unit* end, char32_t& cp) {
        const char16_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p + 1 < end && p[1] >= 0xDC00 && p[1] < 0xE000) {
            cp = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            return 2;
        }
        cp = c;
        return 1;
    }

    static std::size_t TakeMark(const Unit* next, const Unit* end, char32_t& c) {
        if (next >= end || (*next & 0xFFF0) != 0x300) {
            return 0;
        }
        const char32_t letter = ComposeCyrillic(c, *next);
        if (letter == 0) {
            return 0;
        }
        c = letter;
        return 1;
    }

    static Unit* Encode(char32_t c, Unit* o) {
        if (c >= 0x10000) {
            c -= 0x10000;
            *o++ = static_cast<Unit>(0xD800 + (c >> 10));
            *o++ = static_cast<Unit>(0xDC00 + (c & 0x3FF));
        } else {
            *o++ = static_cast<Unit>(c);
        }
        return o;
    }

    template <bool kStopAtApostrophe>
    static std::size_t AsciiRun(const Unit* p, const Unit* end) {
        constexpr std::uint64_t kOnes = 0x0001000100010001ull;
        const Unit* q = p + 1;
        while (q + 4 <= end) {
            std::uint64_t w;
            std::memcpy(&w, q, 8);
            std::uint64_t stop = w & 0xFF80FF80FF80FF80ull;
            if constexpr (kStopAtApostrophe) {
                const std::uint64_t x = w ^ (kOnes * '\'');
                stop |= (x - kOnes) & ~x & 0x8000800080008000ull;
            }
            if (stop != 0) {
                return static_cast<std::size_t>(q - p) + (std::countr_zero(stop) >> 4);
            }
            q += 4;
        }
        while (q < end && *q < 0x80 && (!kStopAtApostrophe || *q != '\'')) {
            ++q;
        }
        return static_cast<std::size_t>(q - p);
    }

    static const Encoded<Unit>& Table(const Impl& m) { return m.utf16; }
};

// One character, a letter and the combining mark that composes with it as one.
template <class Codec>
std::size_t DecodeComposed(const typename Codec::Unit* p, const typename Codec::Unit* end,
                           char32_t& c) {
    const std::size_t len = Codec::Decode(p, end, c);
    return len + Codec::TakeMark(p + len, end, c);
}

template <class Codec>
typename Codec::Unit* Put(const typename Encoded<typename Codec::Unit>::Text& t,
                          const Encoded<typename Codec::Unit>& table, typename Codec::Unit* o) {
    using Unit = typename Codec::Unit;
    if (t.length * sizeof(Unit) <= 8) {
        std::memcpy(o, &t.inlined, 8);
    } else {
        std::memcpy(o, table.pool.data() + t.offset, t.length * sizeof(Unit));
    }
    return o + t.length;
}

template <class Codec>
typename Codec::Unit* PutText(std::u32string_view text, typename Codec::Unit* o) {
    for (char32_t c : text) {
        o = Codec::Encode(c, o);
    }
    return o;
}

// Whether the run of letters that a capital continues is a word in capitals:
// looks ahead to the run's end once; the state keeps the answer.
template <class Codec>
bool InCapitals(State& st, const typename Codec::Unit* next, const typename Codec::Unit* end) {
    if (st.runHasSmall) {
        return false;
    }
    if (st.runCaps < 0) {
        unsigned count = st.runLength + 1;
        bool small = false;
        while (next < end) {
            char32_t c;
            next += DecodeComposed<Codec>(next, end, c);
            const Kind k = KindOf(c);
            if (k == Kind::Lower) {
                small = true;
                break;
            }
            if (k == Kind::Upper || k == Kind::Caseless) {
                ++count;
            } else if (k != Kind::Mark) {
                break;
            }
        }
        st.runCaps = !small && count >= 2 ? 1 : 0;
    }
    return st.runCaps == 1;
}

const std::u32string& Pick(const Forms& f, bool upper, bool caps) {
    return !upper ? f.lower : caps ? f.upper : f.title;
}

// Translates in[0..n) into out; returns the end of the output.
template <class Codec>
typename Codec::Unit* Run(const Impl& m, const typename Codec::Unit* in, std::size_t n,
                          typename Codec::Unit* out, std::size_t* leftOver,
                          std::size_t* invalid = nullptr) {
    using Unit = typename Codec::Unit;
    const Encoded<Unit>& table = Codec::Table(m);
    const bool apostropheRule = m.apostrophe.has_value();
    const Unit* p = in;
    const Unit* const end = in + n;
    Unit* o = out;
    State st;
    std::size_t uncovered = 0;
    std::size_t bad = 0;
    while (p < end) {
        if (*p < 0x80) {
            // ASCII: copied in bulk; only its tail matters to what follows.
            std::size_t len;
            if (apostropheRule) {
                if (*p == '\'') {
                    goto general;  // the apostrophe itself
                }
                len = Codec::template AsciiRun<true>(p, end);
            } else {
                len = Codec::template AsciiRun<false>(p, end);
            }
            {
                // Mostly a space or two between words: short copies inline,
                // eight bytes at a time (the output has room past its end).
                if (len * sizeof(Unit) <= 16) {
                    std::size_t i = 0;
                    for (; (i + 8 / sizeof(Unit)) <= len; i += 8 / sizeof(Unit)) {
                        std::memcpy(o + i, p + i, 8);
                    }
                    for (; i < len; ++i) {
                        o[i] = p[i];
                    }
                } else {
                    std::memcpy(o, p, len * sizeof(Unit));
                }
                o += len;
                const Unit* q = p + len;
                const Unit* t = q;
                while (t > p && IsAsciiLetter(t[-1])) {
                    --t;
                }
                const Unit* from = p;
                if (t > p + 1) {
                    // A non-letter stands at t - 1: nothing before it counts,
                    // save whether a letter precedes an apostrophe there.
                    from = t - 2;
                    st.EndRun();
                    st.context = kAtStart;
                }
                for (const Unit* c = from; c < q; ++c) {
                    st.Step(*c, KindOf(*c));
                }
                p = q;
            }
            continue;
        }
    general:
        if constexpr (sizeof(Unit) == 1) {
            // A run of letters without rules, the common case: kept in registers.
            const Unit* q = p;
            Unit* w = o;
            unsigned run = st.runLength;
            bool small = st.runHasSmall;
            std::size_t k = 0;
            while (q + 1 < end && (q[0] & 0xFE) == 0xD0 && (q[1] & 0xC0) == 0x80) {
                const std::size_t next =
                    ((static_cast<std::size_t>(q[0] & 0x1F) << 6) | (q[1] & 0x3F)) - kFirst;
                const std::uint8_t f = m.flags[next];
                if ((f & (Impl::kCovered | Impl::kSlow)) != Impl::kCovered ||
                    (q + 2 < end && q[2] == 0xCC)) {
                    break;  // rules to look at, or perhaps a combining mark
                }
                w = Put<Codec>(table.plain[next], table, w);
                ++run;
                small = small || (f & Impl::kLower) != 0;
                k = next;
                q += 2;
            }
            if (q != p) {
                st.runLength = run;
                st.runHasSmall = small;
                st.context = m.lowerOf[k];
                st.last = kFirst + static_cast<char32_t>(k);
                p = q;
                o = w;
                continue;
            }
        }
        char32_t c;
        std::size_t len;
        if constexpr (sizeof(Unit) == 1) {
            // Cyrillic is two bytes: decoded here without the general loop.
            if ((*p & 0xE0) == 0xC0 && p + 1 < end && (p[1] & 0xC0) == 0x80 && *p >= 0xC2) {
                c = (static_cast<char32_t>(*p & 0x1F) << 6) | (p[1] & 0x3F);
                len = 2;
            } else {
                len = Codec::Decode(p, end, c);
            }
        } else {
            len = Codec::Decode(p, end, c);
        }
        std::size_t k = static_cast<std::size_t>(c - kFirst);
        bool composed = false;
        if (k < kCount) {
            const std::size_t mark = Codec::TakeMark(p + len, end, c);
            len += mark;
            composed = mark != 0;
            k = static_cast<std::size_t>(c - kFirst);
            const std::uint8_t f = m.flags[k];
            if ((f & (Impl::kCovered | Impl::kSlow)) == Impl::kCovered) {
                o = Put<Codec>(table.plain[k], table, o);
                p += len;
                ++st.runLength;
                st.runHasSmall = st.runHasSmall || (f & Impl::kLower) != 0;
                st.context = m.lowerOf[k];
                st.last = c;
                continue;
            }
            if ((f & Impl::kCovered) != 0) {
                const bool upper = (f & Impl::kUpper) != 0;
                const char32_t small = m.lowerOf[k];
                const std::size_t s = Impl::Index(small);
                const Unit* next = p + len;
                // A whole word or a word's ending first: it replaces all its letters.
                const bool wordStart = st.context == kAtStart;
                bool done = false;
                for (const auto* list : {wordStart ? &m.words[s] : nullptr,
                                         !wordStart || st.last == '-' ? &m.endings[s] : nullptr}) {
                    if (list == nullptr || done) {
                        continue;
                    }
                    for (const Ending& e : *list) {
                        const Unit* q = next;
                        bool match = true;
                        bool small2 = (f & Impl::kLower) != 0;
                        char32_t lastLetter = c;
                        for (std::size_t j = 1; j < e.letters.size() && match; ++j) {
                            char32_t d = 0;
                            if (q >= end) {
                                match = false;
                                break;
                            }
                            q += DecodeComposed<Codec>(q, end, d);
                            match = ToLower(d) == e.letters[j];
                            small2 = small2 || KindOf(d) == Kind::Lower;
                            lastLetter = d;
                        }
                        if (match && q < end) {
                            char32_t d;
                            DecodeComposed<Codec>(q, end, d);
                            match = !letters::IsWordPart(KindOf(d));
                        }
                        if (!match) {
                            continue;
                        }
                        const bool caps = upper && InCapitals<Codec>(st, next, end);
                        o = PutText<Codec>(Pick(e.text, upper, caps), o);
                        st.runLength += static_cast<unsigned>(e.letters.size());
                        st.runHasSmall = st.runHasSmall || small2;
                        st.context = ToLower(lastLetter);
                        st.last = lastLetter;
                        p = q;
                        done = true;
                        break;
                    }
                }
                if (done) {
                    continue;
                }
                const Forms* text = nullptr;
                for (const ContextRule& r : m.after[s]) {
                    if (r.context == st.context) {
                        text = &r.text;
                        break;
                    }
                }
                if (text == nullptr && !m.before[s].empty()) {
                    char32_t d = 0;
                    const char32_t context =
                        next < end ? (DecodeComposed<Codec>(next, end, d), NextContext(d))
                                   : kAtStart;
                    for (const ContextRule& r : m.before[s]) {
                        if (r.context == context) {
                            text = &r.text;
                            break;
                        }
                    }
                }
                const bool caps = upper && InCapitals<Codec>(st, next, end);
                if (text != nullptr) {
                    o = PutText<Codec>(Pick(*text, upper, caps), o);
                } else {
                    o = Put<Codec>(caps ? table.caps[k] : table.plain[k], table, o);
                }
                p = next;
                ++st.runLength;
                st.runHasSmall = st.runHasSmall || !upper;
                st.context = small;
                st.last = c;
                continue;
            }
        }
        // Any other character passes; an apostrophe between letters may not.
        const Kind kind = KindOf(c);
        if (kind == Kind::Apostrophe && apostropheRule && st.runLength > 0 && p + len < end) {
            char32_t d;
            DecodeComposed<Codec>(p + len, end, d);
            if (letters::IsLetter(KindOf(d))) {
                o = PutText<Codec>(m.apostrophe->lower, o);
                p += len;
                st.Step(c, kind);
                continue;
            }
        }
        if (IsCyrillic(c) && letters::IsLetter(kind)) {
            ++uncovered;
        }
        if (composed) {
            o = Codec::Encode(c, o);  // a letter that passes, as one character
        } else if constexpr (sizeof(Unit) == 1) {
            if (c == kBadSequence) {
                o = Codec::Encode(0xFFFD, o);  // a bad sequence: one replacement character
                ++bad;
            } else {
                std::memcpy(o, p, len);
                o += len;
            }
        } else {
            std::memcpy(o, p, len * sizeof(Unit));
            o += len;
        }
        p += len;
        st.Step(c, kind);
    }
    if (leftOver != nullptr) {
        *leftOver += uncovered;
    }
    if (invalid != nullptr) {
        *invalid += bad;
    }
    return o;
}

// The rules again, one character at a time with the whole text in view: the
// exact systems write their marks from here.
std::u32string RunExact(const Impl& m, std::u32string_view src, std::size_t* leftOver) {
    std::u32string out;
    std::u32string prevOut;  // the text of the letter just before, if any
    const std::size_t n = src.size();
    const std::u16string units = ToUtf16(src);
    std::size_t unitAt = 0;  // where src[i] starts in units
    State st;
    std::size_t uncovered = 0;
    auto signCase = [&](std::size_t i) {
        // The case the way back gives a sign: that of the next cased letter of
        // the word, else of the letter before it, else small.
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!m.Covered(src[j])) {
                break;
            }
            if (m.SignText(ToLower(src[j]))) {
                continue;
            }
            return KindOf(src[j]) == Kind::Upper;
        }
        for (std::size_t j = i; j-- > 0;) {
            if (!m.Covered(src[j])) {
                break;
            }
            if (m.SignText(ToLower(src[j]))) {
                continue;
            }
            return KindOf(src[j]) == Kind::Upper;
        }
        return false;
    };
    auto longestAt = [&](const std::u32string& text) {
        std::size_t best = 0;
        for (std::size_t len = 1; len <= m.longestToken && len <= text.size(); ++len) {
            std::u32string key;
            for (std::size_t j = 0; j < len; ++j) {
                key.push_back(ToLower(text[j]));
            }
            if (m.tokens.count(key) != 0) {
                best = len;
            }
        }
        return best;
    };
    std::size_t i = 0;
    for (; i < n; unitAt += src[i] >= 0x10000 ? 2 : 1, ++i) {
        const char32_t c = src[i];
        if (!m.Covered(c)) {
            const Kind kind = KindOf(c);
            if (IsCyrillic(c) && letters::IsLetter(kind)) {
                ++uncovered;
            }
            if (m.Escaped(c)) {
                // Two separators never stand together otherwise: the
                // character after them is itself.
                out.push_back(kReverseSeparator);
                out.push_back(kReverseSeparator);
            }
            out.push_back(c);
            prevOut.clear();
            st.Step(c, kind);
            continue;
        }
        // Covered letters are all in the Cyrillic block, one unit each.
        const std::size_t k = Impl::Index(c);
        const bool upper = (m.flags[k] & Impl::kUpper) != 0;
        const char32_t small = m.lowerOf[k];
        const std::size_t s = Impl::Index(small);
        const Forms* text = nullptr;
        for (const ContextRule& r : m.after[s]) {
            if (r.context == st.context) {
                text = &r.text;
                break;
            }
        }
        if (text == nullptr) {
            const char32_t context = i + 1 < n ? NextContext(src[i + 1]) : kAtStart;
            for (const ContextRule& r : m.before[s]) {
                if (r.context == context) {
                    text = &r.text;
                    break;
                }
            }
        }
        const char16_t* next = units.data() + unitAt + 1;
        const bool caps = upper && InCapitals<Utf16>(st, next, units.data() + units.size());
        const std::u32string t = Pick(text != nullptr ? *text : m.forms[k], upper, caps);
        bool marked = false;
        if (m.SignText(small) && signCase(i) != upper) {
            out.push_back(kCaseMark);
            marked = true;
        }
        if (!marked && !prevOut.empty() && longestAt(prevOut + t) != prevOut.size()) {
            out.push_back(kReverseSeparator);
        }
        out += t;
        prevOut = t;
        ++st.runLength;
        st.runHasSmall = st.runHasSmall || !upper;
        st.context = small;
        st.last = c;
    }
    if (leftOver != nullptr) {
        *leftOver += uncovered;
    }
    return out;
}

}  // namespace

// --- The public face ------------------------------------------------------------

Transliterator::Transliterator(const SystemData& system) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.source = &system;
    m.exact = system.exact;
    for (const auto& [key, text] : Pairs(system.letters)) {
        if (key.size() != 1) {
            throw std::logic_error("a system's letter key is not one letter");
        }
        m.Cover(key[0], text);
    }
    auto context = [](char32_t c) {
        return c == U'^' ? kAtStart : c == U'\'' ? kAfterApostrophe : c;
    };
    for (const auto& [key, text] : Pairs(system.after)) {
        if (key.size() == 1) {
            m.after[Impl::Index(key[0])].push_back({kAtStart, MakeForms(text)});
        } else {
            m.after[Impl::Index(key[1])].push_back({context(key[0]), MakeForms(text)});
        }
    }
    for (const auto& [key, text] : Pairs(system.before)) {
        m.before[Impl::Index(key[0])].push_back({key[1], MakeForms(text)});
    }
    for (const auto& [key, text] : Pairs(system.endings)) {
        m.endings[Impl::Index(key[0])].push_back({key, MakeForms(text)});
    }
    for (const auto& [key, text] : Pairs(system.words)) {
        m.words[Impl::Index(key[0])].push_back({key, MakeForms(text)});
    }
    if (!system.apostrophe.empty()) {
        const std::u32string text =
            system.apostrophe == "_" ? std::u32string() : FromUtf8(system.apostrophe);
        m.apostrophe = MakeForms(text);
    }
    m.Finish();
}

namespace {

std::array<std::u16string, kEntryCount> TableTexts(const AssignmentTable& table) {
    std::array<std::u16string, kEntryCount> texts;
    for (int index = 0; index < kEntryCount; ++index) {
        texts[index] = DecodeCp1251(ReplacementText(table[index]));
    }
    return texts;
}

}  // namespace

Transliterator::Transliterator(const AssignmentTable& table, bool wholeWordCapitals)
    : Transliterator(TableTexts(table), wholeWordCapitals) {}

Transliterator::Transliterator(const std::array<std::u16string, kEntryCount>& texts,
                               bool wholeWordCapitals)
    : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    for (int index = 0; index < kEntryCount; ++index) {
        const char32_t c = Cp1251ToUnicode(LetterByte(index));
        const std::u32string text = FromUtf16(texts[index]);
        const std::size_t k = Impl::Index(c);
        m.flags[k] |= Impl::kCovered;
        // The entry is the capital's text as it stands; only inside a word
        // in capitals does a text of several letters go up.
        m.forms[k] = {text, text, wholeWordCapitals && LetterCount(text) >= 2 ? Upper(text) : text};
    }
    m.Finish();
}

Transliterator::~Transliterator() = default;
Transliterator::Transliterator(Transliterator&&) noexcept = default;
Transliterator& Transliterator::operator=(Transliterator&&) noexcept = default;

std::u16string Transliterator::Translate(std::u16string_view text, std::size_t* leftOver) const {
    if (impl_->exact) {
        return ToUtf16(RunExact(*impl_, FromUtf16(ComposeCyrillic(text)), leftOver));
    }
    std::u16string out(text.size() * (impl_->utf16.longest + impl_->longestRule * 2 + 2) + 8,
                       u'\0');
    char16_t* end = Run<Utf16>(*impl_, text.data(), text.size(), out.data(), leftOver);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

std::size_t Transliterator::MaxUtf8Output(std::size_t n) const {
    // Per input byte: a letter is two bytes; a text of k code points is at
    // most 4k bytes; a bad byte becomes three.
    // An exact system writes an escaped byte as five.
    const std::size_t perByte = std::max<std::size_t>(
        impl_->exact ? 5 : 3, (std::max(impl_->utf8.longest, impl_->longestRule * 4) + 3) / 2 + 2);
    return n * perByte + 16;
}

std::size_t Transliterator::TranslateUtf8(const unsigned char* in, std::size_t n,
                                          unsigned char* out, std::size_t* leftOver,
                                          std::size_t* invalid) const {
    if (impl_->exact) {
        std::size_t bad = 0;
        const std::u16string text = ComposeCyrillic(
            DecodeUtf8(std::string_view(reinterpret_cast<const char*>(in), n), bad));
        if (invalid != nullptr) {
            *invalid += bad;
        }
        const std::string s = ToUtf8(RunExact(*impl_, FromUtf16(text), leftOver));
        std::memcpy(out, s.data(), s.size());
        return s.size();
    }
    return static_cast<std::size_t>(Run<Utf8>(*impl_, in, n, out, leftOver, invalid) - out);
}

std::string Transliterator::TranslateUtf8(std::string_view text, std::size_t* leftOver) const {
    std::string out(MaxUtf8Output(text.size()), '\0');
    out.resize(TranslateUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                             reinterpret_cast<unsigned char*>(out.data()), leftOver));
    return out;
}

ReverseKind Transliterator::reverse() const { return impl_->reverseKind; }

namespace {

bool IsLatinLetter(char32_t c) {
    return IsAsciiLetter(c) || (((c >= 0xC0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF)) &&
                                letters::IsLetter(KindOf(c)));
}

}  // namespace

std::u16string Transliterator::Reverse(std::u16string_view text, std::size_t* leftOver) const {
    const Impl& m = *impl_;
    if (m.reverseKind == ReverseKind::None) {
        return std::u16string(text);
    }
    const bool exact = m.reverseKind == ReverseKind::Exact;
    const std::u32string src = FromUtf16(text);
    const std::size_t n = src.size();
    std::u32string out;
    auto isLetterAt = [&](std::size_t j) { return j < n && letters::IsLetter(KindOf(src[j])); };
    std::u32string key;
    auto match = [&](std::size_t i, char32_t& letter) {
        for (std::size_t len = std::min(m.longestToken, n - i); len > 0; --len) {
            key.clear();
            for (std::size_t j = 0; j < len; ++j) {
                key.push_back(ToLower(src[i + j]));
            }
            const auto found = m.tokens.find(key);
            if (found == m.tokens.end()) {
                continue;
            }
            // A sign written as ASCII punctuation (" or ') is a sign only
            // after a letter, and the hard sign only between letters: quotes
            // stay quotes.
            const bool punctuation = std::all_of(key.begin(), key.end(), [](char32_t t) {
                return t < 0x80 && KindOf(t) != Kind::Upper && KindOf(t) != Kind::Lower;
            });
            if (!exact && punctuation &&
                (i == 0 || !isLetterAt(i - 1) || (found->second == U'ъ' && !isLetterAt(i + len)))) {
                continue;
            }
            letter = found->second;
            return len;
        }
        return std::size_t{0};
    };
    // What the letters written back tell the next one, as on the way out.
    char32_t context = kAtStart;
    bool lastUpper = false;  // the case of the last letter of this word written back
    std::size_t unread = 0;  // Latin letters that no text begins with
    std::size_t i = 0;
    while (i < n) {
        bool flip = false;
        if (exact && src[i] == kReverseSeparator) {
            if (i + 2 < n && src[i + 1] == kReverseSeparator) {
                out.push_back(src[i + 2]);  // an escaped character
                i += 3;
                lastUpper = false;
                continue;
            }
            ++i;
            continue;
        }
        if (exact && src[i] == kCaseMark && i + 1 < n) {
            flip = true;
            ++i;
        }
        char32_t letter = 0;
        const std::size_t len = match(i, letter);
        if (len == 0) {
            // Only the letters written back tell a sign its case where the
            // way out was exact; anything else ends that stretch.
            const Kind k = KindOf(src[i]);
            if (exact || !letters::IsLetter(k)) {
                lastUpper = false;
            }
            if (IsLatinLetter(src[i])) {
                ++unread;
            }
            context = k == Kind::Mark          ? context
                      : k == Kind::Apostrophe  ? (context == kAtStart ? kAtStart : kAfterApostrophe)
                      : letters::IsWordPart(k) ? kAfterOther
                                               : kAtStart;
            out.push_back(src[i]);
            ++i;
            continue;
        }
        const auto only = m.onlyAfter.find(key);
        if (only != m.onlyAfter.end() && only->second.find(context) == std::u32string::npos &&
            only->second.find(kAfterApostrophe) != std::u32string::npos && context != kAtStart &&
            context != kAfterOther && context != kAfterApostrophe) {
            out.push_back(U'\'');  // the one place the rules allow this text here
        }
        const auto sign = m.signAfter.find(key);
        const bool wasUpper = lastUpper;
        bool upper = false;
        if (m.SignText(letter)) {
            // A sign has no case of its own: the next cased letter of the
            // word tells it, else the letter before.
            std::size_t j = i + len;
            bool found = false;
            while (j < n) {
                const char32_t d = src[j];
                if (exact && d == kReverseSeparator && j + 1 < n &&
                    src[j + 1] == kReverseSeparator) {
                    break;  // an escaped character
                }
                char32_t l2 = 0;
                const std::size_t len2 = match(j, l2);
                if (d == kReverseSeparator || d == kCaseMark || (len2 > 0 && m.SignText(l2))) {
                    j += len2 > 0 ? len2 : 1;
                    continue;
                }
                const Kind k = KindOf(d);
                if ((k == Kind::Upper || k == Kind::Lower) && (!exact || len2 > 0)) {
                    upper = k == Kind::Upper;
                    found = true;
                }
                break;
            }
            if (!found) {
                upper = lastUpper;
            }
            if (flip) {
                upper = !upper;
            }
        } else {
            upper = KindOf(src[i]) == Kind::Upper;
            lastUpper = upper;
        }
        out.push_back(upper ? ToUpper(letter) : letter);
        context = letter;
        if (sign != m.signAfter.end()) {
            // The sign goes up with a capital in a word in capitals only.
            out.push_back(upper && wasUpper ? ToUpper(sign->second) : sign->second);
            context = sign->second;
        }
        i += len;
    }
    if (leftOver != nullptr) {
        *leftOver += unread;
    }
    return ToUtf16(out);
}

std::u16string Transliterator::LetterText(char32_t letter) const {
    const Impl& m = *impl_;
    if (!m.Covered(letter)) {
        return ToUtf16(std::u32string(1, letter));
    }
    const std::size_t k = Impl::Index(letter);
    return ToUtf16((m.flags[k] & Impl::kUpper) != 0 ? m.forms[k].title : m.forms[k].lower);
}

std::string Transliterator::RulesSummary() const {
    const Impl& m = *impl_;
    if (m.source == nullptr) {
        return {};
    }
    auto quoted = [](const std::u32string& t) {
        return t.empty() ? std::string("ничего") : "«" + ToUtf8(t) + "»";
    };
    std::vector<std::string> parts;
    auto contexts = [&](const std::vector<ContextRule>& rules, bool after) {
        // One part per text, listing the letters around it.
        std::vector<std::pair<std::u32string, std::vector<char32_t>>> byText;
        for (const ContextRule& r : rules) {
            auto it = std::find_if(byText.begin(), byText.end(),
                                   [&](const auto& e) { return e.first == r.text.lower; });
            if (it == byText.end()) {
                byText.push_back({r.text.lower, {}});
                it = byText.end() - 1;
            }
            it->second.push_back(r.context);
        }
        std::vector<std::string> out;
        for (const auto& [text, list] : byText) {
            std::string where;
            std::string letters;
            for (char32_t c : list) {
                if (c == kAtStart) {
                    where = "в начале слова";
                } else if (c == kAfterApostrophe) {
                    letters += letters.empty() ? "апострофа" : ", апострофа";
                } else {
                    letters += (letters.empty() ? "" : ", ") + ToUtf8(std::u32string(1, c));
                }
            }
            if (!letters.empty()) {
                where += (where.empty() ? "" : " и ") + std::string(after ? "после " : "перед ") +
                         letters;
            }
            out.push_back(quoted(text) + " " + where);
        }
        return out;
    };
    for (std::size_t k = 0; k < kCount; ++k) {
        const std::string letter = ToUtf8(std::u32string(1, kFirst + static_cast<char32_t>(k)));
        for (const auto& [rules, after] :
             {std::pair{&m.after[k], true}, std::pair{&m.before[k], false}}) {
            const std::vector<std::string> list = contexts(*rules, after);
            if (list.empty()) {
                continue;
            }
            std::string part = letter + " → ";
            for (std::size_t j = 0; j < list.size(); ++j) {
                part += (j == 0 ? "" : ", ") + list[j];
            }
            parts.push_back(part);
        }
    }
    std::string endings;
    for (std::size_t k = 0; k < kCount; ++k) {
        for (const Ending& e : m.endings[k]) {
            endings += (endings.empty() ? "окончание " : ", ") + ToUtf8(e.letters) + " → " +
                       quoted(e.text.lower);
        }
    }
    if (!endings.empty()) {
        parts.push_back(endings);
    }
    std::string words;
    for (std::size_t k = 0; k < kCount; ++k) {
        for (const Ending& e : m.words[k]) {
            words += (words.empty() ? "слово " : ", ") + ToUtf8(e.letters) + " → " +
                     quoted(e.text.lower);
        }
    }
    if (!words.empty()) {
        parts.push_back(words);
    }
    if (m.apostrophe) {
        parts.push_back("апостроф между буквами → " + quoted(m.apostrophe->lower));
    }
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : "; ") + part;
    }
    return out;
}

// --- Helpers ---------------------------------------------------------------------

namespace {

template <class Unit>
std::size_t SafeCutOf(const Unit* text, std::size_t n) {
    for (std::size_t i = n; i > 0; --i) {
        const auto c = static_cast<unsigned>(text[i - 1]);
        if (c < 0x80 && !IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '\'' && c != '-') {
            return i;
        }
    }
    return 0;
}

bool UncoveredCyrillic(char32_t c) {
    if (!IsCyrillic(c) || !letters::IsLetter(KindOf(c))) {
        return false;
    }
    const int byte = UnicodeToCp1251(static_cast<char16_t>(c));
    return byte < 0 || LetterIndex(static_cast<unsigned char>(byte)) < 0;
}

}  // namespace

std::size_t SafeCut(const unsigned char* text, std::size_t n) { return SafeCutOf(text, n); }
std::size_t SafeCut(const char16_t* text, std::size_t n) { return SafeCutOf(text, n); }

std::size_t CountUncovered(std::u16string_view text) {
    std::size_t count = 0;
    for (char16_t c : text) {
        if (c >= 0x400 && c <= 0x52F && UncoveredCyrillic(c)) {
            ++count;
        }
    }
    return count;
}

namespace {

// Bytes at which a run of ASCII ends: 8 at a time while none has its high bit.
inline std::size_t SkipAscii(const unsigned char* bytes, std::size_t i, std::size_t n) {
    while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        if ((w & 0x8080808080808080ull) != 0) {
            return i + (std::countr_zero(w & 0x8080808080808080ull) >> 3);
        }
        i += 8;
    }
    while (i < n && bytes[i] < 0x80) {
        ++i;
    }
    return i;
}

}  // namespace

std::size_t CountUncoveredUtf8(const unsigned char* bytes, std::size_t n) {
    // Cyrillic letters are the two-byte sequences D0 80 .. D4 AF; one flag
    // per two-byte sequence C0 80 .. DF BF.
    static const std::array<std::uint8_t, 32 * 64> kUncovered = [] {
        std::array<std::uint8_t, 32 * 64> t{};
        for (std::size_t k = 0; k < t.size(); ++k) {
            t[k] = UncoveredCyrillic(static_cast<char32_t>(k)) ? 1 : 0;
        }
        return t;
    }();
    std::size_t count = 0;
    std::size_t i = SkipAscii(bytes, 0, n);
    while (i < n) {
        const unsigned char lead = bytes[i];
        if ((lead & 0xE0) == 0xC0 && i + 1 < n && (bytes[i + 1] & 0xC0) == 0x80) {
            count += kUncovered[((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F)];
            i += 2;
        } else {
            ++i;
        }
        if (i < n && bytes[i] < 0x80) {
            i = SkipAscii(bytes, i, n);
        }
    }
    return count;
}

bool WritesUncoveredLetters(const AssignmentTable& table) {
    for (const Replacement& entry : table) {
        const std::string_view text = ReplacementText(entry);
        if (CountUncoveredCp1251(reinterpret_cast<const unsigned char*>(text.data()), text.size()) >
            0) {
            return true;
        }
    }
    return false;
}

std::size_t CountUncoveredCp1251(const unsigned char* bytes, std::size_t n) {
    static const std::array<std::uint8_t, 256> kUncovered = [] {
        std::array<std::uint8_t, 256> t{};
        for (int b = 0x80; b < 0xC0; ++b) {
            t[b] = UncoveredCyrillic(Cp1251ToUnicode(static_cast<unsigned char>(b))) ? 1 : 0;
        }
        return t;
    }();
    std::size_t count = 0;
    std::size_t i = SkipAscii(bytes, 0, n);
    while (i < n) {
        count += kUncovered[bytes[i]];
        ++i;
        if (i < n && bytes[i] < 0x80) {
            i = SkipAscii(bytes, i, n);
        }
    }
    return count;
}

}  // namespace vedomix
