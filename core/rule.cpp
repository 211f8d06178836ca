#include "core/rule.h"

#include "core/codepage.h"
#include "core/textfile.h"
#include "core/translit.h"

namespace vedomix {

struct Translation::Engines {
    // The rules that read words, or the per-letter table on text and on bytes.
    std::optional<Transliterator> words;
    std::optional<UnicodeTransliterator> letters;
    std::optional<ByteTransliterator> bytes;
};

Translation::Translation(const TranslitRule& rule) : engines_(std::make_unique<Engines>()) {
    if (rule.ownTexts) {
        engines_->words.emplace(*rule.ownTexts, true);
    } else if (rule.system != nullptr) {
        engines_->words.emplace(*rule.system);
    } else if (rule.wholeWordCapitals) {
        engines_->words.emplace(rule.table, true);
    } else {
        engines_->letters.emplace(rule.table);
        engines_->bytes.emplace(rule.table);
    }
}

Translation::~Translation() = default;
Translation::Translation(Translation&&) noexcept = default;
Translation& Translation::operator=(Translation&&) noexcept = default;

bool Translation::perLetter() const { return !engines_->words; }

std::u16string Translation::Translate(std::u16string_view text, Counts& counts) const {
    if (engines_->words) {
        return engines_->words->Translate(text, &counts.leftOver);
    }
    counts.leftOver += CountUncovered(text);
    return engines_->letters->Translate(text);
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
