// The library's engines on core: how a rule is found by name, which of core's
// translators serves each pair of encodings, and what the rule list shows.
// It chooses as the batch filter does, so both give the same bytes and counts.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>

#include "core/assignment_table.h"
#include "core/errors.h"
#include "core/fileio.h"
#include "core/paths.h"
#include "core/system.h"
#include "core/tablefile.h"
#include "core/textfile.h"
#include "core/translit.h"
#include "core/translit_utf8.h"
#include "lib/core_adapter.h"

namespace vedomix::capi {
namespace {

int KindOf(vedomix::ReverseKind kind) {
    switch (kind) {
        case vedomix::ReverseKind::None:
            return 0;
        case vedomix::ReverseKind::LongestMatch:
            return 1;
        case vedomix::ReverseKind::Exact:
            return 2;
    }
    return 0;
}

// The text of `bytes` as UTF-16: a view of them where they already are that
// (and aligned for it), else decoded into `decoded`.
std::u16string_view Decode(std::string_view bytes, Charset from, std::u16string& decoded,
                           Tally& tally) {
    switch (from) {
        case Charset::Utf8:
            decoded = DecodeUtf8(bytes, tally.malformed);
            break;
        case Charset::Cp1251:
            decoded = DecodeCp1251(bytes);
            break;
        case Charset::Cp866:
            decoded = DecodeCp866(bytes);
            break;
        case Charset::Utf16: {
            const std::size_t units = bytes.size() / sizeof(char16_t);
            if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(char16_t) == 0) {
                return {reinterpret_cast<const char16_t*>(bytes.data()), units};
            }
            decoded.resize(units);
            std::memcpy(decoded.data(), bytes.data(), units * sizeof(char16_t));
            break;
        }
    }
    return decoded;
}

void Encode(std::u16string_view text, Charset to, Output& out, Tally& tally) {
    std::string bytes;
    switch (to) {
        case Charset::Utf16:
            out.Assign(text.data(), text.size() * sizeof(char16_t));
            return;
        case Charset::Utf8:
            bytes = EncodeUtf8(text);
            break;
        case Charset::Cp1251:
        case Charset::Cp866:  // never asked for: the C API refuses it
            tally.substituted += EncodeText(text, {Encoding::Cp1251, LineEnd::Lf}, bytes);
            break;
    }
    out.Assign(bytes.data(), bytes.size());
}

// A system, or a table (with whole-word capitals when asked). The per-letter
// translators of a table cost half a megabyte each, so each is made on its
// first use; once made they are only read, by any number of threads.
class CoreEngine final : public Engine {
public:
    explicit CoreEngine(const SystemData& system) : rule_(std::in_place, system) {}
    CoreEngine(const AssignmentTable& table, bool caps) : caps_(caps) {
        CopyTable(table_, table);
        if (caps) {
            rule_.emplace(table_, true);
        }
    }

    ReverseKind reverse() const override { return KindOf(Reader().reverse()); }

    // The per-letter table runs fastest on UTF-16; the systems' rules (and a
    // table's whole-word capitals) on UTF-8.
    Charset preferred() const override { return rule_ ? Charset::Utf8 : Charset::Utf16; }

    void Translate(std::string_view in, Charset from, Charset to, Direction direction, Output& out,
                   Tally& tally) const override {
        const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
        const bool forward = direction == Direction::Forward;
        // UTF-8 both ways: straight on the bytes, into the output's room.
        if (forward && from == Charset::Utf8 && to == Charset::Utf8) {
            if (rule_) {
                unsigned char* room = out.Reserve(rule_->MaxUtf8Output(in.size()));
                out.SetSize(rule_->TranslateUtf8(bytes, in.size(), room,
                                                 tally.wanted ? &tally.leftOver : nullptr,
                                                 &tally.malformed));
                return;
            }
            std::call_once(utf8Once_, [this] { utf8_.emplace(table_); });
            unsigned char* room = out.Reserve(Utf8Transliterator::MaxOutputSize(in.size()));
            const Utf8Transliterator::Result result =
                utf8_->Translate(bytes, in.size(), room, true);
            out.SetSize(result.produced);
            tally.malformed += result.invalid;
            if (tally.wanted) {
                tally.leftOver += CountUncoveredUtf8(bytes, in.size());
            }
            return;
        }
        std::u16string decoded;
        const std::u16string_view text = Decode(in, from, decoded, tally);
        if (!forward) {
            Encode(Reader().Reverse(text), to, out, tally);
        } else if (rule_) {
            Encode(rule_->Translate(text, tally.wanted ? &tally.leftOver : nullptr), to, out,
                   tally);
        } else {
            std::call_once(charsOnce_, [this] { chars_.emplace(table_); });
            if (tally.wanted) {
                tally.leftOver += CountUncovered(text);
            }
            if (to == Charset::Utf16) {
                // UTF-16 both ways: the table's loop writes into the output's room.
                auto* room = reinterpret_cast<char16_t*>(
                    out.Reserve((UnicodeTransliterator::MaxOutputSize(text.size()) +
                                 UnicodeTransliterator::kSlack) *
                                sizeof(char16_t)));
                out.SetSize(chars_->Translate(text.data(), text.size(), room) * sizeof(char16_t));
            } else {
                Encode(chars_->Translate(text), to, out, tally);
            }
        }
    }

private:
    // What reads Latin back: the system, or the table's letters read back.
    const Transliterator& Reader() const {
        if (rule_) {
            return *rule_;
        }
        std::call_once(readerOnce_, [this] { reader_.emplace(table_, caps_); });
        return *reader_;
    }

    AssignmentTable table_{};
    bool caps_ = false;
    std::optional<Transliterator> rule_;
    mutable std::once_flag utf8Once_, charsOnce_, readerOnce_;
    mutable std::optional<Utf8Transliterator> utf8_;
    mutable std::optional<UnicodeTransliterator> chars_;
    mutable std::optional<Transliterator> reader_;
};

// The first comment line of a table file, without its ";", as UTF-8.
std::string TableFileTitle(const std::string& path) {
    std::string title;
    try {
        const std::string bytes = ReadFile(path, kMaxTableFileSize);
        if (!bytes.empty() && bytes[0] == ';') {
            title = bytes.substr(1, bytes.find_first_of("\r\n") - 1);
        }
    } catch (const std::exception&) {
        return {};
    }
    title.erase(0, title.find_first_not_of(' '));
    return EncodeUtf8(DecodeCp1251(title));
}

}  // namespace

std::unique_ptr<Engine> OpenEngine(const std::string& name, bool caps, OpenError& error) {
    error = OpenError::None;
    if (const AssignmentTable* builtIn = BuiltInTable(name)) {
        return std::make_unique<CoreEngine>(*builtIn, caps);
    }
    // As the filter: a file of that name here first, then a system, then a
    // bare name in the table folders.
    std::string path = name;
    if (!RegularFileExists(path)) {
        if (const SystemData* system = FindSystem(name)) {
            return std::make_unique<CoreEngine>(*system);
        }
        if (std::optional<std::string> found = FindTableFile(name)) {
            path = std::move(*found);
        }
    }
    AssignmentTable table{};  // a table file starts from empty entries
    try {
        ReadTableFile(path, table);
    } catch (const FileError& e) {
        error = e.error() == ENOENT || e.error() == ENOTDIR || path.empty() ? OpenError::UnknownRule
                                                                            : OpenError::TableFile;
        return nullptr;
    }
    return std::make_unique<CoreEngine>(table, caps);
}

std::vector<RuleEntry> ListRules() {
    std::vector<RuleEntry> rules;
    rules.push_back(
        {std::string(kDefaultAssignmentName), "built in: phonetic, Ж J, Щ Sch, Я Ya", 0, 0});
    rules.push_back(
        {std::string(kLookalikeAssignmentName), "built in: look-alike signs, Ж >|<, Я 9I", 0, 0});
    for (const std::string& name : TableFileNames()) {
        const std::optional<std::string> path = FindTableFile(name);
        const std::string title = path ? TableFileTitle(*path) : std::string();
        rules.push_back(
            {name, path.value_or(std::string()) + (title.empty() ? "" : ": " + title), 1, 0});
    }
    for (const SystemData& system : Systems()) {
        rules.push_back({std::string(system.name), std::string(system.description), 2,
                         KindOf(Transliterator(system).reverse())});
    }
    return rules;
}

std::u32string DecodeCodePoints(std::string_view utf8) {
    std::u32string points;
    points.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        i += DecodeUtf8Sequence(p + i, utf8.size() - i, cp);
        points.push_back(cp == kInvalidUtf8 ? U'\uFFFD' : cp);
    }
    return points;
}

}  // namespace vedomix::capi
