// Any bytes through the informal reader, on the tests' small dictionary: it
// never faults, and keeps every ASCII byte that no Latin word turns into
// Cyrillic (spaces, punctuation, digits, line ends) in its place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/informal.h"

namespace {

const vedomix::informal::Dictionary& Fixture() {
    static const std::unique_ptr<vedomix::informal::Dictionary> dictionary = [] {
        std::string why;
        auto d = vedomix::informal::Dictionary::Open(VEDOMIX_INFORMAL_FIXTURE, &why);
        if (!d) {
            std::abort();
        }
        return d;
    }();
    return *dictionary;
}

// The bytes a reading keeps: everything but ASCII letters, apostrophes and
// the digits that may stand for letters, which a word turns into Cyrillic.
std::string Kept(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && !((u | 0x20) >= 'a' && (u | 0x20) <= 'z') && c != '\'' && c != '`' &&
            c != '3' && c != '4' && c != '6') {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vedomix::informal::Reader reader(Fixture());
    const std::string read = reader.Read(text);
    if (Kept(read) != Kept(text)) {
        std::abort();
    }
    (void)reader.Readings(text.substr(0, 40));
    return 0;
}
