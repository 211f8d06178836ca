#include "core/translit.h"

#include <cstring>

#include "core/codepage.h"

namespace vedomix {

ByteTransliterator::ByteTransliterator(const AssignmentTable& table) {
    for (int b = 0; b < 256; ++b) {
        std::array<unsigned char, 4> chunk{static_cast<unsigned char>(b), 0, 0, 0};
        std::uint8_t length = 1;
        const int index = LetterIndex(static_cast<unsigned char>(b));
        if (index >= 0) {
            const std::string_view text = ReplacementText(table[index]);
            std::memcpy(chunk.data(), text.data(), text.size());
            length = static_cast<std::uint8_t>(text.size());
        }
        std::memcpy(&bytes_[b], chunk.data(), 4);
        lengths_[b] = length;
    }
}

std::size_t ByteTransliterator::Translate(const unsigned char* in, std::size_t n,
                                          unsigned char* out) const {
    unsigned char* o = out;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = in[i];
        std::memcpy(o, &bytes_[b], 4);
        o += lengths_[b];
    }
    return static_cast<std::size_t>(o - out);
}

std::string ByteTransliterator::Translate(std::string_view in) const {
    std::string out(MaxOutputSize(in.size()), '\0');
    const std::size_t n = Translate(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                                    reinterpret_cast<unsigned char*>(out.data()));
    out.resize(n);
    return out;
}

UnicodeTransliterator::UnicodeTransliterator(const AssignmentTable& table) {
    for (std::size_t k = 0; k < kCount; ++k) {
        const char16_t c = static_cast<char16_t>(kFirst + k);
        std::array<char16_t, 4> chunk{c, 0, 0, 0};
        std::uint8_t length = 1;
        const int byte = UnicodeToCp1251(c);
        const int index = byte < 0 ? -1 : LetterIndex(static_cast<unsigned char>(byte));
        if (index >= 0) {
            const std::string_view text = ReplacementText(table[index]);
            for (std::size_t i = 0; i < text.size(); ++i) {
                chunk[i] = Cp1251ToUnicode(static_cast<unsigned char>(text[i]));
            }
            length = static_cast<std::uint8_t>(text.size());
        }
        std::memcpy(&chars_[k], chunk.data(), 8);
        lengths_[k] = length;
    }
}

std::size_t UnicodeTransliterator::Translate(const char16_t* in, std::size_t n,
                                             char16_t* out) const {
    char16_t* o = out;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = in[i];
        const std::size_t k = static_cast<char16_t>(c - kFirst);
        if (k < kCount) {
            std::memcpy(o, &chars_[k], 8);
            o += lengths_[k];
        } else {
            *o++ = c;
        }
    }
    return static_cast<std::size_t>(o - out);
}

std::u16string UnicodeTransliterator::Translate(std::u16string_view in) const {
    std::u16string out(MaxOutputSize(in.size()), u'\0');
    out.resize(Translate(in.data(), in.size(), out.data()));
    return out;
}

}  // namespace vedomix
