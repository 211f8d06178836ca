#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/assignment_table.h"

using namespace vedomix;

TEST(LetterIndex, EdgesOfTheRanges) {
    // clang-format off
    const std::vector<std::pair<int, int>> cases = {
        {0xA8, 0},  {0xB8, 1},  {0xC0, 2},  {0xDF, 33}, {0xE0, 34}, {0xFF, 65},
        {0xA7, -1}, {0xA9, -1}, {0xB7, -1}, {0xB9, -1}, {0xBF, -1}, {0x7F, -1},
        {0x80, -1}, {0x00, -1}, {0x41, -1},
    };
    // clang-format on
    for (auto [byte, index] : cases) {
        EXPECT_EQ(LetterIndex(static_cast<unsigned char>(byte)), index) << std::hex << byte;
        if (index >= 0) {
            EXPECT_EQ(LetterByte(index), byte);
        }
    }
}

TEST(Replacement, MakingAnEntryAndItsEffectiveText) {
    EXPECT_EQ(MakeReplacement("Sch").length, 3);
    EXPECT_EQ(ReplacementText(MakeReplacement("Sch")), "Sch");
    EXPECT_EQ(ReplacementText(MakeReplacement("Shch")), "Shc");
    const Replacement empty = MakeReplacement("");
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(ReplacementText(empty), "");
    EXPECT_EQ(Replacement{}.length, 0);

    Replacement r;
    r.length = 3;
    r.text = {'a', '\0', 'b'};
    EXPECT_EQ(ReplacementText(r), "a");
    r.length = 1;
    r.text = {'\0', 'x', 'y'};
    EXPECT_EQ(ReplacementText(r), "");
    r.length = 2;
    r.text = {'a', '\0', 'z'};
    EXPECT_EQ(ReplacementText(r), "a");
    r.text = {'\0', 'a', 'z'};
    EXPECT_EQ(ReplacementText(r), "");
}

TEST(Replacement, CopyCarriesTheLengthAndItsBytes) {
    Replacement target = MakeReplacement("abc");
    CopyReplacement(target, MakeReplacement("Z"));
    EXPECT_EQ(target.length, 1);
    EXPECT_EQ(ReplacementText(target), "Z");
    CopyReplacement(target, target);
    EXPECT_EQ(ReplacementText(target), "Z");

    AssignmentTable table{};
    CopyTable(table, DefaultTable);
    EXPECT_EQ(ReplacementText(table[27]), "Sch");
    EXPECT_EQ(ReplacementText(table[28]), "'");
    CopyTable(table, LookalikeTable);
    EXPECT_EQ(ReplacementText(table[8]), ">|<");
}

// Index; Default Assignment; Pycckue bykBbI.
TEST(BuiltInTables, EveryTextAsListed) {
    // clang-format off
    const std::vector<std::tuple<int, std::string, std::string>> list = {
        {0, "Yo", "E"},    {1, "yo", "e"},    {2, "A", "A"},     {3, "B", "6"},
        {4, "V", "B"},     {5, "G", "r"},     {6, "D", "D"},     {7, "E", "E"},
        {8, "J", ">|<"},   {9, "Z", "3"},     {10, "I", "u"},    {11, "Y", "Y"},
        {12, "K", "K"},    {13, "L", "/\\"},  {14, "M", "M"},    {15, "N", "H"},
        {16, "O", "O"},    {17, "P", "n"},    {18, "R", "P"},    {19, "S", "C"},
        {20, "T", "T"},    {21, "U", "Y"},    {22, "F", "qp"},   {23, "H", "X"},
        {24, "Ts", "Ts"},  {25, "Ch", "Ch"},  {26, "Sh", "III"}, {27, "Sch", "Sch"},
        {28, "'", "^b"},   {29, "Y", "bI"},   {30, "'", "b"},    {31, "E", "E"},
        {32, "Yu", "Yu"},  {33, "Ya", "9I"},  {34, "a", "a"},    {35, "b", "6"},
        {36, "v", "B"},    {37, "g", "r"},    {38, "d", "g"},    {39, "e", "e"},
        {40, "j", ">|<"},  {41, "z", "3"},    {42, "i", "u"},    {43, "y", "y"},
        {44, "k", "K"},    {45, "l", "/\\"},  {46, "m", "M"},    {47, "n", "H"},
        {48, "o", "o"},    {49, "p", "n"},    {50, "r", "p"},    {51, "s", "c"},
        {52, "t", "m"},    {53, "u", "y"},    {54, "f", "qp"},   {55, "h", "x"},
        {56, "ts", "ts"},  {57, "ch", "ch"},  {58, "sh", "III"}, {59, "sch", "sch"},
        {60, "'", "^b"},   {61, "y", "bI"},   {62, "'", "b"},    {63, "e", "e"},
        {64, "yu", "yu"},  {65, "ya", "9I"},
    };
    // clang-format on
    ASSERT_EQ(list.size(), 66u);
    for (const auto& [index, phonetic, lookalike] : list) {
        EXPECT_EQ(ReplacementText(DefaultTable[index]), phonetic) << index;
        EXPECT_EQ(DefaultTable[index].length, phonetic.size()) << index;
        EXPECT_EQ(ReplacementText(LookalikeTable[index]), lookalike) << index;
        EXPECT_EQ(LookalikeTable[index].length, lookalike.size()) << index;
    }
    EXPECT_EQ(BuiltInTable("Default Assignment"), &DefaultTable);
    EXPECT_EQ(BuiltInTable("Pycckue bykBbI"), &LookalikeTable);
    EXPECT_EQ(BuiltInTable("default assignment"), nullptr);
}
