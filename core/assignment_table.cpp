#include "core/assignment_table.h"

namespace vedomix {
namespace {

using Texts = std::array<std::string_view, kEntryCount>;

constexpr AssignmentTable BuildTable(const Texts& texts) {
    AssignmentTable table{};
    for (int i = 0; i < kEntryCount; ++i) {
        table[i] = MakeReplacement(texts[i]);
    }
    return table;
}

// Index order: Ё, ё, А..Я, а..я.
// clang-format off
constexpr Texts kDefaultTexts = {
    "Yo", "yo",                                                        //
    "A",  "B",  "V",  "G", "D",  "E", "J",  "Z",  "I",  "Y",  "K",     //
    "L",  "M",  "N",  "O", "P",  "R", "S",  "T",  "U",  "F",  "H",     //
    "Ts", "Ch", "Sh", "Sch", "'", "Y", "'", "E",  "Yu", "Ya",          //
    "a",  "b",  "v",  "g", "d",  "e", "j",  "z",  "i",  "y",  "k",     //
    "l",  "m",  "n",  "o", "p",  "r", "s",  "t",  "u",  "f",  "h",     //
    "ts", "ch", "sh", "sch", "'", "y", "'", "e",  "yu", "ya",          //
};

constexpr Texts kLookalikeTexts = {
    "E",  "e",                                                            //
    "A",  "6",  "B",   "r",   "D",  "E",  ">|<", "3",  "u",  "Y",  "K",   //
    "/\\", "M", "H",   "O",   "n",  "P",  "C",   "T",  "Y",  "qp", "X",   //
    "Ts", "Ch", "III", "Sch", "^b", "bI", "b",   "E",  "Yu", "9I",        //
    "a",  "6",  "B",   "r",   "g",  "e",  ">|<", "3",  "u",  "y",  "K",   //
    "/\\", "M", "H",   "o",   "n",  "p",  "c",   "m",  "y",  "qp", "x",   //
    "ts", "ch", "III", "sch", "^b", "bI", "b",   "e",  "yu", "9I",        //
};

// clang-format on

}  // namespace

const AssignmentTable DefaultTable = BuildTable(kDefaultTexts);
const AssignmentTable LookalikeTable = BuildTable(kLookalikeTexts);

const AssignmentTable* BuiltInTable(std::string_view name) {
    if (name == kDefaultAssignmentName) {
        return &DefaultTable;
    }
    if (name == kLookalikeAssignmentName) {
        return &LookalikeTable;
    }
    return nullptr;
}

}  // namespace vedomix
