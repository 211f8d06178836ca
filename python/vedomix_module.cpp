// import vedomix: the C API of libvedomix for Python. Each rule is opened once
// and kept for the life of the process; translations of all but short texts
// run without the GIL, so threads (a Dask worker's, say) translate in parallel.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <bit>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vedomix/vedomix.h"

namespace py = pybind11;

namespace {

constexpr const char* kDefaultRule = "Default Assignment";

struct RuleCloser {
    void operator()(vedomix_rule* rule) const { vedomix_rule_close(rule); }
};
using RulePtr = std::unique_ptr<vedomix_rule, RuleCloser>;

struct LibraryBuffer {
    char* data = nullptr;
    ~LibraryBuffer() { vedomix_free(data); }
};

[[noreturn]] void Raise(vedomix_status status, const std::string& what) {
    if (status == VEDOMIX_ERROR_NO_MEMORY) {
        throw std::bad_alloc();
    }
    throw py::value_error(what + ": " + vedomix_status_text(status));
}

// The handle of a rule by name and capitals; only touched with the GIL held.
const vedomix_rule* Rule(const std::string& name, bool caps) {
    static std::map<std::pair<std::string, bool>, RulePtr> opened;
    const auto key = std::make_pair(name, caps);
    if (const auto found = opened.find(key); found != opened.end()) {
        return found->second.get();
    }
    vedomix_rule* rule = nullptr;
    const vedomix_status status = vedomix_rule_open(name.c_str(), caps ? VEDOMIX_CAPS : 0, &rule);
    if (status != VEDOMIX_OK) {
        Raise(status, "rule '" + name + "'");
    }
    return opened.emplace(key, RulePtr(rule)).first->second.get();
}

// The informal reader, opened on first use; only touched with the GIL held.
const vedomix_rule* Informal() {
    static RulePtr opened;
    if (!opened) {
        vedomix_rule* rule = nullptr;
        if (const vedomix_status status = vedomix_informal_open(&rule); status != VEDOMIX_OK) {
            Raise(status, "the informal reader");
        }
        opened.reset(rule);
    }
    return opened.get();
}

// The rule of reverse(): a system by name, or the informal reader for None.
const vedomix_rule* BackRule(const py::object& system, std::string& name) {
    if (system.is_none()) {
        name = "informal";
        return Informal();
    }
    name = system.cast<std::string>();
    return Rule(name, false);
}

vedomix_encoding Encoding(const std::string& name) {
    vedomix_encoding encoding{};
    if (vedomix_encoding_from_name(name.data(), name.size(), &encoding) != VEDOMIX_OK) {
        throw py::value_error("unknown encoding '" + name + "' (use utf-8, cp1251 or cp866)");
    }
    return encoding;
}

using Call = vedomix_status (*)(const vedomix_rule*, const char*, size_t, vedomix_encoding,
                                vedomix_encoding, char**, size_t*, vedomix_counts*);

// One call of the library on bytes, without the GIL.
// `counts` may be null: then the library skips the passes that only count.
std::string_view Run(Call call, const vedomix_rule* rule, std::string_view in,
                     vedomix_encoding from, vedomix_encoding to, LibraryBuffer& out,
                     vedomix_counts* counts, const std::string& name) {
    std::size_t size = 0;
    vedomix_status status;
    {
        py::gil_scoped_release unlocked;
        status = call(rule, in.data(), in.size(), from, to, &out.data, &size, counts);
    }
    if (status != VEDOMIX_OK) {
        Raise(status, "rule '" + name + "'");
    }
    return {out.data, size};
}

std::string_view Utf8Of(const py::str& text) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (data == nullptr) {
        throw py::error_already_set();
    }
    return {data, static_cast<std::size_t>(size)};
}

using Units = vedomix_status (*)(const vedomix_rule*, const void*, size_t, unsigned,
                                 vedomix_units_room, void*, vedomix_counts*);

// A text this short is translated with the GIL held: it takes a few
// microseconds, less than letting the GIL go and taking it back twice.
constexpr std::size_t kLockedBelow = 4096;

// The result of a translation into code points: a str made to its measure,
// which the library fills in as it lies, without the GIL.
struct StrRoom {
    PyObject* made = nullptr;
    bool unlocked = false;  // the GIL was released for the call

    static void* Make(void* context, std::size_t length, unsigned maxChar, unsigned* unit) {
        auto* self = static_cast<StrRoom*>(context);
        std::optional<py::gil_scoped_acquire> held;
        if (self->unlocked) {
            held.emplace();
        }
        if (length > static_cast<std::size_t>(PY_SSIZE_T_MAX)) {
            return nullptr;
        }
        self->made = PyUnicode_New(static_cast<Py_ssize_t>(length), static_cast<Py_UCS4>(maxChar));
        if (self->made == nullptr) {
            return nullptr;
        }
        *unit = static_cast<unsigned>(PyUnicode_KIND(self->made));
        return PyUnicode_DATA(self->made);
    }
};

// The text as UTF-16 and back, for a text that holds lone surrogates, which
// the code point calls refuse (UTF-8 cannot hold them): they pass as they are.
py::str Utf16Text(Call call, PyObject* object, const vedomix_rule* rule,
                  const std::string& system) {
    const int kind = PyUnicode_KIND(object);
    const Py_ssize_t length = PyUnicode_GET_LENGTH(object);
    std::u16string wide;
    std::string_view units;
    if (kind == PyUnicode_2BYTE_KIND) {
        units = std::string_view(static_cast<const char*>(PyUnicode_DATA(object)),
                                 static_cast<std::size_t>(length) * sizeof(char16_t));
    } else {
        for (Py_ssize_t i = 0; i < length; ++i) {
            const Py_UCS4 c = PyUnicode_READ(kind, PyUnicode_DATA(object), i);
            if (c < 0x10000) {
                wide += static_cast<char16_t>(c);
            } else {
                wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
        }
        units = std::string_view(reinterpret_cast<const char*>(wide.data()),
                                 wide.size() * sizeof(char16_t));
    }
    LibraryBuffer out;
    const std::string_view result =
        Run(call, rule, units, VEDOMIX_UTF16, VEDOMIX_UTF16, out, nullptr, system);
    PyObject* made = nullptr;
    if (kind == PyUnicode_2BYTE_KIND) {
        // Two surrogates in a row stay two characters, as they came.
        made = PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, result.data(),
                                         static_cast<Py_ssize_t>(result.size() / 2));
    } else {
        int order = std::endian::native == std::endian::little ? -1 : 1;
        made = PyUnicode_DecodeUTF16(result.data(), static_cast<Py_ssize_t>(result.size()),
                                     "surrogatepass", &order);
    }
    if (made == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(made);
}

py::str Text(Units units, Call call, const py::str& text, const vedomix_rule* rule,
             const std::string& system) {
    PyObject* const object = text.ptr();
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(object) != 0) {
        throw py::error_already_set();
    }
#endif
    // The str's own storage (one, two or four bytes a character) goes to the
    // library as it lies, and the result comes back as a str: no UTF-8 is
    // made on this side, and the library works on a large text in slices
    // side by side, each encoding and decoding its own part.
    const void* data = PyUnicode_DATA(object);
    const auto length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(object));
    const auto kind = static_cast<unsigned>(PyUnicode_KIND(object));
    StrRoom room;
    vedomix_status status;
    if (length < kLockedBelow) {
        status = units(rule, data, length, kind, &StrRoom::Make, &room, nullptr);
    } else {
        room.unlocked = true;
        const py::gil_scoped_release unlocked;
        status = units(rule, data, length, kind, &StrRoom::Make, &room, nullptr);
    }
    auto made = py::reinterpret_steal<py::str>(room.made);
    if (status == VEDOMIX_OK) {
        return made;
    }
    if (PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    if (status == VEDOMIX_ERROR_ENCODING) {
        return Utf16Text(call, object, rule, system);
    }
    Raise(status, "rule '" + system + "'");
}

py::dict Counts(const vedomix_counts& counts) {
    py::dict dict;
    dict["left_over"] = counts.left_over;
    dict["malformed"] = counts.malformed;
    dict["substituted"] = counts.substituted;
    return dict;
}

py::tuple Bytes(Call call, const py::bytes& data, const vedomix_rule* rule,
                const std::string& system, const std::string& from, const std::string& to) {
    const vedomix_encoding source = Encoding(from);
    const vedomix_encoding target = Encoding(to);
    char* buffer = nullptr;
    Py_ssize_t length = 0;
    if (PyBytes_AsStringAndSize(data.ptr(), &buffer, &length) != 0) {
        throw py::error_already_set();
    }
    LibraryBuffer out;
    vedomix_counts counts{};
    const std::string_view result =
        Run(call, rule, std::string_view(buffer, static_cast<std::size_t>(length)), source, target,
            out, &counts, system);
    return py::make_tuple(py::bytes(result.data(), result.size()), Counts(counts));
}

py::str Slug(const py::str& text, const py::object& system) {
    const vedomix_rule* rule = system.is_none() ? nullptr : Rule(system.cast<std::string>(), false);
    const std::string_view in = Utf8Of(text);
    LibraryBuffer out;
    std::size_t size = 0;
    vedomix_status status;
    {
        py::gil_scoped_release unlocked;
        status = vedomix_slug_alloc(rule, in.data(), in.size(), &out.data, &size);
    }
    if (status != VEDOMIX_OK) {
        Raise(status, "slug");
    }
    return py::str(out.data, size);
}

py::list Systems() {
    vedomix_rule_list* list = nullptr;
    if (const vedomix_status status = vedomix_rules(&list); status != VEDOMIX_OK) {
        Raise(status, "the list of rules");
    }
    const std::unique_ptr<vedomix_rule_list, void (*)(vedomix_rule_list*)> owned(
        list, vedomix_rule_list_free);
    static const char* const kKinds[] = {"table", "table file", "system"};
    static const char* const kReverse[] = {"none", "longest", "exact"};
    py::list rules;
    for (std::size_t i = 0; i < vedomix_rule_list_size(list); ++i) {
        py::dict rule;
        rule["name"] = py::str(vedomix_rule_list_name(list, i));
        rule["description"] = py::str(vedomix_rule_list_description(list, i));
        const int kind = vedomix_rule_list_kind(list, i);
        const int reverse = vedomix_rule_list_reverse(list, i);
        rule["kind"] = kind >= 0 && kind <= 2 ? kKinds[kind] : "unknown";
        rule["reverse"] = reverse >= 0 && reverse <= 2 ? kReverse[reverse] : "none";
        rules.append(rule);
    }
    return rules;
}

}  // namespace

PYBIND11_MODULE(vedomix, m) {
    m.doc() =
        "Russian Cyrillic into Latin letters with the tables and systems of Vedomix "
        "Translator.\n\n"
        "translate(text, system='Default Assignment') -> str\n"
        "reverse(text, system=None) -> str (None: the informal reader)\n"
        "slug(text, system=None) -> str\n"
        "systems() -> list of dict(name, description, kind, reverse)";
    m.attr("__version__") = vedomix_version();
    m.attr("DEFAULT") = kDefaultRule;
    m.attr("SLUG_SYSTEM") = VEDOMIX_SLUG_SYSTEM;

    m.def(
        "translate",
        [](const py::str& text, const std::string& system, bool caps) {
            return Text(vedomix_translate_units, vedomix_translate_alloc, text, Rule(system, caps),
                        system);
        },
        py::arg("text"), py::arg("system") = kDefaultRule, py::arg("caps") = false,
        "The text transliterated by a table or system (see systems()), or by the table file "
        "at a path. caps: whole-word capitals for a table (systems always have them).");
    m.def(
        "reverse",
        [](const py::str& text, const py::object& system) {
            std::string name;
            const vedomix_rule* rule = BackRule(system, name);
            return Text(vedomix_reverse_units, vedomix_reverse_text_alloc, text, rule, name);
        },
        py::arg("text"), py::arg("system") = py::none(),
        "Latin back to Cyrillic with a system that has a way back (systems()[i]['reverse'] is "
        "not 'none'); ValueError otherwise. Without a system, the informal reader reads Russian "
        "typed in Latin letters with no fixed system, as vedomix-translit --reverse without -t.");
    m.def("slug", &Slug, py::arg("text"), py::arg("system") = py::none(),
          "A slug for URLs and file names: lower-case ASCII words joined by '-', other "
          "characters dropped; transliterated by `system`, icao-doc-9303 when None.");
    m.def("systems", &Systems,
          "Every rule translate() takes by name, as vedomix-translit --list shows them.");
    m.def(
        "translate_bytes",
        [](const py::bytes& data, const std::string& system, bool caps, const std::string& from,
           const std::string& to) {
            return Bytes(vedomix_translate_alloc, data, Rule(system, caps), system, from, to);
        },
        py::arg("data"), py::arg("system") = kDefaultRule, py::arg("caps") = false,
        py::arg("from_encoding") = "utf-8", py::arg("to_encoding") = "utf-8",
        "Bytes in utf-8, cp1251 or cp866 to bytes in utf-8 or cp1251; returns (bytes, counts) "
        "with counts a dict of left_over, malformed and substituted.");
    m.def(
        "reverse_bytes",
        [](const py::bytes& data, const py::object& system, const std::string& from,
           const std::string& to) {
            std::string name;
            const vedomix_rule* rule = BackRule(system, name);
            return Bytes(vedomix_reverse_text_alloc, data, rule, name, from, to);
        },
        py::arg("data"), py::arg("system") = py::none(), py::arg("from_encoding") = "utf-8",
        py::arg("to_encoding") = "utf-8", "reverse() on bytes; returns (bytes, counts).");
}
