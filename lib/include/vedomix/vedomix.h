/*
 * libvedomix: Russian Cyrillic into Latin letters, with the rules of Vedomix
 * Translator's batch filter, for programs in any language that can call C.
 *
 * Conventions of every call:
 *  - Nothing here ever throws, aborts or prints; every failure is a status.
 *  - Text is bytes with a size; it need not end in NUL and may hold NULs.
 *  - A rule handle is immutable once open: any number of threads may use one
 *    handle at once. Closing it while another thread still uses it is the
 *    caller's fault, as with free().
 *  - Memory the library allocates for the caller is freed with vedomix_free().
 *  - Structures and enumerations only grow: new members and values are added
 *    at the end, so a program built against an older header keeps working.
 *
 * Link with `pkg-config --libs vedomix`, or in CMake
 * `find_package(vedomix)` and the target `vedomix::vedomix`.
 *
 * The calls of this header are the whole interface, exported under the
 * symbol version VEDOMIX_1. The C++ names the library exports under
 * VEDOMIX_PRIVATE_<release> serve only the release's own programs
 * (vedomix-translit, vedomix): no part of the interface, they change from
 * release to release.
 */
#ifndef VEDOMIX_VEDOMIX_H
#define VEDOMIX_VEDOMIX_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VEDOMIX_API __attribute__((visibility("default")))
#else
#define VEDOMIX_API
#endif

/* The version this header belongs to; vedomix_version() tells the library's. */
#define VEDOMIX_API_VERSION 1

typedef enum vedomix_status {
    VEDOMIX_OK = 0,
    VEDOMIX_ERROR_UNKNOWN_RULE = 1,     /* no table, system or table file of that name */
    VEDOMIX_ERROR_TABLE_FILE = 2,       /* a table file that cannot be read */
    VEDOMIX_ERROR_ENCODING = 3,         /* an encoding the call cannot use that way */
    VEDOMIX_ERROR_BUFFER_TOO_SMALL = 4, /* *out_size tells the bytes needed */
    VEDOMIX_ERROR_NO_REVERSE = 5,       /* the rule has no way back (see vedomix_rule_reverse) */
    VEDOMIX_ERROR_INVALID_ARGUMENT = 6, /* a NULL pointer where one is needed, an unknown flag */
    VEDOMIX_ERROR_NO_MEMORY = 7,
    VEDOMIX_ERROR_INTERNAL = 8
} vedomix_status;

/* A short English sentence for a status, never NULL; static storage. */
VEDOMIX_API const char* vedomix_status_text(vedomix_status status);

/* The library's version, "MAJOR.MINOR" (the program's version), static. */
VEDOMIX_API const char* vedomix_version(void);

typedef enum vedomix_encoding {
    VEDOMIX_UTF8 = 0,
    VEDOMIX_CP1251 = 1, /* Windows Cyrillic; characters it lacks are written as "?" */
    VEDOMIX_CP866 = 2,  /* DOS Cyrillic, input only, read through the letters of 1251 */
    VEDOMIX_UTF16 = 3   /* UTF-16 in the machine's byte order, sizes in bytes (even),
                           as the strings of Python, Java or JavaScript hold text;
                           a lone surrogate passes into UTF-16 as it is, either way,
                           and ends a word (into UTF-8 it is U+FFFD, into 1251 "?") */
} vedomix_encoding;

/*
 * The encoding a user names, as `vedomix-translit --encoding NAME` takes it:
 * "utf-8" or "utf8", "cp1251" or "windows-1251", "cp866" or "ibm866", in any
 * case of ASCII letters; name[0..name_size) need not end in NUL. Whether the
 * encoding serves as an output is the translating call's to say (code page
 * 866 is read only). On failure *encoding is left as it was.
 * Errors: VEDOMIX_ERROR_ENCODING (another name), VEDOMIX_ERROR_INVALID_ARGUMENT.
 */
VEDOMIX_API vedomix_status vedomix_encoding_from_name(const char* name, size_t name_size,
                                                      vedomix_encoding* encoding);

/* What a translation met besides the letters it translated. */
typedef struct vedomix_counts {
    /* Cyrillic letters the rule has no text for: they pass unchanged. */
    size_t left_over;
    /* Malformed UTF-8 sequences of the input, each written as U+FFFD. */
    size_t malformed;
    /* Characters code page 1251 lacks, written as "?" (output VEDOMIX_CP1251). */
    size_t substituted;
    size_t reserved[5]; /* zero; room for counts of later versions */
} vedomix_counts;

/* --- Rules ---------------------------------------------------------------- */

typedef struct vedomix_rule vedomix_rule;

/* Flags of vedomix_rule_open. */
#define VEDOMIX_CAPS                                                   \
    1u /* whole-word capitals for a table ("ЩУКА" gives "SCHUKA"); \
          the systems always have them */

/*
 * Opens the rule `name` names, as `vedomix-translit -t NAME` does: a built-in
 * table ("Default Assignment", "Pycckue bykBbI"), a system (see
 * vedomix_rules), the NAME of NAME.vtb in the table folders
 * ($XDG_DATA_HOME/vedomix/tables, the installed tables, then vedomix/tables
 * under each of $XDG_DATA_DIRS), or a table file: a name without a "/" is
 * read from the current folder only when the file is the caller's own (a
 * shared folder such as /tmp may hold anyone's), "./NAME" whoever owns it.
 * On success *rule is the new handle; on failure it is set to NULL.
 * Errors: VEDOMIX_ERROR_UNKNOWN_RULE, VEDOMIX_ERROR_TABLE_FILE (also a file
 * of another user named without a "/"), VEDOMIX_ERROR_INVALID_ARGUMENT,
 * VEDOMIX_ERROR_NO_MEMORY.
 */
VEDOMIX_API vedomix_status vedomix_rule_open(const char* name, unsigned flags, vedomix_rule** rule);

/*
 * Opens the informal reader, as `vedomix-translit --reverse` without -t: it
 * reads Russian typed in Latin letters with no fixed system back into
 * Cyrillic, word by word. Use the handle with vedomix_reverse_text (and
 * _alloc) only: vedomix_translate refuses it with
 * VEDOMIX_ERROR_INVALID_ARGUMENT. Each call reads its text on its own (the
 * reader learns the text's spelling as it reads), so a text gives the same
 * result however it is called; the filter reads a large input in blocks of
 * 128 KiB and may differ there. The reader's data file is
 * $VEDOMIX_INFORMAL_DATA when set, else the installed one.
 * Errors: VEDOMIX_ERROR_TABLE_FILE (the data file cannot be read),
 * VEDOMIX_ERROR_INVALID_ARGUMENT, VEDOMIX_ERROR_NO_MEMORY.
 */
VEDOMIX_API vedomix_status vedomix_informal_open(vedomix_rule** rule);

/* Frees a handle; NULL is allowed. */
VEDOMIX_API void vedomix_rule_close(vedomix_rule* rule);

/* The name it was opened by (UTF-8, NUL-terminated), valid while it is open. */
VEDOMIX_API const char* vedomix_rule_name(const vedomix_rule* rule);

typedef enum vedomix_reverse {
    VEDOMIX_REVERSE_NONE = 0,    /* several letters share a text: no way back */
    VEDOMIX_REVERSE_LONGEST = 1, /* read back by the longest match */
    VEDOMIX_REVERSE_EXACT = 2    /* gives back exactly the text it was made from */
} vedomix_reverse;

VEDOMIX_API vedomix_reverse vedomix_rule_reverse(const vedomix_rule* rule);

/* VEDOMIX_UTF8 or VEDOMIX_UTF16: the Unicode form the rule translates
 * fastest. Both give the same text; a binding whose strings can be had in
 * either form may ask. */
VEDOMIX_API vedomix_encoding vedomix_rule_preferred_encoding(const vedomix_rule* rule);

/* --- Translating -------------------------------------------------------------- */

/*
 * Translates in[0..in_size) from encoding `from` to encoding `to` into the
 * caller's buffer out[0..out_capacity). On VEDOMIX_OK *out_size is the bytes
 * written (no NUL is added). When the translation does not fit, the status is
 * VEDOMIX_ERROR_BUFFER_TOO_SMALL, *out_size is the exact size it needs and
 * nothing is written; out may be NULL when out_capacity is 0, to ask for the
 * size. `counts` may be NULL. The input and the output must not overlap.
 * Errors: VEDOMIX_ERROR_ENCODING (an unknown one, or VEDOMIX_CP866 as `to`),
 * VEDOMIX_ERROR_BUFFER_TOO_SMALL, VEDOMIX_ERROR_INVALID_ARGUMENT (also for
 * UTF-16 input of an odd size).
 */
VEDOMIX_API vedomix_status vedomix_translate(const vedomix_rule* rule, const char* in,
                                             size_t in_size, vedomix_encoding from,
                                             vedomix_encoding to, char* out, size_t out_capacity,
                                             size_t* out_size, vedomix_counts* counts);

/*
 * The same into a buffer the library allocates: *out holds *out_size bytes
 * followed by a NUL byte (UTF-16 output: read it by *out_size), and is freed
 * with vedomix_free(). On failure *out is NULL.
 */
VEDOMIX_API vedomix_status vedomix_translate_alloc(const vedomix_rule* rule, const char* in,
                                                   size_t in_size, vedomix_encoding from,
                                                   vedomix_encoding to, char** out,
                                                   size_t* out_size, vedomix_counts* counts);

/*
 * Latin back to Cyrillic with a system that has a way back; otherwise
 * VEDOMIX_ERROR_NO_REVERSE. Buffers, sizes and counts as vedomix_translate
 * (left_over: the Latin letters the system has no reading for, as the filter
 * counts them).
 */
VEDOMIX_API vedomix_status vedomix_reverse_text(const vedomix_rule* rule, const char* in,
                                                size_t in_size, vedomix_encoding from,
                                                vedomix_encoding to, char* out, size_t out_capacity,
                                                size_t* out_size, vedomix_counts* counts);
VEDOMIX_API vedomix_status vedomix_reverse_text_alloc(const vedomix_rule* rule, const char* in,
                                                      size_t in_size, vedomix_encoding from,
                                                      vedomix_encoding to, char** out,
                                                      size_t* out_size, vedomix_counts* counts);

/*
 * Text held as code points of one size, as Python holds a string: each unit
 * of `unit_size` bytes (1, 2 or 4, in the machine's byte order) is one code
 * point, so 1 is Latin-1, 2 is UCS-2 (no surrogate pairs) and 4 is UCS-4.
 * The translation is written in the same way into memory the caller gives:
 * once the library knows it, it calls `room` once, on the calling thread,
 * with the translation's length in code points and a bound of them,
 * max_char: the least of 0x7F, 0xFF, 0xFFFF and 0x10FFFF that none of them
 * exceeds. `room` sets *unit_size to 1, 2 or 4 (a size that holds max_char)
 * and returns memory for `length` units of it, or NULL to give up (the call
 * then fails with VEDOMIX_ERROR_NO_MEMORY). Memory the room gave stays the
 * caller's to keep or free, whatever the call returns. The work runs on
 * several threads for a large text.
 */
typedef void* (*vedomix_units_room)(void* context, size_t length, unsigned max_char,
                                    unsigned* unit_size);

/*
 * Translates in[0..length) (`length` units of `unit_size` bytes) into the
 * memory `room` gives, as vedomix_translate from and to UTF-8. `counts` may
 * be NULL. Errors: VEDOMIX_ERROR_ENCODING (a unit is a surrogate, U+D800 to
 * U+DFFF, or above U+10FFFF, found before `room` is called),
 * VEDOMIX_ERROR_INVALID_ARGUMENT (also a unit size other than 1, 2 or 4,
 * from the caller or from `room`), VEDOMIX_ERROR_NO_MEMORY.
 */
VEDOMIX_API vedomix_status vedomix_translate_units(const vedomix_rule* rule, const void* in,
                                                   size_t length, unsigned unit_size,
                                                   vedomix_units_room room, void* context,
                                                   vedomix_counts* counts);
/* The way back on code points, as vedomix_reverse_text; errors as above and
 * VEDOMIX_ERROR_NO_REVERSE. */
VEDOMIX_API vedomix_status vedomix_reverse_units(const vedomix_rule* rule, const void* in,
                                                 size_t length, unsigned unit_size,
                                                 vedomix_units_room room, void* context,
                                                 vedomix_counts* counts);

/*
 * A slug of UTF-8 text, for URLs and file names: the text translated by
 * `rule` (NULL: the system VEDOMIX_SLUG_SYSTEM), Latin letters with marks
 * taken without them, in lower case; each run of ASCII letters and digits is
 * a word, and the words are joined by "-". Apostrophes and the signs a system
 * writes for the hard and soft signs are dropped inside a word; every other
 * character only ends a word. "Щука и ёж!" gives "shchuka-i-ezh".
 * Buffers and errors as vedomix_translate (output ASCII).
 */
#define VEDOMIX_SLUG_SYSTEM "icao-doc-9303"
VEDOMIX_API vedomix_status vedomix_slug(const vedomix_rule* rule, const char* in, size_t in_size,
                                        char* out, size_t out_capacity, size_t* out_size);
VEDOMIX_API vedomix_status vedomix_slug_alloc(const vedomix_rule* rule, const char* in,
                                              size_t in_size, char** out, size_t* out_size);

/* Frees what a *_alloc call gave; NULL is allowed. */
VEDOMIX_API void vedomix_free(void* memory);

/* --- The list of rules ------------------------------------------------------------ */

typedef struct vedomix_rule_list vedomix_rule_list;

typedef enum vedomix_rule_kind {
    VEDOMIX_KIND_TABLE = 0,      /* a built-in table */
    VEDOMIX_KIND_TABLE_FILE = 1, /* a table file found by name in the table folders */
    VEDOMIX_KIND_SYSTEM = 2      /* a transliteration system */
} vedomix_rule_kind;

/*
 * Every rule vedomix_rule_open takes by name, in the order `vedomix-translit
 * --list` shows them: the built-in tables, the table files by name, the
 * systems. Freed with vedomix_rule_list_free().
 * Errors: VEDOMIX_ERROR_INVALID_ARGUMENT, VEDOMIX_ERROR_NO_MEMORY.
 */
VEDOMIX_API vedomix_status vedomix_rules(vedomix_rule_list** list);
VEDOMIX_API void vedomix_rule_list_free(vedomix_rule_list* list);
VEDOMIX_API size_t vedomix_rule_list_size(const vedomix_rule_list* list);
/* Entry i (below the size): NULL or -1 for an index past the end. The texts
 * are UTF-8 and live as long as the list. The description of a table file
 * is its path, and its first comment line after ": " when it has one. */
VEDOMIX_API const char* vedomix_rule_list_name(const vedomix_rule_list* list, size_t i);
VEDOMIX_API const char* vedomix_rule_list_description(const vedomix_rule_list* list, size_t i);
VEDOMIX_API int vedomix_rule_list_kind(const vedomix_rule_list* list, size_t i);
VEDOMIX_API int vedomix_rule_list_reverse(const vedomix_rule_list* list, size_t i);

#ifdef __cplusplus
}
#endif

#endif /* VEDOMIX_VEDOMIX_H */
