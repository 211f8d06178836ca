// The rule a translation follows: a correspondence table, a system, or an own
// table made from a system's letters; and Translation, which picks the engine
// for a rule once, for the window, its preview and the tray.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/assignment_table.h"
#include "core/system.h"

namespace vedomix {

struct TranslitRule {
    AssignmentTable table{};             // used when neither of the two below is set
    const SystemData* system = nullptr;  // a system with its context rules
    // A system's letters after the user edited them: texts of any length, no
    // context rules. Index order as in AssignmentTable.
    std::optional<std::array<std::u16string, kEntryCount>> ownTexts;
    bool wholeWordCapitals = false;  // for tables; systems always have it
};

// Translates a text; Cyrillic letters the rule has no text for pass and are
// counted into *leftOver.
std::u16string TranslateText(const TranslitRule& rule, std::u16string_view text,
                             std::size_t* leftOver = nullptr);

// Whether, and how, the rule reads Latin back into Cyrillic.
ReverseKind ReverseOf(const TranslitRule& rule);
// The text back in Cyrillic; unchanged when ReverseOf(rule) is None.
std::u16string ReverseText(const TranslitRule& rule, std::u16string_view text);

// The per-letter texts the rule shows in the table grid, in index order.
std::array<std::u16string, kEntryCount> LetterTexts(const TranslitRule& rule);

// What a translation could not do as asked, counted the same way on every path.
struct Counts {
    std::size_t leftOver = 0;     // Cyrillic letters the rule has no text for, passed as they were
    std::size_t malformed = 0;    // malformed UTF-8 sequences, each read as one U+FFFD
    std::size_t substituted = 0;  // characters the output's encoding lacks, written as "?"

    Counts& operator+=(const Counts& other) {
        leftOver += other.leftOver;
        malformed += other.malformed;
        substituted += other.substituted;
        return *this;
    }
    friend bool operator==(const Counts&, const Counts&) = default;
};

// A rule prepared for translating: the engine is chosen here, once (the
// per-letter table, or the rules of a system, an own table or a table with
// whole-word capitals), and every translation adds to one set of counts.
class Translation {
public:
    explicit Translation(const TranslitRule& rule);
    ~Translation();
    Translation(Translation&&) noexcept;
    Translation& operator=(Translation&&) noexcept;

    // Whether the rule goes letter by letter: then a text may be translated
    // in pieces cut anywhere, and a piece in code page 1251 by AppendCp1251.
    // Otherwise the rules read whole words, and the text goes whole.
    bool perLetter() const;

    std::u16string Translate(std::u16string_view text, Counts& counts) const;
    // Appends the translation of code-page-1251 bytes to `out`; perLetter() only.
    void AppendCp1251(std::string_view bytes, std::string& out, Counts& counts) const;

private:
    struct Engines;
    std::unique_ptr<Engines> engines_;
};

}  // namespace vedomix
