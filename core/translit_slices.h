// The rules the filter runs over slices of its input: how much output a
// piece may need, how far around it a piece must see, where a stream may be
// cut, and the translation of a piece, with its counts. Threads, files and
// streams are the filter's; what a piece gives is decided here.
#pragma once

#include <cstddef>

#include "core/system.h"
#include "core/translit.h"
#include "core/translit_cut.h"
#include "core/translit_utf8.h"

namespace vedomix {

// What the blocks run: the byte rule of code page 1251, the per-letter rule
// on UTF-8, or a system on UTF-8.
class SliceRule {
public:
    virtual ~SliceRule() = default;
    virtual std::size_t MaxOutputSize(std::size_t n) const = 0;
    // Bytes a piece must be able to see on each side of it, so that pieces
    // translated apart agree with one pass over the whole input.
    virtual std::size_t Margin() const = 0;
    // How much of what a stream has given so far can be translated now: the
    // rest (the start of a sequence) waits for the next read.
    virtual std::size_t StreamCut(const unsigned char* /*in*/, std::size_t n) const { return n; }
    // Translates the piece that starts at text[start] and ends at text[end],
    // reading text[0..size) around it; `atEnd` tells that the input ends at
    // text[size]. Returns the bytes written; adds the replacements made to
    // `invalid` and the Cyrillic letters the rule had no text for to `left`.
    virtual std::size_t TranslatePiece(const unsigned char* text, std::size_t start,
                                       std::size_t end, std::size_t size, bool atEnd,
                                       unsigned char* out, std::size_t& invalid,
                                       std::size_t& left) const = 0;
    // For a stream: translates what it can of in[0..n); the unused rest (an
    // unfinished sequence) comes back with the next read, unless `final`.
    virtual Utf8Transliterator::Result TranslateStream(const unsigned char* in, std::size_t n,
                                                       unsigned char* out, bool final,
                                                       std::size_t& left) const = 0;

    // Whether TranslatePiece may be left at any point (by a jump out of a
    // signal handler) with nothing to undo: no allocation, no lock.
    virtual bool Abandonable() const { return false; }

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
    std::size_t TranslatePiece(const unsigned char* text, std::size_t start, std::size_t end,
                               std::size_t size, bool atEnd, unsigned char* out,
                               std::size_t& invalid, std::size_t& left) const override;
    Utf8Transliterator::Result TranslateStream(const unsigned char* in, std::size_t n,
                                               unsigned char* out, bool final,
                                               std::size_t& left) const override;

private:
    const Rule& rule_;
};
// Both are made in translit_slices.cpp.
extern template class CoreSliceRule<ByteTransliterator>;
extern template class CoreSliceRule<Utf8Transliterator>;

// A transliteration system on UTF-8. Its rules read whole words, so a piece
// runs from the first place at or after its start where no word goes on (see
// PieceCuts), or the end of the input, to the same place after its end; the
// margin is where it looks.
class SystemSliceRule final : public SliceRule {
public:
    explicit SystemSliceRule(const Transliterator& rule) : rule_(rule) {}
    std::size_t MaxOutputSize(std::size_t n) const override { return rule_.MaxUtf8Output(n); }
    std::size_t Margin() const override { return 1024; }
    std::size_t TranslatePiece(const unsigned char* text, std::size_t start, std::size_t end,
                               std::size_t size, bool atEnd, unsigned char* out,
                               std::size_t& invalid, std::size_t& left) const override;
    Utf8Transliterator::Result TranslateStream(const unsigned char* in, std::size_t n,
                                               unsigned char* out, bool final,
                                               std::size_t& left) const override;

private:
    std::size_t Resync(const unsigned char* text, std::size_t at, std::size_t size,
                       bool atEnd) const;
    const Transliterator& rule_;
    PieceCuts cuts_{PieceBytes::Utf8, false};
};

}  // namespace vedomix
