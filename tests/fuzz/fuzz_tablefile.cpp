// Any byte sequence is a table file: reading one must never fault, never
// leave an entry longer than three bytes, and must treat CR and Ctrl-Z as
// the text-mode stream does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/assignment_table.h"
#include "core/fileio.h"
#include "core/tablefile.h"

namespace {

bool SameStored(const vedomix::AssignmentTable& a, const vedomix::AssignmentTable& b) {
    for (int i = 0; i < vedomix::kEntryCount; ++i) {
        if (a[i].length != b[i].length) {
            return false;
        }
        for (int k = 0; k < a[i].length; ++k) {
            if (a[i].text[k] != b[i].text[k]) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    vedomix::AssignmentTable table;
    table.fill(vedomix::MakeReplacement("~~~"));
    vedomix::ReadTableData(raw, table);
    for (const auto& entry : table) {
        if (entry.length > 3) {
            std::abort();
        }
    }
    vedomix::AssignmentTable again;
    again.fill(vedomix::MakeReplacement("~~~"));
    vedomix::ReadTableData(vedomix::TextModeRead(raw), again);
    if (!SameStored(table, again)) {
        std::abort();
    }
    return 0;
}
