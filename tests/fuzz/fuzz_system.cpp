// Any text through any system: the UTF-8 and the UTF-16 paths must agree and
// never fault; pieces cut where the filter cuts must give the whole; and the
// exact systems must give back every text made of Russian letters, digits
// and punctuation, the systems' own marks among them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/system.h"
#include "core/textfile.h"
#include "core/translit_cut.h"

namespace {

// The characters a Russian text is made of, for the way back.
const std::u16string kRussian = [] {
    std::u16string s = u"Ёё0123456789 .,;:!?-—«»()\"\n`ʹʺ·ˆЇ";
    for (char16_t c = u'А'; c <= u'я'; ++c) {
        s += c;
    }
    return s;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // Prepared once: the fuzzer is after the translation, not the set-up.
    static const std::vector<vedomix::Transliterator> prepared = [] {
        std::vector<vedomix::Transliterator> all;
        for (const vedomix::SystemData& one : vedomix::Systems()) {
            all.emplace_back(one);
        }
        return all;
    }();
    const vedomix::Transliterator& system = prepared[data[0] % prepared.size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string utf8 = system.TranslateUtf8(text);
    const std::u16string decoded = vedomix::DecodeUtf8(text);
    if (vedomix::EncodeUtf8(decoded) == text &&
        vedomix::EncodeUtf8(system.Translate(decoded)) != utf8) {
        std::abort();  // valid UTF-8: both paths give the same characters
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    static const vedomix::PieceCuts cuts(vedomix::PieceBytes::Utf8, false);
    const std::size_t cut = cuts.Last(bytes, text.size());
    if (cut > 0 &&
        system.TranslateUtf8(text.substr(0, cut)) + system.TranslateUtf8(text.substr(cut)) !=
            utf8) {
        std::abort();
    }

    if (system.reverse() == vedomix::ReverseKind::Exact) {
        std::u16string russian;
        for (std::size_t i = 1; i < size; ++i) {
            russian += kRussian[data[i] % kRussian.size()];
        }
        if (system.Reverse(system.Translate(russian)) != russian) {
            std::abort();
        }
    } else if (system.reverse() == vedomix::ReverseKind::LongestMatch) {
        (void)system.Reverse(decoded);
    }
    return 0;
}
