// Running a prepared system over UTF-8 or UTF-16 text: one pass, with the
// common cases (ASCII, letters without rules) in tight loops of their own.
#include <algorithm>
#include <bit>

#include "core/compose.h"
#include "core/system_impl.h"
#include "core/textfile.h"

namespace vedomix {

using namespace system_detail;

namespace {

static_assert(std::endian::native == std::endian::little);

using Impl = Transliterator::Impl;

// The helpers of the pass are its pieces: each is inlined, so the pass keeps
// its position, its output and its state in registers as one loop would.
#define VEDOMIX_PIECE [[gnu::always_inline]] inline

// What the letters seen so far tell about the next character.
struct WordState {
    char32_t context = kAtStart;
    char32_t last = 0;
    unsigned runLength = 0;  // letters of the current run of letters
    bool runHasSmall = false;
    int runInCapitals = -1;  // whether the current run is a word in capitals, once known

    void EndRun() {
        runLength = 0;
        runHasSmall = false;
        runInCapitals = -1;
    }

    // After one more letter of the system's; its context is its small letter.
    void AddLetter(char32_t letter, char32_t small, bool hasSmall) {
        ++runLength;
        runHasSmall = runHasSmall || hasSmall;
        context = small;
        last = letter;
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

// What a bad UTF-8 sequence decodes to: no character at all, so that a
// U+FFFD of the input is not taken for one.
constexpr char32_t kBadSequence = kInvalidUtf8;

struct Utf8 {
    using Unit = unsigned char;

    // One character, with DecodeUtf8's rules for bad sequences; the two
    // bytes of a Cyrillic letter without the general decoder.
    static std::size_t Decode(const Unit* at, const Unit* end, char32_t& c) {
        if (*at < 0x80) {
            c = *at;
            return 1;
        }
        if ((*at & 0xE0) == 0xC0 && *at >= 0xC2 && at + 1 < end && (at[1] & 0xC0) == 0x80) {
            c = (static_cast<char32_t>(*at & 0x1F) << 6) | (at[1] & 0x3F);
            return 2;
        }
        return DecodeUtf8Sequence(at, static_cast<std::size_t>(end - at), c);
    }

    static Unit* Encode(char32_t c, Unit* out) { return out + EncodeUtf8Sequence(c, out); }

    // A combining mark at next that composes with the letter c: c becomes
    // the composed letter; returns the mark's length, or 0.
    static std::size_t TakeMark(const Unit* next, const Unit* end, char32_t& c) {
        if (next + 1 >= end || next[0] != 0xCC || next[1] < 0x80 || next[1] > 0x8F) {
            return 0;
        }
        const char32_t letter = ComposeCyrillic(c, 0x300 + (next[1] & 0x3F));
        if (letter == 0) {
            return 0;
        }
        c = letter;
        return 2;
    }

    // Length of the run of ASCII bytes at `from` (at least one); with a
    // stop, the run ends before the first `stop` after it as well.
    template <bool kStop>
    static std::size_t AsciiRun(const Unit* from, const Unit* end, Unit stop) {
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        const Unit* at = from + 1;
        while (at + 8 <= end) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            std::uint64_t flagged = word & kHigh;
            if constexpr (kStop) {
                // The lowest flagged byte is exact; borrows only flag bytes above it.
                const std::uint64_t x = word ^ (kOnes * stop);
                flagged |= (x - kOnes) & ~x & kHigh;
            }
            if (flagged != 0) {
                return static_cast<std::size_t>(at - from) + (std::countr_zero(flagged) >> 3);
            }
            at += 8;
        }
        while (at < end && *at < 0x80 && (!kStop || *at != stop)) {
            ++at;
        }
        return static_cast<std::size_t>(at - from);
    }

    // A letter of the Cyrillic block at `at` that no combining mark may
    // follow: its index in the block and its length, or 0.
    static constexpr std::size_t kBlockLetterUnits = 2;
    static std::size_t BlockLetter(const Unit* at, const Unit* end, std::size_t& index) {
        const std::ptrdiff_t left = end - at;
        if (left < 2) {
            return 0;
        }
        std::uint16_t pair;  // D0 80 .. D1 BF, little-endian
        std::memcpy(&pair, at, 2);
        if ((pair & 0xC0FE) != 0x80D0 || (left > 2 && at[2] == 0xCC)) {
            return 0;
        }
        index = static_cast<std::size_t>(((pair & 1) << 6) | ((pair >> 8) & 0x3F));
        return 2;
    }

    static const EncodedTexts<Unit>& Texts(const Impl& system) { return system.utf8; }
};

struct Utf16 {
    using Unit = char16_t;

    static std::size_t Decode(const Unit* at, const Unit* end, char32_t& c) {
        const char16_t unit = *at;
        if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < end && at[1] >= 0xDC00 && at[1] < 0xE000) {
            c = 0x10000 + ((unit - 0xD800) << 10) + (at[1] - 0xDC00);
            return 2;
        }
        c = unit;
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

    static Unit* Encode(char32_t c, Unit* out) {
        if (c >= 0x10000) {
            c -= 0x10000;
            *out++ = static_cast<Unit>(0xD800 + (c >> 10));
            *out++ = static_cast<Unit>(0xDC00 + (c & 0x3FF));
        } else {
            *out++ = static_cast<Unit>(c);
        }
        return out;
    }

    template <bool kStop>
    static std::size_t AsciiRun(const Unit* from, const Unit* end, Unit stop) {
        constexpr std::uint64_t kOnes = 0x0001000100010001ull;
        const Unit* at = from + 1;
        while (at + 4 <= end) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            std::uint64_t flagged = word & 0xFF80FF80FF80FF80ull;
            if constexpr (kStop) {
                const std::uint64_t x = word ^ (kOnes * stop);
                flagged |= (x - kOnes) & ~x & 0x8000800080008000ull;
            }
            if (flagged != 0) {
                return static_cast<std::size_t>(at - from) + (std::countr_zero(flagged) >> 4);
            }
            at += 4;
        }
        while (at < end && *at < 0x80 && (!kStop || *at != stop)) {
            ++at;
        }
        return static_cast<std::size_t>(at - from);
    }

    static constexpr std::size_t kBlockLetterUnits = 1;
    static std::size_t BlockLetter(const Unit* at, const Unit* end, std::size_t& index) {
        if (at >= end || (at[0] >> 8) != 0x04 || (at + 1 < end && (at[1] & 0xFFF0) == 0x300)) {
            return 0;
        }
        index = at[0] - kFirst;
        return 1;
    }

    static const EncodedTexts<Unit>& Texts(const Impl& system) { return system.utf16; }
};

// One character, a letter and the combining mark that composes with it as one.
template <class Codec>
std::size_t DecodeComposed(const typename Codec::Unit* at, const typename Codec::Unit* end,
                           char32_t& c) {
    const std::size_t length = Codec::Decode(at, end, c);
    return length + Codec::TakeMark(at + length, end, c);
}

// A letter's text as prepared for this encoding.
template <class Unit>
VEDOMIX_PIECE Unit* WriteEntry(const typename EncodedTexts<Unit>::Entry& entry,
                               const EncodedTexts<Unit>& texts, Unit* out) {
    if (entry.length * sizeof(Unit) <= 8) {
        std::memcpy(out, &entry.inlined, 8);  // the output has room past its end
    } else {
        std::memcpy(out, texts.pool.data() + entry.offset, entry.length * sizeof(Unit));
    }
    return out + entry.length;
}

template <class Codec>
typename Codec::Unit* WriteText(std::u32string_view text, typename Codec::Unit* out) {
    for (char32_t c : text) {
        out = Codec::Encode(c, out);
    }
    return out;
}

// Whether the run of letters that a capital continues is a word in capitals:
// looks ahead to the run's end once; the state keeps the answer.
template <class Codec>
bool InCapitals(WordState& word, const typename Codec::Unit* next,
                const typename Codec::Unit* end) {
    if (word.runHasSmall) {
        return false;
    }
    if (word.runInCapitals < 0) {
        unsigned count = word.runLength + 1;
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
        word.runInCapitals = !small && count >= 2 ? 1 : 0;
    }
    return word.runInCapitals == 1;
}

// What an exact system keeps in view as it writes its marks: the text of the
// letter just before, which the next may run together with, and what tells a
// hard or soft sign its case.
template <class Unit>
struct MarkState {
    std::uint8_t previous = 0;  // the join number of the text just written; 0: none
    // The case of the nearest letter before that is not a sign, in this run
    // of the system's letters: 1 capital, 0 small, -1 none.
    int lastCase = -1;
    // The signs before signRunEnd share signRunCapital, found once for the run.
    const Unit* signRunEnd = nullptr;
    bool signRunCapital = false;

    void OtherCharacter() {
        previous = 0;
        lastCase = -1;
    }
};

// One pass of a system over a text; an exact system's pass writes its marks
// as well.
template <class Codec, bool kExact>
struct Pass {
    using Unit = typename Codec::Unit;

    const Impl& system;
    const EncodedTexts<Unit>& texts;
    const Unit* const end;
    const bool apostropheRule;
    const int asciiStop;
    WordState word;
    MarkState<Unit> marks;
    std::size_t uncovered = 0;  // Cyrillic letters no text covers
    std::size_t bad = 0;        // bad UTF-8 sequences

    Pass(const Impl& s, const Unit* e)
        : system(s),
          texts(Codec::Texts(s)),
          end(e),
          apostropheRule(s.apostrophe.has_value()),
          asciiStop(s.asciiStop) {}

    bool AsciiStop(Unit c) const { return static_cast<int>(c) == asciiStop; }

    // ASCII is copied in bulk; only its tail matters to what follows. The
    // system's stop character (an apostrophe with a text, an escaped sign)
    // is a character of its own.
    VEDOMIX_PIECE const Unit* CopyAscii(const Unit* in, Unit*& out) {
        const std::size_t length =
            asciiStop >= 0 ? Codec::template AsciiRun<true>(in, end, static_cast<Unit>(asciiStop))
                           : Codec::template AsciiRun<false>(in, end, 0);
        // Mostly a space or two between words: short copies inline, eight
        // bytes at a time (the output has room past its end).
        if (length * sizeof(Unit) <= 16) {
            std::size_t i = 0;
            for (; (i + 8 / sizeof(Unit)) <= length; i += 8 / sizeof(Unit)) {
                std::memcpy(out + i, in + i, 8);
            }
            for (; i < length; ++i) {
                out[i] = in[i];
            }
        } else {
            std::memcpy(out, in, length * sizeof(Unit));
        }
        out += length;
        const Unit* const stop = in + length;
        const Unit* wordStart = stop;
        while (wordStart > in && IsAsciiLetter(wordStart[-1])) {
            --wordStart;
        }
        const Unit* from = in;
        if (wordStart > in + 1) {
            // A non-letter stands at wordStart - 1: nothing before it counts,
            // save whether a letter precedes an apostrophe there.
            from = wordStart - 2;
            word.EndRun();
            word.context = kAtStart;
        }
        for (const Unit* c = from; c < stop; ++c) {
            word.Step(*c, KindOf(*c));
        }
        if constexpr (kExact) {
            marks.OtherCharacter();
        }
        return stop;
    }

    // Whether the way back reads a sign as a capital: as the next letter of
    // the system's that is not a sign, else as the one before it, else small.
    VEDOMIX_PIECE bool SignReadsAsCapital(const Unit* in, const Unit* next) {
        if (marks.signRunEnd != nullptr && in < marks.signRunEnd) {
            return marks.signRunCapital;
        }
        bool capital = marks.lastCase == 1;
        const Unit* at = next;
        while (at < end) {
            char32_t c;
            const std::size_t length = DecodeComposed<Codec>(at, end, c);
            if (!system.Covered(c)) {
                break;
            }
            const std::uint8_t flags = system.flags[Impl::Index(c)];
            if ((flags & Impl::kSign) == 0) {
                capital = (flags & Impl::kUpper) != 0;
                break;
            }
            at += length;
        }
        marks.signRunEnd = at;
        marks.signRunCapital = capital;
        return capital;
    }

    // An exact system's marks before a letter's text: a case mark before a
    // sign whose case the way back would read wrong, else a separator where
    // the text would run together with the one before. `join` numbers the text.
    VEDOMIX_PIECE Unit* MarksBefore(std::uint8_t flags, std::uint8_t join, const Unit* in,
                                    const Unit* next, Unit* out) {
        if constexpr (kExact) {
            const bool capital = (flags & Impl::kUpper) != 0;
            bool marked = false;
            if ((flags & Impl::kSign) != 0) {
                if (SignReadsAsCapital(in, next) != capital) {
                    out = Codec::Encode(kCaseMark, out);
                    marked = true;
                }
            } else {
                marks.lastCase = capital ? 1 : 0;
            }
            if (!marked && system.RunTogether(marks.previous, join)) {
                out = Codec::Encode(kReverseSeparator, out);
            }
            marks.previous = join;
        }
        return out;
    }

    // The context the character at `next` gives the letter before it.
    VEDOMIX_PIECE char32_t ContextAt(const Unit* next) const {
        std::size_t index;
        if (Codec::BlockLetter(next, end, index) != 0) {
            return system.nextContextOf[index];
        }
        char32_t c = 0;
        return next < end ? (DecodeComposed<Codec>(next, end, c), NextContext(c)) : kAtStart;
    }

    // The text a small letter's context rules give it here, as a number in
    // ruleTexts plus one; 0: none.
    VEDOMIX_PIECE std::uint16_t RuleHere(std::size_t small, char32_t context,
                                         const Unit* next) const {
        if (const std::uint16_t rule = system.afterTable.Find(small, context)) {
            return rule;
        }
        return system.beforeTable.row[small] == 0 ? 0
                                                  : system.beforeTable.Find(small, ContextAt(next));
    }

    // Whether a word or ending that the small letter starts may go on at
    // `next`; where the letter there is not one of the block, perhaps.
    VEDOMIX_PIECE bool RunMayStart(std::size_t small, const Unit* next) const {
        std::size_t following;
        return Codec::BlockLetter(next, end, following) == 0 ||
               system.runSeconds[small].find(system.lowerOf[following]) != std::u32string::npos;
    }

    // The text of a letter without rules, or of a small one whose rules the
    // tables answer, after `context` and before `next`.
    VEDOMIX_PIECE const typename EncodedTexts<Unit>::Entry& PlainEntry(std::size_t index,
                                                                       std::uint8_t flags,
                                                                       char32_t context,
                                                                       const Unit* next) const {
        if ((flags & Impl::kTableRules) != 0) {
            if (const std::uint16_t rule = RuleHere(index, context, next)) {
                return texts.ruleTexts[rule - 1];
            }
        }
        return texts.plain[index];
    }

    // A letter of the block that is not one without any rules: one whose
    // rules the tables answer, or that starts no word or ending here, or that
    // passes uncovered. Writes it and returns true, or returns false where it
    // needs a closer look. `context` is what stands before it.
    VEDOMIX_PIECE bool OtherBlockLetter(const Unit* at, std::size_t length, std::size_t index,
                                        std::uint8_t flags, char32_t context, Unit*& out) {
        if ((flags & Impl::kSlow) != 0 ||
            ((flags & Impl::kRuns) != 0 && RunMayStart(index, at + length))) {
            return false;
        }
        if ((flags & Impl::kCovered) != 0) {
            out = MarksBefore(flags, system.plainJoin[index], at, at + length, out);
            out = WriteEntry(PlainEntry(index, flags, context, at + length), texts, out);
            return true;
        }
        if ((flags & Impl::kPassingLetter) != 0) {
            std::memcpy(out, at, length * sizeof(Unit));
            out += length;
            ++uncovered;
            if constexpr (kExact) {
                marks.OtherCharacter();
            }
            return true;
        }
        return false;
    }

    // A run of letters of the Cyrillic block without rules (save those the
    // tables answer), and of letters that pass uncovered: the common case.
    VEDOMIX_PIECE const Unit* PlainLetters(const Unit* in, Unit*& out) {
        constexpr std::uint8_t kAnyRule =
            Impl::kCovered | Impl::kSlow | Impl::kTableRules | Impl::kRuns | Impl::kPassingLetter;
        const Unit* at = in;
        Unit* written = out;
        std::uint8_t seen = word.runHasSmall ? Impl::kLower : 0;
        std::size_t index = 0;
        std::size_t next = 0;
        for (;;) {
            // Letters without any rule, the most of them, in a loop of their own.
            std::size_t length;
            std::uint8_t flags = 0;
            while ((length = Codec::BlockLetter(at, end, next)) != 0) {
                flags = system.flags[next];
                if ((flags & kAnyRule) != Impl::kCovered) {
                    break;
                }
                written = MarksBefore(flags, system.plainJoin[next], at, at + length, written);
                written = WriteEntry(texts.plain[next], texts, written);
                seen |= flags;
                index = next;
                at += length;
            }
            if (length == 0 ||
                !OtherBlockLetter(at, length, next, flags,
                                  at == in ? word.context : system.lowerOf[index], written)) {
                break;
            }
            seen |= flags;
            index = next;
            at += length;
        }
        if (at != in) {
            // Every letter of the block has the same length.
            word.runLength += static_cast<unsigned>((at - in) / Codec::kBlockLetterUnits);
            word.runHasSmall = (seen & Impl::kLower) != 0;
            word.context = system.lowerOf[index];
            word.last = kFirst + static_cast<char32_t>(index);
            out = written;
        }
        return at;
    }

    // One character and the mark that composes with it.
    VEDOMIX_PIECE std::size_t Decode(const Unit* in, char32_t& c, bool& composed) const {
        std::size_t length = Codec::Decode(in, end, c);
        composed = false;
        if (c - kFirst < kCount) {
            const std::size_t mark = Codec::TakeMark(in + length, end, c);
            composed = mark != 0;
            length += mark;
        }
        return length;
    }

    // A whole word or a word's ending that starts with this letter: its text
    // replaces all its letters. Returns where it ends, or null.
    VEDOMIX_PIECE const Unit* LetterRunText(char32_t letter, std::uint8_t flags, const Unit* next,
                                            Unit*& out) {
        const std::size_t small = Impl::Index(system.lowerOf[Impl::Index(letter)]);
        const bool capital = (flags & Impl::kUpper) != 0;
        const bool wordStart = word.context == kAtStart;
        for (const auto* runs :
             {wordStart ? &system.words[small] : nullptr,
              !wordStart || word.last == '-' ? &system.endings[small] : nullptr}) {
            if (runs == nullptr) {
                continue;
            }
            for (const LetterRun& run : *runs) {
                const Unit* at = next;
                bool match = true;
                bool hasSmall = (flags & Impl::kLower) != 0;
                char32_t lastLetter = letter;
                for (std::size_t j = 1; j < run.letters.size() && match; ++j) {
                    char32_t c = 0;
                    if (at >= end) {
                        match = false;
                        break;
                    }
                    at += DecodeComposed<Codec>(at, end, c);
                    match = ToLower(c) == run.letters[j];
                    hasSmall = hasSmall || KindOf(c) == Kind::Lower;
                    lastLetter = c;
                }
                if (match && at < end) {
                    char32_t c;
                    DecodeComposed<Codec>(at, end, c);
                    match = !letters::IsWordPart(KindOf(c));
                }
                if (!match) {
                    continue;
                }
                const bool inCapitals = capital && InCapitals<Codec>(word, next, end);
                out = WriteText<Codec>(InCase(run.text, capital, inCapitals), out);
                word.runLength += static_cast<unsigned>(run.letters.size());
                word.runHasSmall = word.runHasSmall || hasSmall;
                word.context = ToLower(lastLetter);
                word.last = lastLetter;
                return at;
            }
        }
        return nullptr;
    }

    // The text a context rule gives the letter here, or null.
    VEDOMIX_PIECE const CasedText* ContextText(std::size_t small, const Unit* next) const {
        const std::uint16_t rule = RuleHere(small, word.context, next);
        return rule == 0 ? nullptr : system.ruleTexts[rule - 1];
    }

    // A covered letter that has rules, a capital whose text differs in a
    // word in capitals, or a sign an exact system may mark.
    VEDOMIX_PIECE const Unit* LetterWithRules(const Unit* in, char32_t letter, std::uint8_t flags,
                                              const Unit* next, Unit*& out) {
        const std::size_t index = Impl::Index(letter);
        if ((flags & Impl::kRuns) != 0) {
            if (const Unit* after = LetterRunText(letter, flags, next, out)) {
                return after;
            }
        }
        const bool capital = (flags & Impl::kUpper) != 0;
        const char32_t small = system.lowerOf[index];
        const CasedText* text = ContextText(Impl::Index(small), next);
        const bool inCapitals = capital && InCapitals<Codec>(word, next, end);
        const Form form = FormOf(capital, inCapitals);
        out = MarksBefore(flags, (text != nullptr ? *text : system.texts[index]).join[form], in,
                          next, out);
        if (text != nullptr) {
            out = WriteText<Codec>((*text)[form], out);
        } else {
            out = WriteEntry(inCapitals ? texts.inCapitals[index] : texts.plain[index], texts, out);
        }
        word.AddLetter(letter, small, !capital);
        return next;
    }

    // Any other character passes as it is; an apostrophe before a Cyrillic
    // letter may have a text of its own (one in English, "don't", stays).
    VEDOMIX_PIECE const Unit* OtherCharacter(const Unit* in, std::size_t length, char32_t c,
                                             bool composed, Unit*& out) {
        const Kind kind = KindOf(c);
        if (kind == Kind::Apostrophe && apostropheRule && word.runLength > 0 && in + length < end) {
            char32_t next;
            DecodeComposed<Codec>(in + length, end, next);
            if (letters::IsLetter(KindOf(next)) && IsCyrillic(next)) {
                out = WriteText<Codec>(system.apostrophe->lower, out);
                word.Step(c, kind);
                return in + length;
            }
        }
        if (IsCyrillic(c) && letters::IsLetter(kind)) {
            ++uncovered;
        }
        if constexpr (kExact) {
            if (system.Escaped(c)) {
                // Two separators never stand together otherwise: the character
                // after them is itself.
                out = Codec::Encode(kReverseSeparator, out);
                out = Codec::Encode(kReverseSeparator, out);
            }
            marks.OtherCharacter();
        }
        if (composed) {
            out = Codec::Encode(c, out);  // a letter that passes, as one character
        } else if (sizeof(Unit) == 1 && c == kBadSequence) {
            out = Codec::Encode(0xFFFD, out);  // a bad sequence: one replacement character
            ++bad;
        } else {
            std::memcpy(out, in, length * sizeof(Unit));
            out += length;
        }
        word.Step(c, kind);
        return in + length;
    }

    // Translates in[0..end) into out; returns the end of the output.
    Unit* Run(const Unit* in, Unit* out) {
        while (in < end) {
            if (*in < 0x80 && !AsciiStop(*in)) {
                in = CopyAscii(in, out);
                continue;
            }
            if (const Unit* after = PlainLetters(in, out); after != in) {
                in = after;
                continue;
            }
            char32_t c;
            bool composed;
            const std::size_t length = Decode(in, c, composed);
            if (c - kFirst < kCount) {
                const std::size_t index = c - kFirst;
                const std::uint8_t flags = system.flags[index];
                if ((flags & (Impl::kCovered | Impl::kSlow | Impl::kRuns)) == Impl::kCovered) {
                    out = MarksBefore(flags, system.plainJoin[index], in, in + length, out);
                    out =
                        WriteEntry(PlainEntry(index, flags, word.context, in + length), texts, out);
                    word.AddLetter(c, system.lowerOf[index], (flags & Impl::kLower) != 0);
                    in += length;
                    continue;
                }
                if ((flags & Impl::kCovered) != 0) {
                    in = LetterWithRules(in, c, flags, in + length, out);
                    continue;
                }
            }
            in = OtherCharacter(in, length, c, composed, out);
        }
        return out;
    }
};

template <class Codec, bool kExact>
typename Codec::Unit* RunPass(const Impl& system, const typename Codec::Unit* in, std::size_t n,
                              typename Codec::Unit* out, std::size_t* leftOver,
                              std::size_t* invalid) {
    Pass<Codec, kExact> pass(system, in + n);
    out = pass.Run(in, out);
    if (leftOver != nullptr) {
        *leftOver += pass.uncovered;
    }
    if (invalid != nullptr) {
        *invalid += pass.bad;
    }
    return out;
}

template <class Codec>
typename Codec::Unit* Run(const Impl& system, const typename Codec::Unit* in, std::size_t n,
                          typename Codec::Unit* out, std::size_t* leftOver,
                          std::size_t* invalid = nullptr) {
    return system.exact ? RunPass<Codec, true>(system, in, n, out, leftOver, invalid)
                        : RunPass<Codec, false>(system, in, n, out, leftOver, invalid);
}

}  // namespace

std::u16string Transliterator::Translate(std::u16string_view text, std::size_t* leftOver) const {
    // The bound is many times the text, so the buffer is left unfilled: only
    // the pages the translation writes are ever touched.
    const std::size_t room = text.size() * (impl_->utf16.longest + impl_->longestRule * 2 + 2) + 8;
    const std::unique_ptr<char16_t[]> buffer(new char16_t[room]);
    const char16_t* end = Run<Utf16>(*impl_, text.data(), text.size(), buffer.get(), leftOver);
    return std::u16string(buffer.get(), static_cast<std::size_t>(end - buffer.get()));
}

std::size_t Transliterator::MaxUtf8Output(std::size_t n) const {
    // Per input byte: a letter is two bytes; a text of k code points is at
    // most 4k bytes, and an exact system's mark before it two more; a bad
    // byte becomes three; an exact system writes an escaped byte as five.
    const std::size_t perByte = std::max<std::size_t>(
        impl_->exact ? 5 : 3, (std::max(impl_->utf8.longest, impl_->longestRule * 4) + 3) / 2 + 2);
    return n * perByte + 16;
}

std::size_t Transliterator::TranslateUtf8(const unsigned char* in, std::size_t n,
                                          unsigned char* out, std::size_t* leftOver,
                                          std::size_t* invalid) const {
    return static_cast<std::size_t>(Run<Utf8>(*impl_, in, n, out, leftOver, invalid) - out);
}

std::string Transliterator::TranslateUtf8(std::string_view text, std::size_t* leftOver) const {
    std::string out(MaxUtf8Output(text.size()), '\0');
    out.resize(TranslateUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                             reinterpret_cast<unsigned char*>(out.data()), leftOver));
    return out;
}

}  // namespace vedomix
