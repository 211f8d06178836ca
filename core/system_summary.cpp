// A system's context rules in a few words of Russian, for the table dialog.
#include <algorithm>

#include "core/system_impl.h"

namespace vedomix {

using namespace system_detail;

namespace {

// Empty text becomes the bare word ничего without quote marks, so a letter that is dropped still
// reads as a rule and not as «».
std::string Quoted(const std::u32string& text) {
    return text.empty() ? std::string("ничего") : "«" + ToUtf8(text) + "»";
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : separator) + part;
    }
    return out;
}

// One phrase per text, naming the letters around it: «ye» в начале слова и
// после а, е.
std::vector<std::string> ContextPhrases(const std::vector<ContextRule>& rules, bool after) {
    // Groups rules by their lowercase text in order of first appearance, which a map keyed by text
    // would lose.
    std::vector<std::pair<std::u32string, std::vector<char32_t>>> byText;
    for (const ContextRule& r : rules) {
        auto it = std::find_if(byText.begin(), byText.end(),
                               [&](const auto& e) { return e.first == r.text.lower; });
        if (it == byText.end()) {
            byText.push_back({r.text.lower, {}});
            // push_back may reallocate and leave the old iterator dangling, so it is taken again
            // from the new end.
            it = byText.end() - 1;
        }
        it->second.push_back(r.context);
    }
    std::vector<std::string> phrases;
    for (const auto& [text, contexts] : byText) {
        std::string where;
        std::string neighbours;
        for (char32_t c : contexts) {
            // The word-start case is kept apart from the neighbours, so it leads the phrase
            // wherever its rule stands in the list.
            if (c == kAtStart) {
                where = "в начале слова";
            } else if (c == kAfterApostrophe) {
                neighbours += neighbours.empty() ? "апострофа" : ", апострофа";
            } else {
                neighbours += (neighbours.empty() ? "" : ", ") + ToUtf8(std::u32string(1, c));
            }
        }
        if (!neighbours.empty()) {
            where += (where.empty() ? "" : " и ") + std::string(after ? "после " : "перед ") +
                     neighbours;
        }
        phrases.push_back(Quoted(text) + " " + where);
    }
    return phrases;
}

// "окончание ый → «y», ий → «y»", or empty.
std::string RunsPhrase(const std::array<std::vector<LetterRun>, kCount>& runs, const char* what) {
    // An empty phrase also marks the first run: only that one gets the label, later ones get a
    // comma, and no runs at all give an empty string.
    std::string phrase;
    for (const std::vector<LetterRun>& list : runs) {
        for (const LetterRun& run : list) {
            phrase += (phrase.empty() ? std::string(what) + " " : ", ") + ToUtf8(run.letters) +
                      " → " + Quoted(run.text.lower);
        }
    }
    return phrase;
}

}  // namespace

std::string Transliterator::RulesSummary() const {
    const Impl& impl = *impl_;
    if (impl.source == nullptr) {
        return {};
    }
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < kCount; ++k) {
        // The rule arrays are indexed by offset from kFirst, so k = 0 is kFirst itself.
        const std::string letter = ToUtf8(std::u32string(1, kFirst + static_cast<char32_t>(k)));
        // Pointers spare copying the rule vectors. A letter with rules of both kinds yields two
        // parts, the "after" one first.
        for (const auto& [rules, after] :
             {std::pair{&impl.after[k], true}, std::pair{&impl.before[k], false}}) {
            const std::vector<std::string> phrases = ContextPhrases(*rules, after);
            if (!phrases.empty()) {
                parts.push_back(letter + " → " + Joined(phrases, ", "));
            }
        }
    }
    for (const std::string& phrase :
         {RunsPhrase(impl.endings, "окончание"), RunsPhrase(impl.words, "слово")}) {
        if (!phrase.empty()) {
            parts.push_back(phrase);
        }
    }
    // Tests whether a rule is present, not whether its text is empty: a present rule with empty
    // text is still listed, as ничего.
    if (impl.apostrophe) {
        parts.push_back("апостроф между буквами → " + Quoted(impl.apostrophe->lower));
    }
    // Semicolons separate the parts because commas are already used inside them.
    return Joined(parts, "; ");
}

}  // namespace vedomix
