// The one place where the library meets core: the C API (vedomix.cpp) sees
// only these types, and vedomix_core_adapter.cpp alone includes core's
// headers, so a change in core's interface is a change to that file alone.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vedomix::capi {

enum class Charset { Utf8, Cp1251, Cp866, Utf16 };  // UTF-16 in the machine's byte order

// A translation's bytes: malloc'd, so the library can hand them to its
// caller as they are, and grown without filling, since the translators
// write far less than the room they ask for.
class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { std::free(data_); }

    // Room for n bytes (suitably aligned for any character type); what was
    // there need not be kept.
    unsigned char* Reserve(std::size_t n) {
        if (n > capacity_) {
            std::free(data_);
            data_ = nullptr;
            capacity_ = 0;
            data_ = static_cast<unsigned char*>(std::malloc(n == 0 ? 1 : n));
            if (data_ == nullptr) {
                throw std::bad_alloc();
            }
            capacity_ = n;
        }
        size_ = 0;
        return data_;
    }
    void SetSize(std::size_t n) { size_ = n; }
    void Assign(const void* bytes, std::size_t n) {
        Reserve(n);
        if (n > 0) {
            std::memcpy(data_, bytes, n);
        }
        size_ = n;
    }
    void Swap(Output& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(capacity_, other.capacity_);
        std::swap(size_, other.size_);
    }
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

    // The bytes with a NUL after them, for the caller to free(); the buffer
    // is empty afterwards.
    char* Release() {
        auto* bytes = static_cast<unsigned char*>(std::realloc(data_, size_ + 1));
        if (bytes == nullptr) {
            throw std::bad_alloc();
        }
        bytes[size_] = 0;
        data_ = nullptr;
        capacity_ = size_ = 0;
        return reinterpret_cast<char*>(bytes);
    }

private:
    unsigned char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

struct Tally {
    std::size_t leftOver = 0;
    std::size_t malformed = 0;
    std::size_t substituted = 0;
};

enum class Direction { Forward, Back };

// Where a translation into code points goes, as vedomix_units_room says:
// room for `length` code points none above `maxChar`, in units of the size
// it sets, or null.
struct UnitsRoom {
    void* (*make)(void* context, std::size_t length, unsigned maxChar, unsigned* unit);
    void* context;
};

enum class UnitsResult { Done, NotUnicode, NoRoom, BadUnit };

// 0 none, 1 longest match, 2 exact, as vedomix_reverse.
using ReverseKind = int;

// A rule ready to translate. Every method is safe to call from many threads
// at once on one object.
class Engine {
public:
    virtual ~Engine() = default;
    virtual ReverseKind reverse() const = 0;
    // Utf8 or Utf16: the Unicode form this rule translates fastest.
    virtual Charset preferred() const = 0;
    // Replaces `out` with the translation; `from` and `to` are checked by the
    // caller (`to` is never Cp866, Back only when reverse() is not 0).
    // UTF-16 input has an even size.
    virtual void Translate(std::string_view in, Charset from, Charset to, Direction direction,
                           Output& out, Tally& tally) const = 0;
    // Text as code points of `unit` bytes each (1, 2 or 4; checked by the
    // caller) into the room `room` gives, in units of the size it chooses.
    // NotUnicode, before the room is asked for, when a unit is a surrogate or
    // above U+10FFFF. By default through Translate on UTF-8.
    virtual UnitsResult TranslateUnits(const void* in, std::size_t n, unsigned unit,
                                       Direction direction, const UnitsRoom& room,
                                       Tally& tally) const;
};

enum class OpenError { None, UnknownRule, TableFile };

// The rule `name` names, as the filter's -t takes it; null with `error` set
// when there is none or its table file cannot be read.
std::unique_ptr<Engine> OpenEngine(const std::string& name, bool caps, OpenError& error);

// The informal reader (reads back only); null with the reason in `error`
// when its data cannot be read.
std::unique_ptr<Engine> OpenInformal(std::string& error);

struct RuleEntry {
    std::string name;
    std::string description;
    int kind;  // vedomix_rule_kind
    ReverseKind reverse;
};

// What the filter's --list shows, in its order.
std::vector<RuleEntry> ListRules();

// The encoding a user names, as the filter's --encoding takes it; false for
// a name it does not know.
bool CharsetFromName(std::string_view name, Charset& charset);

// The code points of UTF-8 text; a malformed sequence is one U+FFFD.
std::u32string DecodeCodePoints(std::string_view utf8);

}  // namespace vedomix::capi
