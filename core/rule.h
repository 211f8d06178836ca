// The rule a translation follows: a correspondence table, a system, or an own
// table made from a system's letters; and Translation, the one place that
// picks the engine for a rule and its input and output, for the window, its
// preview, the tray and the batch filter alike.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/assignment_table.h"
#include "core/system.h"
#include "core/textfile.h"
#include "core/translit_cut.h"

namespace vedomix {

struct TranslitRule {
    AssignmentTable table{};             // used when neither of the two below is set
    const SystemData* system = nullptr;  // a system with its context rules
    // A system's letters after the user edited them: texts of any length, no
    // context rules. Index order as in AssignmentTable.
    std::optional<std::array<std::u16string, kEntryCount>> ownTexts;
    bool wholeWordCapitals = false;  // for tables; systems always have it
};

// Translates a whole text through Translation; Cyrillic letters the rule has
// no text for pass and are counted into *leftOver.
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

class SliceRule;

// The bytes a piece of text in `encoding` is made of, for PieceCuts.
PieceBytes PieceBytesOf(Encoding encoding);

// What a translation of bytes reads and writes, and whether Latin goes back
// to Cyrillic (with a system that allows it).
struct ByteSides {
    Encoding from = Encoding::Utf8;
    Encoding to = Encoding::Utf8;
    bool reverse = false;
};

// A rule prepared for translating: the engine is chosen here, once (the
// per-letter table, or the rules of a system, an own table or a table with
// whole-word capitals, either way), and every translation adds to one set of
// counts.
class Translation {
public:
    // For text (the window): whole, or in pieces cut where LastCut says.
    explicit Translation(const TranslitRule& rule);
    // For bytes (the filter): only the engines these sides need are built.
    Translation(const TranslitRule& rule, ByteSides sides);
    ~Translation();
    Translation(Translation&&) noexcept;
    Translation& operator=(Translation&&) noexcept;

    // Whether the rule goes letter by letter: then a piece of text in code
    // page 1251 may go through AppendCp1251. Otherwise the rules read whole
    // words and their neighbours (see LastCut for where a text may be cut).
    bool perLetter() const;

    std::u16string Translate(std::u16string_view text, Counts& counts) const;
    // The last place in text, 0 < at < text.size(), where it may be cut so
    // that text[0..at) and what follows, translated one by one, give what the
    // whole gives; 0 when there is none. text[at] is looked at (a mark that
    // composes with the letter before it), so pass one character more than
    // the piece may hold.
    std::size_t LastCut(std::u16string_view text) const;
    // Appends the translation of code-page-1251 bytes to `out`; perLetter() only.
    void AppendCp1251(std::string_view bytes, std::string& out, Counts& counts) const;

    // The bytes' side: the rule over slices, on files and streams alike.
    // The per-letter table on one encoding both ways, a system on UTF-8 both
    // ways, or else pieces cut where the rule allows, read into UTF-8,
    // translated there (or read back) and written in the output's encoding,
    // with the characters it lacks counted.
    const SliceRule& AnySlices() const;

private:
    struct Engines;
    std::unique_ptr<Engines> engines_;
};

}  // namespace vedomix
