// The one place where the library meets core: the C API (vedomix.cpp) sees
// only these types, and vedomix_core_adapter.cpp alone includes core's
// headers, so a change in core's interface is a change to that file alone.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vedomix::capi {

enum class Charset { Utf8, Cp1251, Cp866 };

struct Tally {
    std::size_t leftOver = 0;
    std::size_t malformed = 0;
    std::size_t substituted = 0;
};

enum class Direction { Forward, Back };

// 0 none, 1 longest match, 2 exact, as vedomix_reverse.
using ReverseKind = int;

// A rule ready to translate. Every method is safe to call from many threads
// at once on one object.
class Engine {
public:
    virtual ~Engine() = default;
    virtual ReverseKind reverse() const = 0;
    // Replaces `out` with the translation; `from` and `to` are checked by the
    // caller (`to` is never Cp866, Back only when reverse() is not 0).
    virtual void Translate(std::string_view in, Charset from, Charset to, Direction direction,
                           std::string& out, Tally& tally) const = 0;
};

enum class OpenError { None, UnknownRule, TableFile };

// The rule `name` names, as the filter's -t takes it; null with `error` set
// when there is none or its table file cannot be read.
std::unique_ptr<Engine> OpenEngine(const std::string& name, bool caps, OpenError& error);

struct RuleEntry {
    std::string name;
    std::string description;
    int kind;  // vedomix_rule_kind
    ReverseKind reverse;
};

// What the filter's --list shows, in its order.
std::vector<RuleEntry> ListRules();

// The code points of UTF-8 text; a malformed sequence is one U+FFFD.
std::u32string DecodeCodePoints(std::string_view utf8);

}  // namespace vedomix::capi
