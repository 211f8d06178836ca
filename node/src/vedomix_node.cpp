// require('vedomix'): the C API of libvedomix for Node. Rules are opened once
// per process and shared by every worker thread that loads the addon.
#include <napi.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "vedomix/vedomix.h"

namespace {

// The fallback that translate and translateBuffer hand to the argument parsing; the two reverse
// exports hand over a null pointer instead, which leads to the informal reader.
constexpr const char* kDefaultRule = "Default Assignment";

// Lets unique_ptr give a handle back through the library's own close function instead of delete.
struct RuleCloser {
    void operator()(vedomix_rule* rule) const { vedomix_rule_close(rule); }
};

// Owns the output that the library allocates. The destructor frees it on a normal return and also
// when Raise or a failed conversion throws. Keep it a local passed by address: a copy would free
// the same pointer twice.
struct LibraryBuffer {
    char* data = nullptr;
    ~LibraryBuffer() { vedomix_free(data); }
};

// Leaves by a C++ exception, so callers need no return after it and their locals are still
// destroyed; Text relies on this for its last line.
[[noreturn]] void Raise(Napi::Env env, vedomix_status status, const std::string& what) {
    throw Napi::Error::New(env, what + ": " + vedomix_status_text(status));
}

// Handles are cached under name and caps together, because caps changes the flags a rule is opened
// with: the same name with and without caps gives two entries. No entry is erased, so the returned
// pointer stays good after the lock is released. The lock is held while opening too, so two
// threads asking for a new rule open it once.
const vedomix_rule* Rule(Napi::Env env, const std::string& name, bool caps) {
    static std::mutex lock;
    static std::map<std::pair<std::string, bool>, std::unique_ptr<vedomix_rule, RuleCloser>> opened;
    const std::lock_guard<std::mutex> held(lock);
    const auto key = std::make_pair(name, caps);
    if (const auto found = opened.find(key); found != opened.end()) {
        return found->second.get();
    }
    vedomix_rule* rule = nullptr;
    const vedomix_status status = vedomix_rule_open(name.c_str(), caps ? VEDOMIX_CAPS : 0, &rule);
    // A failed open throws before anything is stored, so the next call with that name tries again.
    if (status != VEDOMIX_OK) {
        Raise(env, status, "rule '" + name + "'");
    }
    return opened.emplace(key, rule).first->second.get();
}

// The informal reader, opened on first use.
const vedomix_rule* Informal(Napi::Env env) {
    // A lock separate from the one in Rule, so opening a named rule does not hold up the informal
    // reader.
    static std::mutex lock;
    static std::unique_ptr<vedomix_rule, RuleCloser> opened;
    const std::lock_guard<std::mutex> held(lock);
    if (!opened) {
        vedomix_rule* rule = nullptr;
        if (const vedomix_status status = vedomix_informal_open(&rule); status != VEDOMIX_OK) {
            Raise(env, status, "the informal reader");
        }
        // Stored only after a successful open; a failure leaves `opened` empty and a later call
        // retries.
        opened.reset(rule);
    }
    return opened.get();
}

// Refuses other types rather than converting them: the number 5 gives a TypeError, not "5".
std::string StringArgument(const Napi::CallbackInfo& info, std::size_t i, const char* what) {
    if (info.Length() <= i || !info[i].IsString()) {
        throw Napi::TypeError::New(info.Env(), std::string(what) + " must be a string");
    }
    return info[i].As<Napi::String>().Utf8Value();
}

// The system argument: a string, or an options object {system, caps}; absent
// or undefined for the default.
std::string SystemArgument(const Napi::CallbackInfo& info, std::size_t i, const char* fallback,
                           bool* caps = nullptr) {
    // Null counts as absent, just like undefined. A null `fallback` makes the system mandatory.
    if (info.Length() <= i || info[i].IsUndefined() || info[i].IsNull()) {
        if (fallback == nullptr) {
            throw Napi::TypeError::New(info.Env(), "the system must be given");
        }
        return fallback;
    }
    if (info[i].IsString()) {
        return info[i].As<Napi::String>().Utf8Value();
    }
    if (info[i].IsObject()) {
        const Napi::Object options = info[i].As<Napi::Object>();
        // Read before the system, so that {caps: true} alone still gives the fallback with caps
        // on. The value follows JavaScript truthiness, so the string "false" turns caps on.
        // Without the key the caller's own starting value stands.
        if (caps != nullptr && options.Has("caps")) {
            *caps = options.Get("caps").ToBoolean().Value();
        }
        const Napi::Value system = options.Get("system");
        if (system.IsString()) {
            return system.As<Napi::String>().Utf8Value();
        }
        // Only an undefined system takes the fallback. {system: null} goes on to the TypeError,
        // although a bare null argument was accepted above.
        if (system.IsUndefined() && fallback != nullptr) {
            return fallback;
        }
    }
    throw Napi::TypeError::New(info.Env(), "the system must be a name or {system: name}");
}

// The rule the argument names; with no system given, the fallback, or the
// informal reader when there is none (the way back).
const vedomix_rule* RuleArgument(const Napi::CallbackInfo& info, std::size_t i,
                                 const char* fallback, bool* caps, std::string& name) {
    // An options object without a system, such as {from: "cp1251"}, is as absent as no argument at
    // all.
    const bool absent = info.Length() <= i || info[i].IsUndefined() || info[i].IsNull() ||
                        (info[i].IsObject() && !info[i].IsString() &&
                         info[i].As<Napi::Object>().Get("system").IsUndefined());
    // This branch goes round SystemArgument, so a caps option has no effect on the informal
    // reader. With a fallback, an absent system still goes through SystemArgument, since the
    // object may carry caps.
    if (absent && fallback == nullptr) {
        name = "informal";
        return Informal(info.Env());
    }
    // `caps` must not be null here, and this line has to run before the next one, which reads what
    // it wrote. `name` is handed back for the callers' error messages.
    name = SystemArgument(info, i, fallback, caps);
    return Rule(info.Env(), name, *caps);
}

// A missing or undefined key means UTF-8. Other values are turned into a string first, so null is
// looked up as the name "null".
vedomix_encoding EncodingOf(Napi::Env env, const Napi::Object& options, const char* key) {
    if (!options.Has(key) || options.Get(key).IsUndefined()) {
        return VEDOMIX_UTF8;
    }
    const std::string name = options.Get(key).ToString().Utf8Value();
    vedomix_encoding encoding{};
    if (vedomix_encoding_from_name(name.data(), name.size(), &encoding) != VEDOMIX_OK) {
        throw Napi::TypeError::New(env,
                                   "unknown encoding '" + name + "' (use utf-8, cp1251 or cp866)");
    }
    return encoding;
}

using Call = vedomix_status (*)(const vedomix_rule*, const char*, size_t, vedomix_encoding,
                                vedomix_encoding, char**, size_t*, vedomix_counts*);

// Serves both directions: `call` picks the library function and `fallback` decides what a missing
// system means.
Napi::Value Text(const Napi::CallbackInfo& info, Call call, const char* fallback) {
    if (info.Length() < 1 || !info[0].IsString()) {
        throw Napi::TypeError::New(info.Env(), "the text must be a string");
    }
    bool caps = false;
    std::string system;
    const vedomix_rule* rule = RuleArgument(info, 1, fallback, &caps, system);
    // JavaScript strings are UTF-16 and may hold lone surrogates, which UTF-8
    // cannot: the text goes over and comes back in UTF-16 whatever the rule
    // reads fastest (the library then makes its UTF-8 as V8 would have).
    const std::u16string text = info[0].As<Napi::String>().Utf16Value();
    LibraryBuffer out;
    std::size_t size = 0;
    // The library counts in bytes, JavaScript in 16-bit units: a text of 3 units goes in as 6
    // bytes, and an output of 8 bytes comes back as 4 units. The last argument is null because a
    // plain string result has no place for counts.
    const vedomix_status status =
        call(rule, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t),
             VEDOMIX_UTF16, VEDOMIX_UTF16, &out.data, &size, nullptr);
    if (status == VEDOMIX_OK) {
        // The new string copies the characters, which it must, as `out` frees them on return.
        return Napi::String::New(info.Env(), reinterpret_cast<const char16_t*>(out.data),
                                 size / sizeof(char16_t));
    }
    Raise(info.Env(), status, "rule '" + system + "'");
}

// (buffer, {system, caps, from, to}) -> {output: Buffer, counts}
Napi::Value Bytes(const Napi::CallbackInfo& info, Call call, const char* fallback) {
    const Napi::Env env = info.Env();
    if (info.Length() < 1 || !info[0].IsBuffer()) {
        throw Napi::TypeError::New(env, "the data must be a Buffer");
    }
    // A view of the Buffer's own memory, not a copy.
    const auto data = info[0].As<Napi::Buffer<char>>();
    bool caps = false;
    std::string system;
    const vedomix_rule* rule = RuleArgument(info, 1, fallback, &caps, system);
    // The second argument is both the system and the options. When it is a plain string or
    // missing, an empty object stands in, and both encodings come out as UTF-8.
    const Napi::Object options = info.Length() > 1 && info[1].IsObject()
                                     ? info[1].As<Napi::Object>()
                                     : Napi::Object::New(env);
    const vedomix_encoding from = EncodingOf(env, options, "from");
    const vedomix_encoding to = EncodingOf(env, options, "to");
    LibraryBuffer out;
    std::size_t size = 0;
    vedomix_counts counts{};
    const vedomix_status status =
        call(rule, data.Data(), data.Length(), from, to, &out.data, &size, &counts);
    if (status != VEDOMIX_OK) {
        Raise(env, status, "rule '" + system + "'");
    }
    Napi::Object result = Napi::Object::New(env);
    // Copied because the library's memory is released when `out` goes out of scope.
    result.Set("output", Napi::Buffer<char>::Copy(env, out.data, size));
    Napi::Object tally = Napi::Object::New(env);
    // JavaScript numbers are doubles, which hold whole counts exactly up to 2^53.
    tally.Set("leftOver", Napi::Number::New(env, static_cast<double>(counts.left_over)));
    tally.Set("malformed", Napi::Number::New(env, static_cast<double>(counts.malformed)));
    tally.Set("substituted", Napi::Number::New(env, static_cast<double>(counts.substituted)));
    result.Set("counts", tally);
    return result;
}

// The text travels as UTF-8 here, unlike in Text, so a lone surrogate does not survive the
// conversion. `rule` stays null when no system is given.
Napi::Value Slug(const Napi::CallbackInfo& info) {
    const std::string text = StringArgument(info, 0, "the text");
    const vedomix_rule* rule = nullptr;
    if (info.Length() > 1 && !info[1].IsUndefined() && !info[1].IsNull()) {
        // A null fallback means that an options object must name its system: slug("x", {}) throws.
        // No caps pointer is passed, so a caps option is ignored and the rule is opened without
        // caps.
        rule = Rule(info.Env(), SystemArgument(info, 1, nullptr), false);
    }
    LibraryBuffer out;
    std::size_t size = 0;
    const vedomix_status status =
        vedomix_slug_alloc(rule, text.data(), text.size(), &out.data, &size);
    if (status != VEDOMIX_OK) {
        Raise(info.Env(), status, "slug");
    }
    return Napi::String::New(info.Env(), out.data, size);
}

Napi::Value Systems(const Napi::CallbackInfo& info) {
    const Napi::Env env = info.Env();
    vedomix_rule_list* list = nullptr;
    if (const vedomix_status status = vedomix_rules(&list); status != VEDOMIX_OK) {
        Raise(env, status, "the list of rules");
    }
    // Takes over the list straight after the status check, so it is freed even if building the
    // array throws.
    const std::unique_ptr<vedomix_rule_list, void (*)(vedomix_rule_list*)> owned(
        list, vedomix_rule_list_free);
    // Indexed by the numbers the library reports, so the order of the words must match its codes.
    static const char* const kKinds[] = {"table", "table file", "system"};
    static const char* const kReverse[] = {"none", "longest", "exact"};
    Napi::Array rules = Napi::Array::New(env);
    for (std::size_t i = 0; i < vedomix_rule_list_size(list); ++i) {
        Napi::Object rule = Napi::Object::New(env);
        rule.Set("name", vedomix_rule_list_name(list, i));
        rule.Set("description", vedomix_rule_list_description(list, i));
        const int kind = vedomix_rule_list_kind(list, i);
        const int reverse = vedomix_rule_list_reverse(list, i);
        // The range checks keep an unlisted code from reading outside the three entries: a kind of
        // 3 shows as "unknown", a reverse of 3 as "none".
        rule.Set("kind", kind >= 0 && kind <= 2 ? kKinds[kind] : "unknown");
        rule.Set("reverse", reverse >= 0 && reverse <= 2 ? kReverse[reverse] : "none");
        rules.Set(static_cast<uint32_t>(i), rule);
    }
    return rules;
}

Napi::Object Init(Napi::Env env, Napi::Object exports) {
    exports.Set("version", vedomix_version());
    exports.Set("DEFAULT", kDefaultRule);
    exports.Set("SLUG_SYSTEM", VEDOMIX_SLUG_SYSTEM);
    // The lambdas capture nothing; each just fixes the library function and the fallback for Text
    // or Bytes.
    exports.Set("translate", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                    return Text(info, vedomix_translate_alloc, kDefaultRule);
                }));
    // The null fallback is what sends a call without a system to the informal reader.
    exports.Set("reverse", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                    return Text(info, vedomix_reverse_text_alloc, nullptr);
                }));
    exports.Set("translateBuffer", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                    return Bytes(info, vedomix_translate_alloc, kDefaultRule);
                }));
    exports.Set("reverseBuffer", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                    return Bytes(info, vedomix_reverse_text_alloc, nullptr);
                }));
    exports.Set("slug", Napi::Function::New(env, Slug));
    exports.Set("systems", Napi::Function::New(env, Systems));
    return exports;
}

}  // namespace

NODE_API_MODULE(vedomix, Init)
