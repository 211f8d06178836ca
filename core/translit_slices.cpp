#include "core/translit_slices.h"

#include <algorithm>
#include <type_traits>

namespace vedomix {

namespace {

template <class Rule>
constexpr bool kUtf8 = std::is_same_v<Rule, Utf8Transliterator>;

// Letters of the table left as they were, in code page 1251 or UTF-8 bytes.
template <class Rule>
std::size_t CountUncovered(const unsigned char* bytes, std::size_t n) {
    return kUtf8<Rule> ? CountUncoveredUtf8(bytes, n) : CountUncoveredCp1251(bytes, n);
}

}  // namespace

template <class Rule>
std::size_t CoreSliceRule<Rule>::Margin() const {
    return kUtf8<Rule> ? 3 : 0;
}

template <class Rule>
std::size_t CoreSliceRule<Rule>::StreamCut(const unsigned char* in, std::size_t n) const {
    return kUtf8<Rule> ? CompleteUtf8Prefix(in, n) : n;
}

template <class Rule>
std::size_t CoreSliceRule<Rule>::TranslatePiece(const unsigned char* text, std::size_t start,
                                                std::size_t end, std::size_t size, bool atEnd,
                                                unsigned char* out, std::size_t& invalid,
                                                std::size_t& left) const {
    const bool last = atEnd && end == size;
    std::size_t from = start;
    std::size_t to = end;
    if constexpr (kUtf8<Rule>) {
        // The piece owns the sequences whose first byte it holds.
        from = Utf8Transliterator::SyncPoint(text, start, size);
        to = last ? end : Utf8Transliterator::SyncPoint(text, end, size);
        if (from >= to) {
            return 0;
        }
    }
    const Utf8Transliterator::Result r = TranslateStream(text + from, to - from, out, true, left);
    invalid += r.invalid;
    return r.produced;
}

template <class Rule>
Utf8Transliterator::Result CoreSliceRule<Rule>::TranslateStream(const unsigned char* in,
                                                                std::size_t n, unsigned char* out,
                                                                bool final,
                                                                std::size_t& left) const {
    Utf8Transliterator::Result r;
    if constexpr (kUtf8<Rule>) {
        r = rule_.Translate(in, n, out, final);
    } else {
        r.produced = rule_.Translate(in, n, out);
        r.consumed = n;
    }
    left +=
        countOutput_ ? CountUncovered<Rule>(out, r.produced) : CountUncovered<Rule>(in, r.consumed);
    return r;
}

template class CoreSliceRule<ByteTransliterator>;
template class CoreSliceRule<Utf8Transliterator>;

// Where the pieces on either side of `at` meet: the first place after it
// (or at it) where a piece may end. Every slice that sees `at` finds the same
// place, since each reads a margin and one byte more around its slice, and so
// knows whether the input ends within the margin.
std::size_t SystemSliceRule::Resync(const unsigned char* text, std::size_t at, std::size_t size,
                                    bool atEnd) const {
    if (cuts_.After(text, at, size)) {
        return at;
    }
    const std::size_t limit = std::min(size, at + Margin());
    if (const std::size_t cut = cuts_.First(text, at, limit, size); cut != 0) {
        return cut;
    }
    if (atEnd && size <= at + Margin()) {
        return size;  // the input's end ends its last word
    }
    // One word longer than the margin: cut it where a character ends.
    return Utf8Transliterator::SyncPoint(text, at, size);
}

std::size_t SystemSliceRule::TranslatePiece(const unsigned char* text, std::size_t start,
                                            std::size_t end, std::size_t size, bool atEnd,
                                            unsigned char* out, std::size_t& invalid,
                                            std::size_t& left) const {
    const std::size_t from = start == 0 ? 0 : Resync(text, start, size, atEnd);
    const std::size_t to = atEnd && end == size ? end : Resync(text, end, size, atEnd);
    if (from >= to) {
        return 0;
    }
    std::size_t here = 0;
    const std::size_t produced = rule_.TranslateUtf8(text + from, to - from, out, &here, &invalid);
    left += here;
    return produced;
}

Utf8Transliterator::Result SystemSliceRule::TranslateStream(const unsigned char* in, std::size_t n,
                                                            unsigned char* out, bool final,
                                                            std::size_t& left) const {
    // Streams are cut between words by the filter itself; each call is whole.
    Utf8Transliterator::Result r;
    std::size_t here = 0;
    r.produced = rule_.TranslateUtf8(in, n, out, &here, &r.invalid);
    r.consumed = n;
    left += here;
    (void) final;
    return r;
}

}  // namespace vedomix
