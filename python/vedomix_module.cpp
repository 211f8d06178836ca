// import vedomix: the C API of libvedomix for Python. Each rule is opened once
// and kept for the life of the process; translations run without the GIL, so
// threads (a Dask worker's, say) translate in parallel.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <map>
#include <memory>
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

py::str Text(Call call, const py::str& text, const vedomix_rule* rule, const std::string& system) {
    LibraryBuffer out;
    PyObject* const object = text.ptr();
    // Russian text lives in Python as two bytes a character. Where the rule
    // reads UTF-16 fastest, the text is handed over as it lies and comes back
    // the same way, with no UTF-8 made on either side; so is one whose lone
    // surrogates UTF-8 cannot hold. Everything else goes through UTF-8.
    bool wide = PyUnicode_KIND(object) == PyUnicode_2BYTE_KIND;
    std::string_view utf8;
    if (!wide || vedomix_rule_preferred_encoding(rule) != VEDOMIX_UTF16) {
        Py_ssize_t size = 0;
        const char* data = PyUnicode_AsUTF8AndSize(object, &size);
        if (data != nullptr) {
            utf8 = std::string_view(data, static_cast<std::size_t>(size));
            wide = false;
        } else if (!wide || !PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) {
            throw py::error_already_set();
        } else {
            PyErr_Clear();
        }
    }
    if (wide) {
        const std::string_view units(
            static_cast<const char*>(PyUnicode_DATA(object)),
            static_cast<std::size_t>(PyUnicode_GET_LENGTH(object)) * sizeof(char16_t));
        const std::string_view result =
            Run(call, rule, units, VEDOMIX_UTF16, VEDOMIX_UTF16, out, nullptr, system);
        PyObject* made = PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, result.data(),
                                                   static_cast<Py_ssize_t>(result.size() / 2));
        if (made == nullptr) {
            throw py::error_already_set();
        }
        return py::reinterpret_steal<py::str>(made);
    }
    const std::string_view result =
        Run(call, rule, utf8, VEDOMIX_UTF8, VEDOMIX_UTF8, out, nullptr, system);
    return py::str(result.data(), result.size());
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
            return Text(vedomix_translate_alloc, text, Rule(system, caps), system);
        },
        py::arg("text"), py::arg("system") = kDefaultRule, py::arg("caps") = false,
        "The text transliterated by a table or system (see systems()), or by the table file "
        "at a path. caps: whole-word capitals for a table (systems always have them).");
    m.def(
        "reverse",
        [](const py::str& text, const py::object& system) {
            std::string name;
            const vedomix_rule* rule = BackRule(system, name);
            return Text(vedomix_reverse_text_alloc, text, rule, name);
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
