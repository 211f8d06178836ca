#include "ui/informal_reading.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/informal.h"
#include "core/textfile.h"
#include "core/ucs.h"

namespace vedomix {
namespace {

// The data is mapped once for the run and shared by every reading.
const informal::Dictionary& Dictionary() {
    static std::mutex mutex;
    static std::unique_ptr<informal::Dictionary> dictionary;
    const std::lock_guard lock(mutex);
    if (!dictionary) {
        const std::string path = informal::DataPath();
        std::string why;
        dictionary = informal::Dictionary::Open(path, &why);
        if (!dictionary) {
            throw std::runtime_error("Не удалось прочитать словарь обратного перевода «" + path +
                                     "»: " + why);
        }
    }
    return *dictionary;
}

// Counts UTF-16 units in UTF-8 bytes: four-byte sequences take two.
int Utf16Length(const std::string& utf8, std::size_t from, std::size_t to) {
    int units = 0;
    for (std::size_t i = from; i < to; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

}  // namespace

InformalReading ReadInformal(const QString& text, bool choices) {
    // Every reading starts afresh: what one text teaches of its typist's
    // habits says nothing of the next.
    informal::Reader reader(Dictionary());
    // The reader reads UTF-8; a lone surrogate the editor may hold comes back as it was.
    LoneSurrogates lone;
    const std::string utf8 = lone.Encode(
        {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())});
    std::vector<informal::Reader::Choice> found;
    const std::string out = reader.Read(utf8, choices ? &found : nullptr);
    std::u16string read = DecodeUtf8(out);
    lone.Restore(read);
    InformalReading reading;
    reading.text = QString::fromStdU16String(read);
    std::size_t byte = 0;
    int unit = 0;
    for (const informal::Reader::Choice& choice : found) {
        unit += Utf16Length(out, byte, choice.begin);
        InformalChoice shown;
        shown.start = unit;
        shown.length = Utf16Length(out, choice.begin, choice.end);
        for (const std::string& word : choice.readings) {
            shown.readings << QString::fromStdString(word);
        }
        reading.choices << shown;
        byte = choice.begin;
    }
    return reading;
}

QString ReverseWithRule(const TranslitRule& rule, const QString& text) {
    if (ReverseOf(rule) == ReverseKind::None) {
        return ReadInformal(text, false).text;
    }
    return QString::fromStdU16String(ReverseText(
        rule,
        {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())}));
}

}  // namespace vedomix
