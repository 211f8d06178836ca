#include "core/packedtext.h"

#include <cstring>

#include "core/codepage.h"

namespace vedomix {
namespace {

constexpr char kCp1251 = 'c';
constexpr char kUnits = 'u';
constexpr char16_t kLineBreak = u'\u2029';

}  // namespace

void PackText(std::u16string_view text, std::string& out) {
    out.resize(1 + text.size());
    out[0] = kCp1251;
    char* to = out.data() + 1;
    for (const char16_t ch : text) {
        int byte = UnicodeToCp1251(ch);
        if (ch == kLineBreak) {
            byte = '\n';
        } else if (ch == u'\n') {
            byte = -1;  // LF stands for the line break
        }
        if (byte < 0) {
            out.resize(1 + text.size() * sizeof(char16_t));
            out[0] = kUnits;
            std::memcpy(out.data() + 1, text.data(), text.size() * sizeof(char16_t));
            return;
        }
        *to++ = static_cast<char>(byte);
    }
}

std::size_t UnpackedSize(std::string_view packed) {
    if (packed.empty()) {
        return 0;
    }
    return packed[0] == kUnits ? (packed.size() - 1) / sizeof(char16_t) : packed.size() - 1;
}

void UnpackText(std::string_view packed, char16_t* out) {
    if (packed.empty()) {
        return;
    }
    if (packed[0] == kUnits) {
        std::memcpy(out, packed.data() + 1, UnpackedSize(packed) * sizeof(char16_t));
        return;
    }
    for (const char byte : packed.substr(1)) {
        *out++ = byte == '\n' ? kLineBreak : Cp1251ToUnicode(static_cast<unsigned char>(byte));
    }
}

}  // namespace vedomix
