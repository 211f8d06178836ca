// The rules the filter runs over slices of its input: how much output a
// piece may need, how far around it a piece must see, where a stream may be
// cut, and the translation of a piece, with its counts. Threads, files and
// streams are the filter's; what a piece gives is decided here.
#pragma once

#include <array>
#include <cstddef>

#include "core/system.h"
#include "core/textfile.h"
#include "core/translit.h"
#include "core/translit_cut.h"
#include "core/translit_utf8.h"

namespace vedomix {

// What one piece of the input gave besides its bytes.
struct PieceCounts {
    std::size_t invalid = 0;      // replacements made for invalid input
    std::size_t left = 0;         // Cyrillic letters the rule had no text for
    std::size_t substituted = 0;  // characters the output's encoding lacks, written as "?"
};

// What the blocks run: the byte rule of code page 1251, the per-letter rule
// on UTF-8, a system on UTF-8, or any of them between other encodings.
class SliceRule {
public:
    virtual ~SliceRule() = default;
    virtual std::size_t MaxOutputSize(std::size_t n) const = 0;
    // Bytes a caller shows on each side of a piece to begin with, so that
    // pieces translated apart agree with one pass over the whole input:
    // enough after it always, and before it unless Sees() asks for more.
    virtual std::size_t Margin() const = 0;
    // The most a piece may need to see before its start: a word that began
    // up to that far back goes whole into the piece.
    virtual std::size_t Reach() const { return Margin(); }
    // Whether text[0..start), less than Reach() bytes and not from the
    // input's start, is enough for the piece that Translate would be given
    // with the same arguments; when not, the caller shows Reach() bytes
    // before the start (or all of them from the input's start).
    virtual bool Sees(const unsigned char* /*text*/, std::size_t /*start*/, std::size_t /*end*/,
                      std::size_t /*size*/, bool /*atEnd*/) const {
        return true;
    }
    // How much of what a stream has given so far, in[0..n) from where a
    // piece begins, can be translated now: the rest (the start of a
    // sequence, or of a word) waits for the next read. A caller that holds
    // Reach() bytes or more is given a cut, so a word longer than that is
    // the only place where the cuts of the reads show.
    virtual std::size_t StreamCut(const unsigned char* /*in*/, std::size_t n) const { return n; }
    // Translates the piece that starts at text[start] and ends at text[end],
    // reading text[0..size) around it; `atEnd` tells that the input ends at
    // text[size], and text[0] is the input's first byte, or Reach() bytes
    // or more before `start`, or as far back as Sees() found enough. Returns
    // the bytes written to `out`, which holds MaxOutputSize(size) bytes, and
    // adds to `counts`.
    virtual std::size_t Translate(const unsigned char* text, std::size_t start, std::size_t end,
                                  std::size_t size, bool atEnd, unsigned char* out,
                                  PieceCounts& counts) const = 0;
    // The same, for callers that count no substitutions (none happen on one
    // encoding both ways).
    std::size_t TranslatePiece(const unsigned char* text, std::size_t start, std::size_t end,
                               std::size_t size, bool atEnd, unsigned char* out,
                               std::size_t& invalid, std::size_t& left) const {
        PieceCounts counts;
        const std::size_t produced = Translate(text, start, end, size, atEnd, out, counts);
        invalid += counts.invalid;
        left += counts.left;
        return produced;
    }

    // Whether Translate may be left at any point (by a jump out of a
    // signal handler) with nothing to undo: no allocation, no lock.
    virtual bool Abandonable() const { return false; }
    // Whether the rule goes faster than its output can be written with two
    // threads on it: more threads would only cost processor time.
    virtual bool Light() const { return false; }

    // Counts the letters left as they were in the output, which is mostly ASCII and so quick to
    // look through: right when no entry writes such a letter itself.
    void CountInOutput(bool yes) { countOutput_ = yes; }

protected:
    bool countOutput_ = false;
};

// A SliceRule over one of core's per-letter rules: ByteTransliterator (no
// margin: any cut is a cut between characters) or Utf8Transliterator (three
// bytes each side, to find where a piece's sequences begin and end).
template <class Rule>
class CoreSliceRule final : public SliceRule {
public:
    explicit CoreSliceRule(const Rule& rule) : rule_(rule) {}
    std::size_t MaxOutputSize(std::size_t n) const override { return Rule::MaxOutputSize(n); }
    std::size_t Margin() const override;
    std::size_t StreamCut(const unsigned char* in, std::size_t n) const override;
    bool Abandonable() const override { return true; }
    bool Light() const override { return true; }
    std::size_t Translate(const unsigned char* text, std::size_t start, std::size_t end,
                          std::size_t size, bool atEnd, unsigned char* out,
                          PieceCounts& counts) const override;

private:
    const Rule& rule_;
};
// Both are made in translit_slices.cpp.
extern template class CoreSliceRule<ByteTransliterator>;
extern template class CoreSliceRule<Utf8Transliterator>;

// A transliteration system on UTF-8. Its rules read whole words, so pieces
// meet where PieceCuts lets them (see PieceCuts::Meet): a word of up to
// PieceCuts::kRoom bytes goes whole into the piece where it ends, however
// the input is cut into slices or reads.
class SystemSliceRule final : public SliceRule {
public:
    explicit SystemSliceRule(const Transliterator& rule) : rule_(rule) {}
    std::size_t MaxOutputSize(std::size_t n) const override { return rule_.MaxUtf8Output(n); }
    std::size_t Margin() const override { return kWordMargin; }
    std::size_t Reach() const override { return PieceCuts::kRoom; }
    bool Sees(const unsigned char* text, std::size_t start, std::size_t end, std::size_t size,
              bool atEnd) const override;
    std::size_t StreamCut(const unsigned char* in, std::size_t n) const override;
    std::size_t Translate(const unsigned char* text, std::size_t start, std::size_t end,
                          std::size_t size, bool atEnd, unsigned char* out,
                          PieceCounts& counts) const override;

    // What a caller shows around a piece to begin with: most words end
    // within it.
    static constexpr std::size_t kWordMargin = 1024;

private:
    const Transliterator& rule_;
    PieceCuts cuts_{PieceBytes::Utf8, false};
};

// Any rule between any two encodings, and the way back: each piece, cut as
// the rule on the input's bytes allows, is read into UTF-8 where it is not,
// translated by the UTF-8 rule (or read back into Cyrillic), and written in
// the output's encoding.
class CodedSliceRule final : public SliceRule {
public:
    // `utf8`: the rule from UTF-8 to UTF-8 (nullptr for the way back, which
    // `words` reads); `cuts`: where a piece may end, nullptr when wherever a
    // character does.
    CodedSliceRule(const SliceRule* utf8, const Transliterator* words, const PieceCuts* cuts,
                   Encoding from, Encoding to);
    std::size_t MaxOutputSize(std::size_t n) const override;
    std::size_t Margin() const override;
    std::size_t Reach() const override;
    bool Sees(const unsigned char* text, std::size_t start, std::size_t end, std::size_t size,
              bool atEnd) const override;
    std::size_t StreamCut(const unsigned char* in, std::size_t n) const override;
    std::size_t Translate(const unsigned char* text, std::size_t start, std::size_t end,
                          std::size_t size, bool atEnd, unsigned char* out,
                          PieceCounts& counts) const override;

private:
    // Where the pieces on either side of `at` meet, on the input's bytes.
    std::size_t Meet(const unsigned char* text, std::size_t at, std::size_t size) const;
    std::size_t Back(const unsigned char* text, std::size_t n, unsigned char* out,
                     PieceCounts& counts) const;
    std::size_t Encode(const unsigned char* utf8, std::size_t n, unsigned char* out,
                       PieceCounts& counts) const;

    const SliceRule* utf8_;
    const Transliterator* words_;
    const PieceCuts* cuts_;
    Encoding from_;
    Encoding to_;
    // UTF-8 of each byte of the input's code page: up to three bytes, and the length.
    std::array<std::array<unsigned char, 4>, 256> decoded_{};
};

}  // namespace vedomix
