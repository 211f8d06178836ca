// Reads Russian typed in Latin letters with no fixed system ("privet, kak
// dela? 4to delaesh'") back into Cyrillic, word by word. Each Latin word is
// read through every common way of typing each Russian letter at once and
// matched against every form of every Russian word; the readings are ranked
// by how often the word is used, by the spelling habits the text itself shows
// and by the ending of the word before. English words, brands, acronyms,
// addresses, handles, tags, paths and numbers stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/textfile.h"

namespace vedomix::informal {

// The mapped data file (see core/informal_data.h): opened once, shared by
// every reader, read-only.
class Dictionary {
public:
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Maps the file; nothing on failure, with the reason in *error.
    static std::unique_ptr<Dictionary> Open(const std::string& path, std::string* error);

    // Keys are lower-case Russian words as trie bytes (core/informal_data.h).
    bool HasPrefix(std::string_view key) const;
    // How often the word is used (0..255, log scale), or -1 for no word.
    int Score(std::string_view key) const;
    bool IsEnglish(std::string_view lowerAscii) const;
    // How much more often than by chance the ending follows the one before,
    // in 1/16 nats.
    int Bigram(int previousEnding, int ending) const;
    // -ln P(letter c | letters a, b) in 1/16 nats, by letter class
    // (core/informal_data.h); class 33 is the edge of the word.
    int Trigram(int a, int b, int c) const;
    std::size_t words() const;

private:
    Dictionary();
    struct Mapped;
    std::unique_ptr<Mapped> mapped_;
};

// The trie key of a Russian word in UTF-8, either case; empty when it holds
// anything but Russian letters and hyphens.
std::string WordKey(std::string_view utf8);

// Where the data is: $VEDOMIX_INFORMAL_DATA when set, else informal.dat in
// the installed data folder, else the one the build made.
std::string DataPath();

// One reading of a word.
struct Reading {
    std::string text;  // UTF-8, case as typed
    double score = 0;
};

// The words already looked up and their possible readings, for readers on
// several threads to share (it locks itself). Bounded: emptied when full.
class WordCache {
public:
    explicit WordCache(std::size_t limit = 65536);
    ~WordCache();
    WordCache(const WordCache&) = delete;
    WordCache& operator=(const WordCache&) = delete;

    struct Entry;
    struct Impl;

private:
    friend class Reader;
    std::unique_ptr<Impl> impl_;
};

class Reader {
public:
    // Without a shared cache, the reader keeps one of its own.
    explicit Reader(const Dictionary& dictionary, WordCache* shared = nullptr);
    ~Reader();

    // Reads `text` (UTF-8) and returns it with its Latin Russian words in
    // Cyrillic; everything else is kept byte for byte. The text is read twice:
    // the first pass learns how this text spells each letter, and what is
    // learnt carries over to the next call, so a stream read block by block
    // keeps learning.
    std::string Read(std::string_view text);

    // A word of the result whose reading was a close call: where it is in
    // the result (bytes), and what else it may be, as a list to cycle through
    // (the reading given first, the close others next, the word as typed
    // last).
    struct Choice {
        std::size_t begin = 0, end = 0;
        std::vector<std::string> readings;
    };
    // The same reading, also listing the close calls in order.
    std::string Read(std::string_view text, std::vector<Choice>* choices);

    // The readings of one word, best first (at most `limit`), with the habits
    // learnt so far; none when the word is kept as it is.
    std::vector<Reading> Readings(std::string_view word, std::size_t limit = 5);

    // Forgets the habits learnt.
    void Reset();

    // What has been learnt of the text's spelling, to start other readers
    // from (one per thread, each block read from the same start, so the
    // reading does not depend on how many threads there are).
    struct Habits {
        std::vector<double> uses;
    };
    Habits habits() const;
    void SetHabits(const Habits& habits);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads bytes in `from` (UTF-8, code page 1251 or 866) and writes the reading
// in `to` (UTF-8 or 1251), as every path of the reader does: malformed UTF-8
// reads as one U+FFFD for each maximal subpart, and what code page 1251 lacks
// is written as "?"; both are added to their counts.
std::string ReadBytes(Reader& reader, std::string_view bytes, Encoding from, Encoding to,
                      std::size_t& malformed, std::size_t& substituted);

}  // namespace vedomix::informal
