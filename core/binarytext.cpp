#include "core/binarytext.h"

#include <algorithm>

#include "core/codepage.h"

namespace vedomix {

bool LooksBinary(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 64 * 1024);
    if (head.find('\0') != std::string_view::npos) {
        return true;
    }
    const auto controls = std::count_if(head.begin(), head.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\f' && byte != '\r' &&
               byte != 0x1A;
    });
    return controls * 4 > static_cast<std::ptrdiff_t>(head.size());
}

std::size_t DecodeBinary(std::string_view bytes, char16_t* out) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char16_t ch = Cp1251ToUnicode(static_cast<unsigned char>(bytes[i]));
        out[i] = ch == 0 ? kNulSymbol : ch == u'\r' ? kCrSymbol : ch;
    }
    return bytes.size();
}

std::size_t EncodeBinary(std::u16string_view text, std::string& out, char substitute) {
    out.clear();
    out.reserve(text.size());
    std::size_t substituted = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (ch == kNulSymbol) {
            out += '\0';
        } else if (ch == kCrSymbol) {
            out += '\r';
        } else if (const int byte = UnicodeToCp1251(ch); byte >= 0) {
            out += static_cast<char>(byte);
        } else {
            out += substitute;
            ++substituted;
            // A surrogate pair is one character.
            if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] < 0xE000) {
                ++i;
            }
        }
    }
    return substituted;
}

}  // namespace vedomix
