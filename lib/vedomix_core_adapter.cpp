// The library's engines on core: how a rule is found by name, which of core's
// translators serves each pair of encodings, and what the rule list shows.
// It chooses as the batch filter does, so both give the same bytes and counts.
#include <cerrno>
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

std::u16string Decode(std::string_view bytes, Charset from, Tally& tally) {
    switch (from) {
        case Charset::Utf8:
            return DecodeUtf8(bytes, tally.malformed);
        case Charset::Cp1251:
            return DecodeCp1251(bytes);
        case Charset::Cp866:
            return DecodeCp866(bytes);
    }
    return {};
}

void Encode(std::u16string_view text, Charset to, std::string& out, Tally& tally) {
    if (to == Charset::Utf8) {
        out = EncodeUtf8(text);
    } else {
        tally.substituted += EncodeText(text, {Encoding::Cp1251, LineEnd::Lf}, out);
    }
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

    void Translate(std::string_view in, Charset from, Charset to, Direction direction,
                   std::string& out, Tally& tally) const override {
        const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
        const bool utf8 = from == Charset::Utf8 && to == Charset::Utf8;
        if (direction == Direction::Back) {
            Encode(Reader().Reverse(Decode(in, from, tally)), to, out, tally);
        } else if (rule_) {
            if (utf8) {
                out.resize(rule_->MaxUtf8Output(in.size()));
                out.resize(rule_->TranslateUtf8(bytes, in.size(),
                                                reinterpret_cast<unsigned char*>(out.data()),
                                                &tally.leftOver, &tally.malformed));
            } else {
                std::size_t left = 0;
                Encode(rule_->Translate(Decode(in, from, tally), &left), to, out, tally);
                tally.leftOver += left;
            }
        } else if (utf8) {
            std::call_once(utf8Once_, [this] { utf8_.emplace(table_); });
            out.resize(Utf8Transliterator::MaxOutputSize(in.size()));
            const Utf8Transliterator::Result result = utf8_->Translate(
                bytes, in.size(), reinterpret_cast<unsigned char*>(out.data()), true);
            out.resize(result.produced);
            tally.malformed += result.invalid;
            tally.leftOver += CountUncoveredUtf8(bytes, in.size());
        } else {
            std::call_once(charsOnce_, [this] { chars_.emplace(table_); });
            const std::u16string text = Decode(in, from, tally);
            tally.leftOver += CountUncovered(text);
            Encode(chars_->Translate(text), to, out, tally);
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
