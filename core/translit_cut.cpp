#include "core/translit_cut.h"

#include "core/codepage.h"
#include "core/letters.h"
#include "core/textfile.h"
#include "core/translit_utf8.h"

namespace vedomix {

namespace {

bool IsWhiteSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0xA0 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool PieceCuts::Safe(char32_t c) const {
    if (reverse_) {
        return IsWhiteSpace(c);
    }
    // A hyphen keeps the word's context going ("Ростов-Егорьевск").
    return c != '-' && letters::KindOf(c) == letters::Kind::Other;
}

PieceCuts::PieceCuts(PieceBytes bytes, bool reverse)
    : utf8_(bytes == PieceBytes::Utf8), reverse_(reverse) {
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        char32_t c = byte;
        if (bytes == PieceBytes::Cp1251) {
            c = Cp1251ToUnicode(byte);
        } else if (bytes == PieceBytes::Cp866) {
            c = Cp1251ToUnicode(Cp866ToCp1251(byte));
        } else if (b >= 0x80) {
            continue;  // part of a sequence: see After
        }
        safeByte_[b] = Safe(c);
    }
}

bool PieceCuts::After(const unsigned char* text, std::size_t at, std::size_t size) const {
    if (at == 0) {
        return false;
    }
    const unsigned char last = text[at - 1];
    if (!utf8_ || last < 0x80) {
        return safeByte_[last];
    }
    // The character that ends here starts at most three bytes back, with a
    // lead byte; it counts only when it is whole and well formed, and then
    // every decoding of the text from an earlier place meets it as it is.
    for (std::size_t back = 2; back <= 4 && back <= at; ++back) {
        const unsigned char b = text[at - back];
        if ((b & 0xC0) == 0x80) {
            continue;
        }
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8Sequence(text + at - back, size - (at - back), cp);
        return length == back && cp != kInvalidUtf8 && Safe(cp);
    }
    return false;
}

std::size_t PieceCuts::Last(const unsigned char* text, std::size_t n) const {
    for (std::size_t at = n; at > 0; --at) {
        if (After(text, at, n)) {
            return at;
        }
    }
    return 0;
}

std::size_t PieceCuts::End(const unsigned char* text, std::size_t n) const {
    if (const std::size_t at = Last(text, n); at > 0 || n < kRoom) {
        return at;
    }
    return utf8_ ? CompleteUtf8Prefix(text, kRoom) : kRoom;
}

std::size_t PieceCuts::Meet(const unsigned char* text, std::size_t at) const {
    const std::size_t from = at > kRoom ? at - kRoom : 0;
    return from + End(text + from, at - from);
}

bool PieceCuts::Decides(const unsigned char* text, std::size_t at) const {
    // After() reads up to four bytes back: at a place further in, it reads
    // the same whatever lies before text[0].
    return at >= kRoom || Last(text, at) >= 4;
}

}  // namespace vedomix
