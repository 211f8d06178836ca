// Any bytes may stand in "vedomix.cfg": parsing must never fault, the name must
// fit its field, and what is written must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const vedomix::Settings s = vedomix::ParseSettings(bytes);
    if (s.method.has_value() != (size > 0) || s.name.size() > vedomix::kMaxAssignmentName ||
        s.name.find('\0') != std::string::npos) {
        std::abort();
    }
    if (s.method) {
        const std::string written = vedomix::SettingsBytes(*s.method, s.name);
        if (written.size() > 1 + vedomix::kMaxAssignmentName) {
            std::abort();
        }
        const vedomix::Settings back = vedomix::ParseSettings(written);
        if (back.method != s.method || back.name != s.name) {
            std::abort();
        }
        // Writing the raw bytes' name directly fits it the same way.
        if (vedomix::SettingsBytes(*s.method, bytes.substr(1)) != written) {
            std::abort();
        }
    }
    return 0;
}
