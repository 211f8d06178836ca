// Table files as the table dialog saves them: read back, they give every
// entry its effective text; what the format cannot hold is refused.
#include <gtest/gtest.h>

#include <string>

#include "core/assignment_table.h"
#include "core/tablefile.h"
#include "tests/core/support/table_helpers.h"

using namespace vedomix;
using namespace std::literals;

namespace {

// Every entry "~~~", so an entry the file does not reach shows.
AssignmentTable Sentinel() {
    AssignmentTable table;
    table.fill(MakeReplacement("~~~"));
    return table;
}

AssignmentTable ReadBack(const std::string& data) {
    AssignmentTable table = Sentinel();
    ReadTableData(data, table);
    return table;
}

}  // namespace

TEST(TableFileWriter, ReadsBackAsWritten) {
    AssignmentTable edges{};
    const std::string_view texts[] = {"",  " ",   "a b",  "\t", ";", "\xff\xa8\xb8",
                                      "x", "Sch", "\x98", "  ", "'", "9I"};
    for (int i = 0; i < kEntryCount; ++i) {
        edges[i] = MakeReplacement(texts[static_cast<std::size_t>(i) % std::size(texts)]);
    }
    edges[7] = Replacement{2, {'a', '\0', 'b'}};  // a byte 0 inside: the text ends before it
    for (const AssignmentTable* table :
         {&DefaultTable, &LookalikeTable, static_cast<const AssignmentTable*>(&edges)}) {
        std::string data;
        ASSERT_TRUE(MakeTableData(*table, "Моя таблица", data));
        EXPECT_TRUE(SameEffectiveTexts(ReadBack(data), *table));
    }
    std::string data;
    ASSERT_TRUE(MakeTableData(DefaultTable, "\xcc\xee\xff\ntwo lines", data));
    EXPECT_EQ(data.substr(0, 22), "; \xcc\xee\xff two lines\r\n;\r\n\xa8 ");
}

TEST(TableFileWriter, RefusesWhatTheFormatCannotHold) {
    for (const std::string_view text : {"&"sv, "a?"sv, "\r"sv, "\n"sv, "\x1a"sv}) {
        AssignmentTable table = DefaultTable;
        table[40] = MakeReplacement(text);
        std::string data = "kept";
        int bad = -1;
        EXPECT_FALSE(MakeTableData(table, "t", data, &bad));
        EXPECT_EQ(bad, 40);
        EXPECT_EQ(data, "kept");
        EXPECT_FALSE(WritableEntryText(text));
    }
}
