// The recent-files list and the byte-for-byte reading of binary files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/binarytext.h"
#include "core/fileio.h"
#include "core/recentfiles.h"

using namespace vedomix;
using namespace std::literals;

TEST(RecentFiles, NewestFirstEachOnceAtMostTen) {
    std::vector<std::string> list;
    for (int i = 0; i < 12; ++i) {
        AddRecentFile(list, "/d/" + std::to_string(i));
    }
    ASSERT_EQ(list.size(), kRecentFilesKept);
    EXPECT_EQ(list.front(), "/d/11");
    EXPECT_EQ(list.back(), "/d/2");
    AddRecentFile(list, "/d/5");
    EXPECT_EQ(list.front(), "/d/5");
    EXPECT_EQ(std::count(list.begin(), list.end(), "/d/5"), 1);
    EXPECT_EQ(list.size(), kRecentFilesKept);
    // Names that cannot stand on a line, or are relative, are not kept.
    AddRecentFile(list, "/d/two\nlines");
    AddRecentFile(list, "relative.txt");
    EXPECT_EQ(list.front(), "/d/5");
    RemoveRecentFile(list, "/d/5");
    EXPECT_EQ(list.front(), "/d/11");
}

TEST(RecentFiles, ReadBackAsWrittenAndToleratesJunk) {
    EXPECT_EQ(ParseRecentFiles("/a\n\nrel\n/b\n/a\n/c"),
              (std::vector<std::string>{"/a", "/b", "/c"}));
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("recent-" + std::to_string(::getpid()));
    const std::string file = (dir / "state/vedomix/recent-files").string();
    const std::vector<std::string> list{"/home/u/Письмо.txt", "/tmp/a b.txt"};
    ASSERT_TRUE(WriteRecentFiles(file, list));
    EXPECT_EQ(ReadRecentFiles(file), list);
    EXPECT_TRUE(ReadRecentFiles((dir / "none").string()).empty());
    std::filesystem::remove_all(dir);
}

TEST(BinaryText, WhatCountsAsBinary) {
    EXPECT_TRUE(LooksBinary("text\0more"sv));
    EXPECT_TRUE(LooksBinary("\x01\x02\x03\x04\x05 ab\x7f\x10\x11\x12"sv));
    EXPECT_FALSE(LooksBinary(""));
    EXPECT_FALSE(LooksBinary("Line one\r\nline two\ttab\f\x1a"));
    EXPECT_FALSE(LooksBinary("\xcf\xf0\xe8\xe2\xe5\xf2"));  // "Привет" in 1251
    EXPECT_FALSE(LooksBinary("\x1b[1mbold\x1b[0m and some more ordinary text here"));
}

TEST(BinaryText, EveryByteComesBackAsItWas) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    bytes += "\r\n\n\r\r\0"s;
    std::u16string text(bytes.size(), u'\0');
    text.resize(DecodeBinary(bytes, text.data()));
    EXPECT_EQ(text.find(u'\0'), std::u16string::npos);
    EXPECT_EQ(text.find(u'\r'), std::u16string::npos);
    EXPECT_EQ(text[0], kNulSymbol);
    EXPECT_EQ(text[13], kCrSymbol);
    std::string back;
    EXPECT_EQ(EncodeBinary(text, back), 0u);
    EXPECT_EQ(back, bytes);
    // A character 1251 lacks, typed in, becomes one "?", a pair included.
    EXPECT_EQ(EncodeBinary(u"a😀b漢", back), 2u);
    EXPECT_EQ(back, "a?b?");
}
