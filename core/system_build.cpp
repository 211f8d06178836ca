// Building a prepared system from its data, or from a table's 66 texts.
#include <algorithm>
#include <stdexcept>

#include "core/codepage.h"
#include "core/system_impl.h"
#include "core/textfile.h"

namespace vedomix {
namespace system_detail {

// A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 + (0x3D
// << 10) + 0x200 = 0x1F600. A surrogate without its partner is kept as a value of its own, so
// nothing is dropped or thrown.
std::u32string FromUtf16(std::u16string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            // The ++i uses up the low half, so the loop's own step goes on to the next character.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        }
        out.push_back(c);
    }
    return out;
}

std::u32string FromUtf8(std::string_view s) { return FromUtf16(DecodeUtf8(s)); }

// The reverse of the joining in FromUtf16: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
// and lower ten bits 0x200 give D83D DE00.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// Two units are the most one code point can take, so writing through the bare pointer cannot run
// past the buffer; the last resize cuts off what was not used.
std::u16string ToUtf16(std::u32string_view s) {
    // Sized once and written in place: the exact systems convert whole texts.
    std::u16string out(s.size() * 2, u'\0');
    char16_t* at = out.data();
    for (char32_t c : s) {
        if (c >= 0x10000) {
            c -= 0x10000;
            *at++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *at++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            *at++ = static_cast<char16_t>(c);
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

std::string ToUtf8(std::u32string_view s) { return EncodeUtf8(ToUtf16(s)); }

// Each character maps to exactly one, so positions in the result match those in the input.
std::u32string Lower(std::u32string_view s) {
    std::u32string out(s);
    for (char32_t& c : out) {
        c = ToLower(c);
    }
    return out;
}

namespace {

std::u32string Upper(std::u32string t) {
    for (char32_t& c : t) {
        c = ToUpper(c);
    }
    return t;
}

// A capital followed by small letters: the first cased character goes up.
std::u32string Title(std::u32string t) {
    // Characters without case are stepped over, and a capital met first ends the search with the
    // text unchanged. A text with no cased character comes back as it is.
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

bool NotEmpty(const std::vector<LetterRun>& runs) { return !runs.empty(); }

// Only cased characters count. Prepare takes a text with none for a sign, and the table
// constructor writes a text wholly in capitals from two upwards.
int LetterCount(std::u32string_view t) {
    return static_cast<int>(
        std::count_if(t.begin(), t.end(), [](char32_t c) { return IsCased(KindOf(c)); }));
}

// "а a б b ...": keys and their texts, "_" for the empty text.
std::vector<std::pair<std::u32string, std::u32string>> KeysAndTexts(std::string_view list) {
    // Only the space separates words, and several in a row count as one. The pairs keep the order
    // of the list, which matters because the first rule for a context holds.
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
        // Spaces at the end of the list leave i and j equal; without this test they would add an
        // empty word and upset the pairing.
        if (j > i) {
            words.push_back(FromUtf8(list.substr(i, j - i)));
        }
        i = j;
    }
    if (words.size() % 2 != 0) {
        throw std::logic_error("a system's list has a key without a text");
    }
    std::vector<std::pair<std::u32string, std::u32string>> out;
    for (std::size_t k = 0; k < words.size(); k += 2) {
        // Only a text that is exactly "_" becomes empty, so "ь _" gives ь with no text; in a
        // longer text the underscore stays.
        out.emplace_back(words[k], words[k + 1] == U"_" ? std::u32string() : words[k + 1]);
    }
    return out;
}

std::array<std::u16string, kEntryCount> TableTexts(const AssignmentTable& table) {
    std::array<std::u16string, kEntryCount> texts;
    for (int index = 0; index < kEntryCount; ++index) {
        texts[index] = DecodeCp1251(ReplacementText(table[index]));
    }
    return texts;
}

}  // namespace

// The first form is the text as given, not made small: "shch" gives "shch", "Shch" and "SHCH".
CasedText CasedTextOf(const std::u32string& text) { return {text, Title(text), Upper(text)}; }

template <class Unit>
typename EncodedTexts<Unit>::Entry EncodedTexts<Unit>::Add(std::u32string_view text) {
    std::basic_string<Unit> units;
    if constexpr (sizeof(Unit) == 1) {
        const std::string bytes = ToUtf8(text);
        units.assign(bytes.begin(), bytes.end());
    } else {
        units = ToUtf16(text);
    }
    Entry e;
    e.length = static_cast<std::uint8_t>(units.size());
    // Taken before the insert, so it points at the text's first unit. An offset, unlike a pointer,
    // stays right when the pool grows and moves.
    e.offset = static_cast<std::uint32_t>(pool.size());
    pool.insert(pool.end(), units.begin(), units.end());
    // A text of at most 8 bytes is also copied into the entry itself: "shch" just fits as four
    // UTF-16 units. A longer one is found only through its offset in the pool.
    if (units.size() * sizeof(Unit) <= 8) {
        std::memcpy(&e.inlined, units.data(), units.size() * sizeof(Unit));
    }
    longest = std::max(longest, units.size());
    return e;
}

// The body of Add is in this source, so the unit types that other sources link to are instantiated
// here.
template struct EncodedTexts<unsigned char>;
template struct EncodedTexts<char16_t>;

}  // namespace system_detail

using namespace system_detail;

// Stores the same three forms under the small letter and its capital, and marks both covered for
// Prepare. A letter set twice keeps the later text.
void Transliterator::Impl::SetLetterText(char32_t small, const std::u32string& text) {
    const char32_t capital = ToUpper(small);
    texts[Index(small)] = CasedTextOf(text);
    flags[Index(small)] |= kCovered;
    if (capital != small) {
        texts[Index(capital)] = CasedTextOf(text);
        flags[Index(capital)] |= kCovered;
    }
}

// The flags and encoded texts that running needs, and the way back.
void Transliterator::Impl::Prepare() {
    // Must run once, after the texts and rules are in place: it derives everything from them, and
    // the pools and rule lists only grow.
    for (std::size_t k = 0; k < kCount; ++k) {
        const char32_t c = kFirst + static_cast<char32_t>(k);
        const Kind kind = KindOf(c);
        lowerOf[k] = ToLower(c);
        nextContextOf[k] = NextContext(c);
        if (kind == Kind::Upper) {
            flags[k] |= kUpper;
        } else if (kind == Kind::Lower) {
            flags[k] |= kLower;
        }
        // An uncovered character gets no encoded text; a letter among them is flagged so that it
        // can be told from other characters passing through.
        if ((flags[k] & kCovered) == 0) {
            if (letters::IsLetter(kind)) {
                flags[k] |= kPassingLetter;
            }
            continue;
        }
        // Rules, endings and words are filed under the small letter, so a capital looks its own up
        // there.
        const std::size_t small = Index(lowerOf[k]);
        const bool capital = kind == Kind::Upper;
        if (LetterCount(texts[k].lower) == 0) {
            flags[k] |= kSign;
        }
        const bool rules = !after[small].empty() || !before[small].empty();
        bool runs = false;
        bool oneLetterRun = false;
        for (const auto* list : {&endings[small], &words[small]}) {
            for (const LetterRun& run : *list) {
                runs = true;
                oneLetterRun = oneLetterRun || run.letters.size() < 2;
                // The outer loop comes here for the capital and again for the small letter, with
                // the same small index; the search keeps a second letter from being added twice.
                if (run.letters.size() >= 2 &&
                    runSeconds[small].find(run.letters[1]) == std::u32string::npos) {
                    runSeconds[small].push_back(run.letters[1]);
                }
            }
        }
        if (runs) {
            flags[k] |= kRuns;
        }
        // A small letter whose rules are on its neighbours only is looked up
        // in the tables of those, and one that words or endings start with
        // is let pass where the letter after it starts none; but not by an
        // exact system, whose marks depend on the text. An exact system
        // marks a sign whose case its neighbours do not tell.
        const bool quick = !capital && !exact && !oneLetterRun;
        if (rules && quick) {
            flags[k] |= kTableRules;
        }
        // A capital with the text "shch" needs its neighbours to choose between "Shch" and "SHCH".
        // One with the text "b" is "B" either way, and needs the slow path only for rules or runs,
        // or as a sign in an exact system.
        if (((rules || runs) && !quick) || (capital && texts[k].title != texts[k].upper) ||
            (exact && (flags[k] & kSign) != 0)) {
            flags[k] |= kSlow;
        }
        const std::u32string& plain = capital ? texts[k].title : texts[k].lower;
        utf8.plain[k] = utf8.Add(plain);
        utf16.plain[k] = utf16.Add(plain);
        utf8.inCapitals[k] = utf8.Add(capital ? texts[k].upper : plain);
        utf16.inCapitals[k] = utf16.Add(capital ? texts[k].upper : plain);
    }
    // Both calls append to the same ruleTexts, so the cell numbers of the second table go on from
    // those of the first.
    PrepareRuleTable(after, afterTable);
    PrepareRuleTable(before, beforeTable);
    // Measured in code points on the first form alone, which is enough because Title and Upper
    // keep the length.
    auto note = [&](const CasedText& t) { longestRule = std::max(longestRule, t.lower.size()); };
    for (std::size_t k = 0; k < kCount; ++k) {
        note(texts[k]);
        for (const auto* rules : {&after[k], &before[k]}) {
            for (const ContextRule& r : *rules) {
                note(r.text);
            }
        }
        for (const auto* runs : {&endings[k], &words[k]}) {
            for (const LetterRun& e : *runs) {
                note(e.text);
            }
        }
    }
    // Tests whether a text was given, not whether it is empty: an apostrophe that is to vanish has
    // an empty text and still has to be stopped at.
    if (apostrophe) {
        note(*apostrophe);
        asciiStop = '\'';
    }
    PrepareWayBack();
    if (exact) {
        // Refusing an apostrophe text here also means that asciiStop, which has room for one
        // character, is not already taken by it when the escapes are gone through below.
        if (apostrophe || std::any_of(endings.begin(), endings.end(), NotEmpty) ||
            std::any_of(words.begin(), words.end(), NotEmpty)) {
            throw std::logic_error(
                "an exact system has word endings, whole words or an apostrophe");
        }
        PrepareJoins();
        for (char32_t c : escaped) {
            if (c < 0x80) {
                if (asciiStop >= 0) {
                    throw std::logic_error("an exact system escapes more than one ASCII sign");
                }
                asciiStop = static_cast<int>(c);
            }
        }
    }
}

void Transliterator::Impl::PrepareRuleTable(
    const std::array<std::vector<ContextRule>, kCount>& rules, RuleTable& table) {
    for (std::size_t small = 0; small < kCount; ++small) {
        if (rules[small].empty()) {
            continue;
        }
        // Rows are numbered from 1, and 0 means a letter without rules. The first letter with
        // rules gets 0 / kContextCount + 1 = 1, the next 2, so row r starts at cell (r - 1) *
        // kContextCount.
        table.row[small] = static_cast<std::uint16_t>(table.cells.size() / kContextCount + 1);
        table.cells.resize(table.cells.size() + kContextCount, 0);
        // Taken after the resize, which may move the cells. The loop below adds only to other
        // lists, so the pointer holds until the next letter.
        std::uint16_t* row = table.cells.data() + table.cells.size() - kContextCount;
        for (const ContextRule& r : rules[small]) {
            // Checked before ContextColumn turns the context into a position in the row: the three
            // special contexts, and the kContextCount - 3 characters from kFirst on.
            const bool known = r.context == kAtStart || r.context == kAfterOther ||
                               r.context == kAfterApostrophe ||
                               (r.context >= kFirst && r.context < kFirst + kContextCount - 3);
            if (!known) {
                throw std::logic_error("a system's rule names a character that is not a context");
            }
            std::uint16_t& cell = row[ContextColumn(r.context)];
            if (cell == 0) {  // the first rule for a context holds
                // The address of the rule's text is kept, so after and before must not change once
                // the tables are built. Moving a Transliterator is no trouble, as only the pointer
                // to Impl moves. The three lists grow together, so one number serves them all.
                ruleTexts.push_back(&r.text);
                utf8.ruleTexts.push_back(utf8.Add(r.text.lower));
                utf16.ruleTexts.push_back(utf16.Add(r.text.lower));
                // The size after the push is the rule's position plus one, which leaves 0 for a
                // context without a rule.
                cell = static_cast<std::uint16_t>(ruleTexts.size());
            }
        }
    }
}

Transliterator::Transliterator(const SystemData& system) : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    // Only the address is kept, so the SystemData has to outlive this object.
    impl.source = &system;
    impl.exact = system.exact;
    for (const auto& [key, text] : KeysAndTexts(system.letters)) {
        if (key.size() != 1) {
            throw std::logic_error("a system's letter key is not one letter");
        }
        impl.SetLetterText(key[0], text);
    }
    auto context = [](char32_t c) {
        return c == U'^' ? kAtStart : c == U'\'' ? kAfterApostrophe : c;
    };
    // A rule is filed under the letter it changes, here the second: "ае ye" goes under е with the
    // context а. A key of one letter means the start of a word, the same as with "^" before it.
    for (const auto& [key, text] : KeysAndTexts(system.after)) {
        if (key.size() == 1) {
            impl.after[Impl::Index(key[0])].push_back({kAtStart, CasedTextOf(text)});
        } else {
            impl.after[Impl::Index(key[1])].push_back({context(key[0]), CasedTextOf(text)});
        }
    }
    // Here the changed letter comes first: "ьа y" goes under ь with the context а. The marks "^"
    // and "'" are not translated for these rules.
    for (const auto& [key, text] : KeysAndTexts(system.before)) {
        impl.before[Impl::Index(key[0])].push_back({key[1], CasedTextOf(text)});
    }
    // The whole key is kept, filed under its first letter, where Prepare also finds the second
    // letter for runSeconds.
    for (const auto& [key, text] : KeysAndTexts(system.endings)) {
        impl.endings[Impl::Index(key[0])].push_back({key, CasedTextOf(text)});
    }
    for (const auto& [key, text] : KeysAndTexts(system.words)) {
        impl.words[Impl::Index(key[0])].push_back({key, CasedTextOf(text)});
    }
    // An empty string leaves the apostrophe unset, so it is kept in the text; "_" sets an empty
    // text, so it is dropped.
    if (!system.apostrophe.empty()) {
        impl.apostrophe =
            CasedTextOf(system.apostrophe == "_" ? std::u32string() : FromUtf8(system.apostrophe));
    }
    impl.Prepare();
}

Transliterator::Transliterator(const AssignmentTable& table, bool wholeWordCapitals)
    : Transliterator(TableTexts(table), wholeWordCapitals) {}

Transliterator::Transliterator(const std::array<std::u16string, kEntryCount>& texts,
                               bool wholeWordCapitals)
    : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    for (int index = 0; index < kEntryCount; ++index) {
        // Capitals and small letters have entries of their own here, so unlike SetLetterText
        // nothing is copied from one to the other.
        const char32_t c = Cp1251ToUnicode(LetterByte(index));
        const std::u32string text = FromUtf16(texts[index]);
        const std::size_t k = Impl::Index(c);
        impl.flags[k] |= Impl::kCovered;
        // The entry is the capital's text as it stands; only inside a word
        // in capitals does a text of several letters go up.
        impl.texts[k] = {text, text,
                         wholeWordCapitals && LetterCount(text) >= 2 ? Upper(text) : text};
    }
    impl.Prepare();
}

// These are defaulted here and not in the header, where Impl is only declared: unique_ptr needs
// the complete type to delete it.
Transliterator::~Transliterator() = default;
Transliterator::Transliterator(Transliterator&&) noexcept = default;
Transliterator& Transliterator::operator=(Transliterator&&) noexcept = default;

ReverseKind Transliterator::reverse() const { return impl_->reverseKind; }

// Context rules, endings and words play no part here. A letter that is not covered comes back as
// itself.
std::u16string Transliterator::LetterText(char32_t letter) const {
    const Impl& impl = *impl_;
    if (!impl.Covered(letter)) {
        return ToUtf16(std::u32string(1, letter));
    }
    const std::size_t k = Impl::Index(letter);
    return ToUtf16((impl.flags[k] & Impl::kUpper) != 0 ? impl.texts[k].title : impl.texts[k].lower);
}

}  // namespace vedomix
