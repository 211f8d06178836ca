#include "core/rule.h"

#include "core/codepage.h"
#include "core/compose.h"
#include "core/textfile.h"
#include "core/translit.h"
#include "core/translit_cut.h"
#include "core/translit_slices.h"
#include "core/translit_utf8.h"

namespace vedomix {

struct Translation::Engines {
    // The rules that read words, or the per-letter table on text and on bytes.
    std::optional<Transliterator> words;
    std::optional<UnicodeTransliterator> letters;
    std::optional<ByteTransliterator> bytes;
    // The bytes' side.
    ByteSides sides;
    std::optional<Utf8Transliterator> utf8;
    std::optional<CoreSliceRule<ByteTransliterator>> byteSlices;
    std::optional<CoreSliceRule<Utf8Transliterator>> utf8Slices;
    std::optional<SystemSliceRule> systemSlices;
    std::optional<PieceCuts> cuts;
    // Any other sides: the rule above on UTF-8 between them, or the way back.
    std::optional<CodedSliceRule> codedSlices;
};

namespace {

void MakeWords(const TranslitRule& rule, std::optional<Transliterator>& words) {
    if (rule.ownTexts) {
        words.emplace(*rule.ownTexts, true);
    } else if (rule.system != nullptr) {
        words.emplace(*rule.system);
    } else if (rule.wholeWordCapitals) {
        words.emplace(rule.table, true);
    }
}

}  // namespace

PieceBytes PieceBytesOf(Encoding encoding) {
    switch (encoding) {
        case Encoding::Cp1251:
            return PieceBytes::Cp1251;
        case Encoding::Cp866:
            return PieceBytes::Cp866;
        case Encoding::Utf8:
            break;
    }
    return PieceBytes::Utf8;
}

Translation::Translation(const TranslitRule& rule) : engines_(std::make_unique<Engines>()) {
    MakeWords(rule, engines_->words);
    if (engines_->words) {
        engines_->cuts.emplace(PieceBytes::Utf8, false);
    } else {
        engines_->letters.emplace(rule.table);
        engines_->bytes.emplace(rule.table);
    }
}

Translation::Translation(const TranslitRule& rule, ByteSides sides)
    : engines_(std::make_unique<Engines>()) {
    Engines& e = *engines_;
    e.sides = sides;
    if (sides.reverse && rule.system != nullptr && !rule.ownTexts) {
        e.words.emplace(*rule.system);
    } else {
        MakeWords(rule, e.words);
    }
    const bool utf8Both = sides.from == Encoding::Utf8 && sides.to == Encoding::Utf8;
    // Each engine costs half a megabyte of tables, a good part of a short
    // run: only the one this run uses is built.
    if (e.words) {
        e.cuts.emplace(PieceBytesOf(sides.from), sides.reverse);
        if (!sides.reverse) {
            e.systemSlices.emplace(*e.words);
        }
        if (!utf8Both || sides.reverse) {
            e.codedSlices.emplace(sides.reverse ? nullptr : &*e.systemSlices, &*e.words, &*e.cuts,
                                  sides.from, sides.to);
        }
        return;
    }
    // The letters a table leaves are counted in the output, which is
    // mostly ASCII, unless an entry writes such a letter itself.
    const bool clean = !WritesUncoveredLetters(rule.table);
    if (sides.from == Encoding::Cp1251 && sides.to == Encoding::Cp1251) {
        e.bytes.emplace(rule.table);
        e.byteSlices.emplace(*e.bytes);
        e.byteSlices->CountInOutput(clean);
    } else if (utf8Both) {
        e.utf8.emplace(rule.table);
        e.utf8Slices.emplace(*e.utf8);
        e.utf8Slices->CountInOutput(clean);
    } else {
        e.letters.emplace(rule.table);
        e.utf8.emplace(rule.table);
        e.utf8Slices.emplace(*e.utf8);
        e.utf8Slices->CountInOutput(clean);
        e.codedSlices.emplace(&*e.utf8Slices, nullptr, nullptr, sides.from, sides.to);
    }
}

const SliceRule& Translation::AnySlices() const {
    const Engines& e = *engines_;
    if (e.codedSlices) {
        return *e.codedSlices;
    }
    if (e.byteSlices) {
        return *e.byteSlices;
    }
    if (e.utf8Slices) {
        return *e.utf8Slices;
    }
    return *e.systemSlices;
}

Translation::~Translation() = default;
Translation::Translation(Translation&&) noexcept = default;
Translation& Translation::operator=(Translation&&) noexcept = default;

bool Translation::perLetter() const { return !engines_->words; }

std::u16string Translation::Translate(std::u16string_view text, Counts& counts) const {
    if (engines_->words) {
        return engines_->words->Translate(text, &counts.leftOver);
    }
    // A letter and its combining mark are one letter, left or not.
    counts.leftOver += FindDecomposedCyrillic(text.data(), text.size()) == text.size()
                           ? CountUncovered(text)
                           : CountUncovered(ComposeCyrillic(text));
    return engines_->letters->Translate(text);
}

std::size_t Translation::LastCut(std::u16string_view text) const {
    const Engines& e = *engines_;
    for (std::size_t at = text.size() == 0 ? 0 : text.size() - 1; at > 0; --at) {
        const char16_t before = text[at - 1];
        if (IsHighSurrogate(before) && IsLowSurrogate(text[at])) {
            continue;  // never inside a pair
        }
        if (e.words) {
            // A system's rules read the word and its neighbours.
            char32_t c = before;
            if (IsLowSurrogate(before) && at >= 2) {
                DecodeUtf16(&text[at - 2], 2, c);
            }
            if (e.cuts->Safe(c)) {
                return at;
            }
        } else if (ComposeCyrillic(before, text[at]) == 0) {
            // The table goes letter by letter; a letter keeps its mark.
            return at;
        }
    }
    return 0;
}

void Translation::AppendCp1251(std::string_view bytes, std::string& out, Counts& counts) const {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    counts.leftOver += CountUncoveredCp1251(in, bytes.size());
    const std::size_t at = out.size();
    out.resize(at + ByteTransliterator::MaxOutputSize(bytes.size()));
    out.resize(at + engines_->bytes->Translate(in, bytes.size(),
                                               reinterpret_cast<unsigned char*>(&out[at])));
}

std::u16string TranslateText(const TranslitRule& rule, std::u16string_view text,
                             std::size_t* leftOver) {
    Counts counts;
    std::u16string out = Translation(rule).Translate(text, counts);
    if (leftOver != nullptr) {
        *leftOver += counts.leftOver;
    }
    return out;
}

ReverseKind ReverseOf(const TranslitRule& rule) {
    if (rule.system == nullptr || rule.ownTexts) {
        return ReverseKind::None;
    }
    return Transliterator(*rule.system).reverse();
}

std::u16string ReverseText(const TranslitRule& rule, std::u16string_view text) {
    if (rule.system == nullptr || rule.ownTexts) {
        return std::u16string(text);
    }
    return Transliterator(*rule.system).Reverse(text);
}

std::array<std::u16string, kEntryCount> LetterTexts(const TranslitRule& rule) {
    if (rule.ownTexts) {
        return *rule.ownTexts;
    }
    std::array<std::u16string, kEntryCount> texts;
    if (rule.system != nullptr) {
        const Transliterator system(*rule.system);
        for (int i = 0; i < kEntryCount; ++i) {
            texts[i] = system.LetterText(Cp1251ToUnicode(LetterByte(i)));
        }
        return texts;
    }
    for (int i = 0; i < kEntryCount; ++i) {
        texts[i] = DecodeCp1251(ReplacementText(rule.table[i]));
    }
    return texts;
}

}  // namespace vedomix
