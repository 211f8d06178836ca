#include "core/packedtext.h"

#include <cstring>

#include "core/codepage.h"

namespace vedomix {
namespace {

constexpr char kCp1251 = 'c';
constexpr char kUnits = 'u';
constexpr char16_t kLineBreak = u'\u2029';
// In the code page 1251 form, a unit that has no byte of its own follows
// this one in two bytes, low byte first. It is 0x98, the one byte 1251 leaves
// unassigned (read as U+0098, which is rare), so the escapes stay few.
constexpr unsigned char kEscape = 0x98;

}  // namespace

void PackText(std::u16string_view text, std::string& out) {
    out.clear();
    out.reserve(1 + text.size());
    out.push_back(kCp1251);
    for (const char16_t ch : text) {
        int byte = ch == kLineBreak ? '\n' : UnicodeToCp1251(ch);
        if (ch == u'\n' || byte == kEscape) {
            byte = -1;  // LF stands for the line break, 0x98 for an escape
        }
        if (byte >= 0) {
            out.push_back(static_cast<char>(byte));
            continue;
        }
        out.push_back(static_cast<char>(kEscape));
        out.push_back(static_cast<char>(ch & 0xff));
        out.push_back(static_cast<char>(ch >> 8));
    }
    // A text of mostly other letters is smaller as its units.
    if (out.size() > 1 + text.size() * sizeof(char16_t)) {
        out.resize(1 + text.size() * sizeof(char16_t));
        out[0] = kUnits;
        std::memcpy(out.data() + 1, text.data(), text.size() * sizeof(char16_t));
    }
}

std::size_t UnpackedSize(std::string_view packed) {
    if (packed.empty()) {
        return 0;
    }
    if (packed[0] == kUnits) {
        return (packed.size() - 1) / sizeof(char16_t);
    }
    std::size_t size = 0;
    for (std::size_t i = 1; i < packed.size();
         i += static_cast<unsigned char>(packed[i]) == kEscape ? 3 : 1) {
        ++size;
    }
    return size;
}

void UnpackText(std::string_view packed, char16_t* out) {
    if (packed.empty()) {
        return;
    }
    if (packed[0] == kUnits) {
        std::memcpy(out, packed.data() + 1, UnpackedSize(packed) * sizeof(char16_t));
        return;
    }
    for (std::size_t i = 1; i < packed.size(); ++i) {
        const auto byte = static_cast<unsigned char>(packed[i]);
        if (byte == kEscape && i + 2 < packed.size()) {
            *out++ = static_cast<char16_t>(static_cast<unsigned char>(packed[i + 1]) |
                                           (static_cast<unsigned char>(packed[i + 2]) << 8));
            i += 2;
        } else {
            *out++ = byte == '\n' ? kLineBreak : Cp1251ToUnicode(byte);
        }
    }
}

}  // namespace vedomix
