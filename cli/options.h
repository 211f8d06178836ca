// The filter's options, once: --help prints its option list from this table,
// and a test holds the man page and the shell completions to it.
#pragma once

namespace vedomix::filter {

struct OptionHelp {
    char shortName;        // '\0' when there is none
    const char* longName;  // without the dashes
    const char* value;     // the value's name in the help, nullptr for none
    const char* text;      // the help, "\n" where a line breaks
};

inline constexpr OptionHelp kOptions[] = {
    {'t', "table", "TABLE",
     "the correspondence table: \"Default Assignment\" (the\n"
     "default), \"Pycckue bykBbI\", the path of a table file\n"
     "(*.vtb), the name of a transliteration system (see\n"
     "--list), or the NAME of NAME.vtb in the table folders\n"
     "below. A name without \"/\" is a system or such a\n"
     "table first, and a file of the current folder only\n"
     "after them and when it is your own (./NAME reads\n"
     "another user's). As in the window, a table file\n"
     "starts from empty entries: letters the file does\n"
     "not reach are removed from the text."},
    {'\0', "list", nullptr,
     "list every system and table with what it is, and which\n"
     "systems reverse exactly, then exit"},
    {'\0', "caps", nullptr,
     "whole-word capitals for a table too: inside a word in\n"
     "capitals a letter whose text has several letters is\n"
     "written in capitals (\"ЩУКА\" gives \"SCHUKA\"); the\n"
     "systems always do this"},
    {'\0', "reverse", nullptr,
     "Latin back to Cyrillic: with -t SYSTEM, by that system\n"
     "where it allows it; without -t, informal Latin as\n"
     "people type it (\"privet, 4to delaesh'?\" gives \"привет,\n"
     "что делаешь?\"), read word by word in any spelling;\n"
     "English words, brands, addresses, @handles, #tags,\n"
     "paths and numbers stay as they are"},
    {'o', "output", "OUT",
     "write to OUT instead of standard output. OUT is written\n"
     "as a new file and renamed over at the end, so on any\n"
     "error an existing OUT stays as it was. A device or a\n"
     "FIFO is written in place, and OUT that is standard\n"
     "output itself (/dev/stdout) is written there."},
    {'\0', "encoding", "ENC", "read and write ENC: utf-8 or cp1251"},
    {'\0', "from", "ENC",
     "read ENC: utf-8, cp1251, or cp866 (DOS; read through the\n"
     "letters of code page 1251, as the window's DOS import)"},
    {'\0', "to", "ENC",
     "write ENC: utf-8 or cp1251; UTF-8 keeps the characters\n"
     "that code page 1251 lacks"},
    {'\0', "from-utf8", nullptr, "the same as --from=utf-8"},
    {'\0', "to-utf8", nullptr, "the same as --to=utf-8"},
    {'h', "help", nullptr, "show this help and exit"},
    {'V', "version", nullptr, "show the version and exit"},
};

}  // namespace vedomix::filter
