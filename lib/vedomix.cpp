// The C API: argument checks, buffers and statuses over the engines of
// core_adapter.h. No exception leaves a function of this file.
#include "vedomix/vedomix.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/core_adapter.h"

#ifndef VEDOMIX_VERSION
// Stands in when the build defines no version, so the file still compiles and vedomix_version()
// then returns "unknown".
#define VEDOMIX_VERSION "unknown"
#endif

using vedomix::capi::Charset;
using vedomix::capi::Direction;
using vedomix::capi::Engine;

// What a C caller holds as an opaque handle. Both open calls hand one out only after `engine` is
// set, so the other functions use `engine` without testing it. The translating calls take the
// handle as const and use only const methods of the engine, which is what lets threads share it.
struct vedomix_rule {
    std::string name;
    std::unique_ptr<Engine> engine;
    // Run and RunUnits refuse Direction::Forward when this is set; the way back stays open.
    bool readsBackOnly = false;  // the informal reader
};

// A snapshot taken by vedomix_rules. The accessors return pointers into these strings, so the
// entries must not change once the list is handed out.
struct vedomix_rule_list {
    std::vector<vedomix::capi::RuleEntry> entries;
};

namespace {

// Runs `body`, turning what it throws into a status.
template <class Body>
vedomix_status Guarded(Body&& body) noexcept {
    try {
        // Every return in a body passed here must have the type vedomix_status, since a lambda
        // with several returns needs one deduced type.
        return body();
    } catch (const std::bad_alloc&) {
        // Also reached when Output::Reserve or Output::Release throws because malloc or realloc
        // failed.
        return VEDOMIX_ERROR_NO_MEMORY;
    } catch (...) {
        return VEDOMIX_ERROR_INTERNAL;
    }
}

// A C caller may pass any number as an enumeration; C++ may not read one
// outside the enumerators' range as that type, so its bytes are read instead.
template <class Enum>
std::underlying_type_t<Enum> ValueOf(const Enum& value) {
    // The underlying type has the size of the enumeration itself, so the copy fills all of `raw`.
    std::underlying_type_t<Enum> raw;
    std::memcpy(&raw, &value, sizeof raw);
    return raw;
}

using Encoding = std::underlying_type_t<vedomix_encoding>;

// Maps a raw number from the C side to a Charset; false means the call must not go on. `output`
// tells which side of the translation is asked about, because code page 866 is accepted as a
// source only.
bool ToCharset(Encoding encoding, bool output, Charset& charset) {
    switch (encoding) {
        case VEDOMIX_UTF8:
            charset = Charset::Utf8;
            return true;
        case VEDOMIX_CP1251:
            charset = Charset::Cp1251;
            return true;
        case VEDOMIX_CP866:
            charset = Charset::Cp866;
            // `charset` is set even when the answer is false, so callers must look at the result
            // first.
            return !output;
        case VEDOMIX_UTF16:
            charset = Charset::Utf16;
            return true;
    }
    // Numbers that are no enumerator end here: 4, for example, matches no case and becomes
    // VEDOMIX_ERROR_ENCODING in Run.
    return false;
}

// Called only after a translation has succeeded, so on an earlier failure the caller's counts keep
// their old values. The whole structure is cleared first, which is what keeps the reserved members
// zero as the header promises.
void Report(const vedomix::capi::Tally& tally, vedomix_counts* counts) {
    if (counts != nullptr) {
        *counts = vedomix_counts{};
        counts->left_over = tally.leftOver;
        counts->malformed = tally.malformed;
        counts->substituted = tally.substituted;
    }
}

// Each thread keeps its last output buffer, so translating many short texts
// into callers' buffers does not allocate each time; a large one goes.
constexpr std::size_t kKeptScratch = 1 << 20;

vedomix::capi::Output& Scratch() {
    // One buffer per thread means no lock is needed, but its content lasts only until the next
    // RunInto on the same thread. The result must therefore be copied out before the call returns.
    thread_local vedomix::capi::Output scratch;
    return scratch;
}

// Gives `result` to the caller: into out[0..capacity), or says how much is needed.
vedomix_status Deliver(std::string_view result, char* out, std::size_t capacity,
                       std::size_t* outSize) {
    *outSize = result.size();
    // The size is stored before this test, so a caller asking with capacity 0 still learns it: a
    // 13-byte result sets *out_size to 13 and returns VEDOMIX_ERROR_BUFFER_TOO_SMALL without
    // touching `out`.
    if (result.size() > capacity) {
        return VEDOMIX_ERROR_BUFFER_TOO_SMALL;
    }
    // With capacity 0 `out` may be NULL, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (!result.empty()) {
        std::memcpy(out, result.data(), result.size());
    }
    return VEDOMIX_OK;
}

// A view without ownership: it dangles once the Output is reserved anew, swapped or released.
std::string_view View(const vedomix::capi::Output& output) {
    return {reinterpret_cast<const char*>(output.data()), output.size()};
}

// The copying counterpart of Output::Release, for slugs, which are built in a std::string. The
// memory comes from malloc because vedomix_free() passes it to free().
vedomix_status DeliverAlloc(std::string_view result, char** out, std::size_t* outSize) {
    auto* memory = static_cast<char*>(std::malloc(result.size() + 1));
    if (memory == nullptr) {
        return VEDOMIX_ERROR_NO_MEMORY;
    }
    if (!result.empty()) {
        std::memcpy(memory, result.data(), result.size());
    }
    // The extra byte is not counted in *out_size; an empty result still gives a valid one-byte
    // buffer holding only the NUL.
    memory[result.size()] = '\0';
    *out = memory;
    if (outSize != nullptr) {
        *outSize = result.size();
    }
    return VEDOMIX_OK;
}

// The checks every translating call shares, then the translation into `result`.
vedomix_status Run(const vedomix_rule* rule, const char* in, std::size_t inSize, Encoding from,
                   Encoding to, Direction direction, vedomix::capi::Output& result,
                   vedomix_counts* counts) {
    // The handle is tested first because the checks below read through it. A null `in` is accepted
    // only with size 0.
    if (rule == nullptr || (in == nullptr && inSize > 0)) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    Charset source{};
    Charset target{};
    if (!ToCharset(from, false, source) || !ToCharset(to, true, target)) {
        return VEDOMIX_ERROR_ENCODING;
    }
    // UTF-16 units are two bytes each and the engine relies on an even size, so 5 bytes, say, are
    // refused here.
    if (source == Charset::Utf16 && inSize % 2 != 0) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    // Tested before the engine is called, because Engine::Translate expects Back only from a rule
    // whose reverse() is not 0.
    if (direction == Direction::Back && rule->engine->reverse() == 0) {
        return VEDOMIX_ERROR_NO_REVERSE;
    }
    if (direction == Direction::Forward && rule->readsBackOnly) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    vedomix::capi::Tally tally;
    // A null input of size 0 is replaced by an empty literal, so the engine gets a view with a
    // non-null pointer.
    rule->engine->Translate(std::string_view(in == nullptr ? "" : in, inSize), source, target,
                            direction, result, tally);
    Report(tally, counts);
    return VEDOMIX_OK;
}

// Translates into the thread's scratch buffer, then copies to the caller's. The translation is
// thus complete before its size is compared with `capacity`: a call that only asks for the size
// does the full work, and fills `counts` too. When Run itself fails, *outSize is left alone.
vedomix_status RunInto(const vedomix_rule* rule, const char* in, std::size_t inSize, Encoding from,
                       Encoding to, Direction direction, char* out, std::size_t capacity,
                       std::size_t* outSize, vedomix_counts* counts) {
    if (outSize == nullptr || (out == nullptr && capacity > 0)) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    return Guarded([&] {
        vedomix::capi::Output& result = Scratch();
        const vedomix_status status = Run(rule, in, inSize, from, to, direction, result, counts);
        // Delivery must come before the buffer is given up below, since the view points into it.
        const vedomix_status delivered =
            status == VEDOMIX_OK ? Deliver(View(result), out, capacity, outSize) : status;
        // Capacity is tested, not size, because engines reserve more than they write: a short
        // result may sit in a large block. Above 1 MiB the block is swapped into a temporary,
        // which frees it at the end of the statement and leaves the scratch empty.
        if (result.capacity() > kKeptScratch) {
            vedomix::capi::Output().Swap(result);
        }
        return delivered;
    });
}

// Unlike RunInto, this accepts a null `outSize`; the caller then has to rely on the closing NUL.
// *out is cleared before any work and set only at the end, so each later failure leaves it null.
vedomix_status RunAlloc(const vedomix_rule* rule, const char* in, std::size_t inSize, Encoding from,
                        Encoding to, Direction direction, char** out, std::size_t* outSize,
                        vedomix_counts* counts) {
    if (out == nullptr) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    *out = nullptr;
    return Guarded([&] {
        // The translation's own buffer becomes the caller's: no copy.
        vedomix::capi::Output result;
        // On a failure `result` still owns its memory and frees it on the way out.
        const vedomix_status status = Run(rule, in, inSize, from, to, direction, result, counts);
        if (status != VEDOMIX_OK) {
            return status;
        }
        // Read before Release(), which resets the size to 0.
        const std::size_t size = result.size();
        *out = result.Release();
        if (outSize != nullptr) {
            *outSize = size;
        }
        return VEDOMIX_OK;
    });
}

// The code point counterpart of Run. There are no encodings to check, but the handle, direction
// and null rules are the same and must be kept in step with it. `length` counts units, not bytes.
vedomix_status RunUnits(const vedomix_rule* rule, const void* in, std::size_t length,
                        unsigned unitSize, Direction direction, vedomix_units_room room,
                        void* context, vedomix_counts* counts) {
    if (rule == nullptr || room == nullptr || (in == nullptr && length > 0) ||
        (unitSize != 1 && unitSize != 2 && unitSize != 4)) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    if (direction == Direction::Back && rule->engine->reverse() == 0) {
        return VEDOMIX_ERROR_NO_REVERSE;
    }
    if (direction == Direction::Forward && rule->readsBackOnly) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    return Guarded([&] {
        vedomix::capi::Tally tally;
        // `room` and `context` are passed on as a pair; the engine calls back through them once it
        // knows the length.
        const vedomix::capi::UnitsResult result = rule->engine->TranslateUnits(
            in == nullptr ? "" : in, length, unitSize, direction, {room, context}, tally);
        switch (result) {
            case vedomix::capi::UnitsResult::Done:
                break;
            // The engine reports this before it asks for room, so the caller has no memory to give
            // back in this case.
            case vedomix::capi::UnitsResult::NotUnicode:
                return VEDOMIX_ERROR_ENCODING;
            case vedomix::capi::UnitsResult::NoRoom:
                return VEDOMIX_ERROR_NO_MEMORY;
            // The unit size chosen by the caller's `room` was not usable; the caller's own
            // `unitSize` was checked above.
            case vedomix::capi::UnitsResult::BadUnit:
                return VEDOMIX_ERROR_INVALID_ARGUMENT;
        }
        Report(tally, counts);
        return VEDOMIX_OK;
    });
}

// --- Slugs ---------------------------------------------------------------------

// Latin letters with marks (U+00C0..U+017F) as the plain small letter; "."
// where the character is a sign, not a letter.
constexpr std::string_view kFoldLatin1 =
    "aaaaaaaceeeeiiiidnooooo.ouuuuy.saaaaaaaceeeeiiiidnooooo.ouuuuy.y";
// Indexed by c - 0x100: U+0161 (š) is entry 0x61 = 97, an "s". This table holds no ".", so each of
// its characters yields a letter.
constexpr std::string_view kFoldExtendedA =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllll"
    "lllnnnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
// Classify indexes both tables without a bounds check of its own, so their lengths must match the
// ranges exactly: 64 entries here and 128 below.
static_assert(kFoldLatin1.size() == 0x100 - 0xC0);
static_assert(kFoldExtendedA.size() == 0x180 - 0x100);

// How MakeSlug treats one character: write it, skip it, or note that a word has ended.
enum class SlugClass { Letter, Inside, Break };

// Inside: dropped without ending the word (apostrophes, the signs for the
// hard and soft signs, combining marks, letters that have no plain form).
// Break: white space, punctuation and symbols, which end a word.
SlugClass Classify(char32_t c, char& letter) {
    // `letter` is set only when the answer is Letter; for the other two classes the caller must
    // not use it.
    if (c < 0x80) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            letter = static_cast<char>(c);
            return SlugClass::Letter;
        }
        if (c >= 'A' && c <= 'Z') {
            letter = static_cast<char>(c - 'A' + 'a');
            return SlugClass::Letter;
        }
        // Quotes and backquotes are skipped, so "ob'ekt" stays one word, "obekt"; the rest of
        // ASCII, "-" and "_" included, ends a word.
        return c == '\'' || c == '"' || c == '`' ? SlugClass::Inside : SlugClass::Break;
    }
    if (c >= 0xC0 && c < 0x180) {
        // U+00C9 (É) is entry 9 of the first table, an "e". Ligatures shrink to one letter as
        // well: U+00C6 (Æ) is entry 6, an "a".
        const char folded = c < 0x100 ? kFoldLatin1[c - 0xC0] : kFoldExtendedA[c - 0x100];
        if (folded == '.') {
            return SlugClass::Break;  // × ÷ Þ þ
        }
        letter = folded;
        return SlugClass::Letter;
    }
    // This switch must stay ahead of the range test below: U+00B4, U+00B7 and the curly quotes and
    // primes lie inside ranges that would end a word.
    switch (c) {
        case 0x00B4:  // ´
        case 0x00B7:  // · between two texts that would run together
        case 0x2018:
        case 0x2019:
        case 0x201C:
        case 0x201D:
        case 0x2032:  // ′
        case 0x2033:  // ″
            return SlugClass::Inside;
        default:
            break;
    }
    // Whole blocks of spaces and punctuation. U+FFFD is among them, so a malformed sequence
    // separates words and does not join its neighbours.
    if ((c >= 0x80 && c < 0xC0) || (c >= 0x2000 && c < 0x2070) || (c >= 0x2E00 && c < 0x2E80) ||
        (c >= 0x3000 && c < 0x3040) || c == 0xFFFD) {
        return SlugClass::Break;
    }
    // Whatever is left is dropped silently: combining marks such as U+0301, but also Cyrillic
    // letters the rule had no text for.
    return SlugClass::Inside;
}

// Builds the slug in one pass. A hyphen is written only when a letter follows a break, never at
// the break itself, so runs of breaks give one hyphen and none stands at either end: " a -- b!"
// becomes "a-b". The output holds only a-z, 0-9 and "-".
std::string MakeSlug(std::string_view latin) {
    std::string slug;
    bool pending = false;  // a word ended since the last letter
    for (const char32_t c : vedomix::capi::DecodeCodePoints(latin)) {
        char letter = 0;
        switch (Classify(c, letter)) {
            case SlugClass::Letter:
                // The test for an empty slug drops the breaks that come before the first word.
                if (pending && !slug.empty()) {
                    slug += '-';
                }
                pending = false;
                slug += letter;
                break;
            case SlugClass::Break:
                pending = true;
                break;
            case SlugClass::Inside:
                break;
        }
    }
    return slug;
}

// The rule of a slug without one given, opened once for the whole process.
const vedomix_rule* SlugRule() {
    // Initialisation of a local static runs once even when several threads arrive together. The
    // status is not looked at: on failure `opened` is null, and RunSlug tests for that.
    static const std::unique_ptr<vedomix_rule, void (*)(vedomix_rule*)> rule = [] {
        vedomix_rule* opened = nullptr;
        vedomix_rule_open(VEDOMIX_SLUG_SYSTEM, 0, &opened);
        return std::unique_ptr<vedomix_rule, void (*)(vedomix_rule*)>(opened, vedomix_rule_close);
    }();
    return rule.get();
}

// Shared by both slug calls: translate to Latin as UTF-8, then reduce that to a slug. `result` is
// written only on success. It can throw, so callers run it inside Guarded.
vedomix_status RunSlug(const vedomix_rule* rule, const char* in, std::size_t inSize,
                       std::string& result) {
    if (rule == nullptr) {
        rule = SlugRule();
        if (rule == nullptr) {
            return VEDOMIX_ERROR_INTERNAL;
        }
    }
    vedomix::capi::Output latin;
    // Run repeats the argument checks here, so the informal reader's handle is refused with
    // VEDOMIX_ERROR_INVALID_ARGUMENT.
    const vedomix_status status =
        Run(rule, in, inSize, VEDOMIX_UTF8, VEDOMIX_UTF8, Direction::Forward, latin, nullptr);
    if (status == VEDOMIX_OK) {
        result = MakeSlug(View(latin));
    }
    return status;
}

}  // namespace

extern "C" {

const char* vedomix_status_text(vedomix_status status) {
    // Switching on the raw value lets any number through: 42, for instance, matches nothing and
    // gives "unknown status".
    switch (ValueOf(status)) {
        case VEDOMIX_OK:
            return "success";
        case VEDOMIX_ERROR_UNKNOWN_RULE:
            return "no table, system or table file of that name";
        case VEDOMIX_ERROR_TABLE_FILE:
            return "the table file cannot be read";
        case VEDOMIX_ERROR_ENCODING:
            return "unknown encoding, or one that can only be read";
        case VEDOMIX_ERROR_BUFFER_TOO_SMALL:
            return "the output buffer is too small";
        case VEDOMIX_ERROR_NO_REVERSE:
            return "the rule cannot be reversed: several letters share a text";
        case VEDOMIX_ERROR_INVALID_ARGUMENT:
            return "invalid argument";
        case VEDOMIX_ERROR_NO_MEMORY:
            return "out of memory";
        case VEDOMIX_ERROR_INTERNAL:
            return "internal error";
    }
    return "unknown status";
}

const char* vedomix_version(void) { return VEDOMIX_VERSION; }

vedomix_status vedomix_encoding_from_name(const char* name, size_t name_size,
                                          vedomix_encoding* encoding) {
    // A null name of size 0 passes this test and is looked up as an empty name.
    if (encoding == nullptr || (name == nullptr && name_size != 0)) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    Charset charset{};
    if (!vedomix::capi::CharsetFromName(std::string_view(name, name_size), charset)) {
        return VEDOMIX_ERROR_ENCODING;
    }
    // Translated case by case, so the C values, which callers have compiled in, do not depend on
    // the order of Charset. Code page 866 succeeds here even though it cannot be an output.
    switch (charset) {
        case Charset::Utf8:
            *encoding = VEDOMIX_UTF8;
            break;
        case Charset::Cp1251:
            *encoding = VEDOMIX_CP1251;
            break;
        case Charset::Cp866:
            *encoding = VEDOMIX_CP866;
            break;
        case Charset::Utf16:
            *encoding = VEDOMIX_UTF16;
            break;
    }
    return VEDOMIX_OK;
}

vedomix_status vedomix_rule_open(const char* name, unsigned flags, vedomix_rule** rule) {
    if (rule == nullptr) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    *rule = nullptr;
    // Any bit besides VEDOMIX_CAPS is refused: flags 3 leaves 2 after the mask. *rule is already
    // null by now, so this failure also leaves the caller with a null handle.
    if (name == nullptr || (flags & ~VEDOMIX_CAPS) != 0) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    return Guarded([&] {
        // Owned by a unique_ptr until the engine exists, so an early return or an exception frees
        // the half-made handle.
        auto opened = std::make_unique<vedomix_rule>();
        opened->name = name;
        vedomix::capi::OpenError error{};
        opened->engine =
            vedomix::capi::OpenEngine(opened->name, (flags & VEDOMIX_CAPS) != 0, error);
        if (!opened->engine) {
            // Without an engine, anything but TableFile is reported as an unknown rule.
            return error == vedomix::capi::OpenError::TableFile ? VEDOMIX_ERROR_TABLE_FILE
                                                                : VEDOMIX_ERROR_UNKNOWN_RULE;
        }
        *rule = opened.release();
        return VEDOMIX_OK;
    });
}

vedomix_status vedomix_informal_open(vedomix_rule** rule) {
    if (rule == nullptr) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    *rule = nullptr;
    return Guarded([&] {
        auto opened = std::make_unique<vedomix_rule>();
        opened->name = "informal";
        opened->readsBackOnly = true;
        // The reason is received but goes no further, since the C interface reports only a status.
        std::string error;
        opened->engine = vedomix::capi::OpenInformal(error);
        if (!opened->engine) {
            return VEDOMIX_ERROR_TABLE_FILE;
        }
        *rule = opened.release();
        return VEDOMIX_OK;
    });
}

// Deleting the handle destroys its engine too, through Engine's virtual destructor; a null pointer
// does nothing.
void vedomix_rule_close(vedomix_rule* rule) { delete rule; }

const char* vedomix_rule_name(const vedomix_rule* rule) {
    return rule == nullptr ? nullptr : rule->name.c_str();
}

vedomix_reverse vedomix_rule_reverse(const vedomix_rule* rule) {
    if (rule == nullptr) {
        return VEDOMIX_REVERSE_NONE;
    }
    try {
        // The cast relies on ReverseKind using the same numbers as vedomix_reverse: 0 none, 1
        // longest match, 2 exact.
        return static_cast<vedomix_reverse>(rule->engine->reverse());
    } catch (...) {
        return VEDOMIX_REVERSE_NONE;
    }
}

vedomix_encoding vedomix_rule_preferred_encoding(const vedomix_rule* rule) {
    if (rule == nullptr) {
        return VEDOMIX_UTF8;
    }
    return rule->engine->preferred() == Charset::Utf16 ? VEDOMIX_UTF16 : VEDOMIX_UTF8;
}

// This and the three calls after it differ only in direction and in who owns the buffer. ValueOf
// is applied right here, so everything further in works with plain integers and can reject unknown
// ones.
vedomix_status vedomix_translate(const vedomix_rule* rule, const char* in, size_t in_size,
                                 vedomix_encoding from, vedomix_encoding to, char* out,
                                 size_t out_capacity, size_t* out_size, vedomix_counts* counts) {
    return RunInto(rule, in, in_size, ValueOf(from), ValueOf(to), Direction::Forward, out,
                   out_capacity, out_size, counts);
}

vedomix_status vedomix_translate_alloc(const vedomix_rule* rule, const char* in, size_t in_size,
                                       vedomix_encoding from, vedomix_encoding to, char** out,
                                       size_t* out_size, vedomix_counts* counts) {
    return RunAlloc(rule, in, in_size, ValueOf(from), ValueOf(to), Direction::Forward, out,
                    out_size, counts);
}

vedomix_status vedomix_reverse_text(const vedomix_rule* rule, const char* in, size_t in_size,
                                    vedomix_encoding from, vedomix_encoding to, char* out,
                                    size_t out_capacity, size_t* out_size, vedomix_counts* counts) {
    return RunInto(rule, in, in_size, ValueOf(from), ValueOf(to), Direction::Back, out,
                   out_capacity, out_size, counts);
}

vedomix_status vedomix_reverse_text_alloc(const vedomix_rule* rule, const char* in, size_t in_size,
                                          vedomix_encoding from, vedomix_encoding to, char** out,
                                          size_t* out_size, vedomix_counts* counts) {
    return RunAlloc(rule, in, in_size, ValueOf(from), ValueOf(to), Direction::Back, out, out_size,
                    counts);
}

vedomix_status vedomix_translate_units(const vedomix_rule* rule, const void* in, size_t length,
                                       unsigned unit_size, vedomix_units_room room, void* context,
                                       vedomix_counts* counts) {
    return RunUnits(rule, in, length, unit_size, Direction::Forward, room, context, counts);
}

vedomix_status vedomix_reverse_units(const vedomix_rule* rule, const void* in, size_t length,
                                     unsigned unit_size, vedomix_units_room room, void* context,
                                     vedomix_counts* counts) {
    return RunUnits(rule, in, length, unit_size, Direction::Back, room, context, counts);
}

vedomix_status vedomix_slug(const vedomix_rule* rule, const char* in, size_t in_size, char* out,
                            size_t out_capacity, size_t* out_size) {
    // Null input is refused before RunSlug, so a call with bad arguments does not open the default
    // rule.
    if (out_size == nullptr || (out == nullptr && out_capacity > 0) ||
        (in == nullptr && in_size > 0)) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    return Guarded([&] {
        std::string slug;
        const vedomix_status status = RunSlug(rule, in, in_size, slug);
        // A slug that does not fit returns the size it needs, as Deliver does for translations.
        return status == VEDOMIX_OK ? Deliver(slug, out, out_capacity, out_size) : status;
    });
}

vedomix_status vedomix_slug_alloc(const vedomix_rule* rule, const char* in, size_t in_size,
                                  char** out, size_t* out_size) {
    if (out == nullptr || (in == nullptr && in_size > 0)) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    *out = nullptr;
    return Guarded([&] {
        std::string slug;
        const vedomix_status status = RunSlug(rule, in, in_size, slug);
        return status == VEDOMIX_OK ? DeliverAlloc(slug, out, out_size) : status;
    });
}

// Fits memory from malloc or realloc, as Output::Release and DeliverAlloc give. Handles and rule
// lists are made with new and need their own closing calls.
void vedomix_free(void* memory) { std::free(memory); }

vedomix_status vedomix_rules(vedomix_rule_list** list) {
    if (list == nullptr) {
        return VEDOMIX_ERROR_INVALID_ARGUMENT;
    }
    *list = nullptr;
    return Guarded([&] {
        // Held by a unique_ptr while ListRules runs, so an exception there frees the list and
        // *list stays null.
        auto made = std::make_unique<vedomix_rule_list>();
        made->entries = vedomix::capi::ListRules();
        *list = made.release();
        return VEDOMIX_OK;
    });
}

void vedomix_rule_list_free(vedomix_rule_list* list) { delete list; }

size_t vedomix_rule_list_size(const vedomix_rule_list* list) {
    // A null list counts as empty, so a loop over it does nothing.
    return list == nullptr ? 0 : list->entries.size();
}

const char* vedomix_rule_list_name(const vedomix_rule_list* list, size_t i) {
    // The null test comes first, so the size is read only from a real list. The same guard opens
    // the three accessors below.
    return list == nullptr || i >= list->entries.size() ? nullptr : list->entries[i].name.c_str();
}

const char* vedomix_rule_list_description(const vedomix_rule_list* list, size_t i) {
    return list == nullptr || i >= list->entries.size() ? nullptr
                                                        : list->entries[i].description.c_str();
}

int vedomix_rule_list_kind(const vedomix_rule_list* list, size_t i) {
    return list == nullptr || i >= list->entries.size() ? -1 : list->entries[i].kind;
}

int vedomix_rule_list_reverse(const vedomix_rule_list* list, size_t i) {
    // Returned as int, not vedomix_reverse, so that -1 can stand for a bad index beside the value
    // 0 for no way back.
    return list == nullptr || i >= list->entries.size() ? -1 : list->entries[i].reverse;
}

}  // extern "C"
