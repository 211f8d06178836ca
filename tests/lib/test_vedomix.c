/* The C API as a C program uses it: rules by name, every pair of encodings
 * against the batch filter's output on the same bytes, the errors, the
 * buffers, the rule list, slugs, and one handle shared by many threads.
 * Usage: test_vedomix PATH-OF-vedomix-translit VERSION */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vedomix/vedomix.h"

/* Path of the filter program, taken from argv[1] in main before the first test runs. run_filter
   and filter_exit execute it in a child process, and the path may be relative to the current
   folder. */
static const char* filter;
/* The scratch folder, whose name mkdtemp fills in. run_filter's input file and the table files
   made by the tests live here. main removes it with rmdir, which works on an empty folder alone,
   so a test that makes a file here must unlink it. */
static char work[4096];
/* Raised by CHECK without a lock, so only the main thread may use CHECK. The worker threads of
   test_threads count into their own job instead. test_errors also borrows its address as a handle
   value that is not NULL. */
static int failures;

/* A failed check is counted and the test goes on, so one run can report several failures. The
   condition is evaluated once, and the message arguments only on failure. The condition's text is
   printed through %s, so a percent sign in it is not taken for a format. */
#define CHECK(cond, ...)                                                    \
    do {                                                                    \
        if (!(cond)) {                                                      \
            fprintf(stderr, "%s:%d: FAIL %s: ", __FILE__, __LINE__, #cond); \
            fprintf(stderr, __VA_ARGS__);                                   \
            fputc('\n', stderr);                                            \
            ++failures;                                                     \
        }                                                                   \
    } while (0)

/* For rules a test cannot do without: a failure ends the whole program, so callers use the handle
   without checking it, and close it themselves. Tests that expect opening to fail call
   vedomix_rule_open directly. */
static vedomix_rule* open_rule(const char* name, unsigned flags) {
    vedomix_rule* rule = NULL;
    vedomix_status status = vedomix_rule_open(name, flags, &rule);
    if (status != VEDOMIX_OK) {
        fprintf(stderr, "cannot open %s: %s\n", name, vedomix_status_text(status));
        exit(1);
    }
    return rule;
}

/* Runs the filter on `in` with the options given; its output into *out. */
static size_t run_filter(const char* in, size_t size, char** out, const char* const* options) {
    /* work holds at most 4095 characters, so with "/input" and the NUL the path takes at most 4102
       bytes and is not cut. */
    char input[4200];
    snprintf(input, sizeof input, "%s/input", work);
    FILE* f = fopen(input, "wb");
    /* An empty text passes too, since fwrite then returns 0, which equals size. fclose is checked
       because buffered bytes may reach the disk only there, and a failed write would otherwise
       give the filter a shorter input. */
    if (f == NULL || fwrite(in, 1, size, f) != size || fclose(f) != 0) {
        perror(input);
        exit(1);
    }
    int pipes[2];
    if (pipe(pipes) != 0) {
        exit(1);
    }
    pid_t pid = fork();
    if (pid == 0) {
        /* The program, the input path and the closing NULL take three of the 16 places, which
           leaves 13 for options. The longest list in these tests has five. The list itself must
           end with NULL, or the loop below runs past it. */
        const char* argv[16];
        int n = 0;
        argv[n++] = filter;
        for (const char* const* o = options; *o != NULL; ++o) {
            argv[n++] = *o;
        }
        argv[n++] = input;
        argv[n] = NULL;
        dup2(pipes[1], STDOUT_FILENO);
        /* The filter's messages on stderr are dropped, so they do not mix with the failures this
           program prints there. */
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execv(filter, (char* const*)argv);
        /* Reached only when execv fails. _exit skips the flushing of stdio buffers, which the
           child holds as copies of the parent's and would write a second time. The status 127 then
           fails the check at the end of this function. */
        _exit(127);
    }
    /* The parent has to give up its own writing end: while any copy of it is open, read waits for
       more instead of reporting the end of the output. */
    close(pipes[1]);
    size_t have = 0, room = 4096;
    *out = malloc(room);
    for (;;) {
        /* The buffer doubles when full, from 4096 to 8192 and on. This must come before the read,
           because a read into no room returns 0, which the loop takes for the end of the output. */
        if (have == room) {
            *out = realloc(*out, room *= 2);
        }
        ssize_t got = read(pipes[0], *out + have, room - have);
        if (got <= 0) {
            break;
        }
        have += (size_t)got;
    }
    close(pipes[0]);
    int status = 0;
    /* Waiting comes after the pipe is drained. The other way round, a filter with more output than
       the pipe holds would block in its write and never exit, and both processes would wait for
       each other. */
    waitpid(pid, &status, 0);
    /* Statuses 0 and 1 both pass. A refused option, which filter_exit sees as 2, a failed exec
       with 127, and an end by a signal all fail here. */
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) <= 1, "filter ended with %d", status);
    return have;
}

/* The names as the filter's --from and --to take them. Whatever is not UTF-8 or 1251 comes out as
   "cp866", so this must not be called for UTF-16. */
static const char* encoding_name(vedomix_encoding e) {
    return e == VEDOMIX_UTF8 ? "utf-8" : e == VEDOMIX_CP1251 ? "cp1251" : "cp866";
}

/* One text with its rule, direction and encodings, and the counts expected from the library. The
   expected output is not written here: it comes from running the filter on the same bytes. */
struct agreement {
    const char* rule;
    unsigned flags;
    vedomix_encoding from, to;
    const char* text;
    size_t size; /* 0: strlen */
    int reverse;
    /* The expected vedomix_counts. For example "bad \xFF\xC3 tail \xD0" has three malformed
       places: a byte that cannot begin a UTF-8 character, and two lead bytes with no continuation
       after them. */
    size_t left_over, malformed, substituted;
};

/* Every pair of encodings, tables and systems, both ways: the same bytes as
 * the filter, and the counts the filter warns of. */
static void test_agrees_with_filter(void) {
    static const struct agreement cases[] = {
        {"Default Assignment", 0, VEDOMIX_UTF8, VEDOMIX_UTF8, "Щука и ёж, ЩУКА!\nÿ №5 \xD2\x91", 0,
         0, 1, 0, 0},
        {"Default Assignment", VEDOMIX_CAPS, VEDOMIX_UTF8, VEDOMIX_UTF8, "ЩУКА Щука", 0, 0, 0, 0,
         0},
        {"Pycckue bykBbI", 0, VEDOMIX_UTF8, VEDOMIX_CP1251, "Жук\xE2\x82\xAC \xF0\x9F\x98\x80", 0,
         0, 0, 0, 1},
        {"Default Assignment", 0, VEDOMIX_CP1251, VEDOMIX_CP1251, "\xD9\xF3\xEA\xE0\r\n\x98", 0, 0,
         0, 0, 0},
        {"Default Assignment", 0, VEDOMIX_CP866, VEDOMIX_UTF8, "\x99\xE3\xAA\xA0", 0, 0, 0, 0, 0},
        {"Default Assignment", 0, VEDOMIX_UTF8, VEDOMIX_UTF8, "bad \xFF\xC3 tail \xD0", 0, 0, 0, 3,
         0},
        {"icao-doc-9303", 0, VEDOMIX_UTF8, VEDOMIX_UTF8, "Щука и ёж, ЩУКА! Україна", 0, 0, 1, 0, 0},
        {"gost-779", 0, VEDOMIX_UTF8, VEDOMIX_UTF8, "Объём съёмки", 0, 0, 0, 0, 0},
        {"gost-779", 0, VEDOMIX_UTF8, VEDOMIX_UTF8, "Ob\xCA\xBA\xC3\xABm", 0, 1, 0, 0, 0},
        {"bgn-pcgn", 0, VEDOMIX_CP1251, VEDOMIX_UTF8, "\xC0\xEB\xE5\xEA\xF1\xE5\xE9", 0, 0, 0, 0,
         0},
        {"wikipedia", 0, VEDOMIX_UTF8, VEDOMIX_CP1251, "Пётр I \xFE", 0, 0, 0, 1, 1},
        {"gost-779-alt", 0, VEDOMIX_CP1251, VEDOMIX_CP1251, "Shhuka i yozh", 0, 1, 0, 0, 0},
        {"Default Assignment", 0, VEDOMIX_UTF8, VEDOMIX_UTF8, "", 0, 0, 0, 0, 0},
        {"mosmetro", 0, VEDOMIX_UTF8, VEDOMIX_UTF8, "Тверская\0Пушкинская", 35, 0, 0, 0, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        const struct agreement* c = &cases[i];
        /* A text with a NUL inside has to give its size, as strlen would stop there: the mosmetro
           case gives 35, where strlen would find the 16 bytes of its first word. The empty text
           also has size 0 and gets 0 from strlen. */
        const size_t size = c->size != 0 ? c->size : strlen(c->text);
        char table[256], from[64], to[64];
        snprintf(table, sizeof table, "--table=%s", c->rule);
        snprintf(from, sizeof from, "--from=%s", encoding_name(c->from));
        snprintf(to, sizeof to, "--to=%s", encoding_name(c->to));
        /* A NULL in the middle would end the list for run_filter and hide what follows, so a place
           without --caps or --reverse repeats an encoding option already given, with the same
           value. */
        const char* options[] = {
            table, from, to, c->flags ? "--caps" : from, c->reverse ? "--reverse" : to, NULL};
        char* expected = NULL;
        const size_t expected_size = run_filter(c->text, size, &expected, options);

        vedomix_rule* rule = open_rule(c->rule, c->flags);
        char* got = NULL;
        size_t got_size = 0;
        vedomix_counts counts;
        /* Filled with a pattern that is not zero, so a count or reserved field that the call
           leaves unwritten fails the comparison below instead of passing as 0 by luck. */
        memset(&counts, 0xAB, sizeof counts);
        vedomix_status status = c->reverse
                                    ? vedomix_reverse_text_alloc(rule, c->text, size, c->from,
                                                                 c->to, &got, &got_size, &counts)
                                    : vedomix_translate_alloc(rule, c->text, size, c->from, c->to,
                                                              &got, &got_size, &counts);
        CHECK(status == VEDOMIX_OK, "case %zu: %s", i, vedomix_status_text(status));
        /* The allocated text carries a NUL one place past got_size, which does not count it. An
           empty result must therefore still be a buffer and not NULL. */
        CHECK(got != NULL && got[got_size] == '\0', "case %zu: no NUL after the text", i);
        /* Sizes first, then bytes: the text may hold a NUL, as in the mosmetro case, so strcmp
           would stop too early. */
        CHECK(got_size == expected_size && memcmp(got, expected, got_size) == 0,
              "case %zu (%s): gives '%.*s', the filter '%.*s'", i, c->rule, (int)got_size, got,
              (int)expected_size, expected);
        CHECK(counts.left_over == c->left_over && counts.malformed == c->malformed &&
                  counts.substituted == c->substituted && counts.reserved[0] == 0,
              "case %zu: counts %zu %zu %zu", i, counts.left_over, counts.malformed,
              counts.substituted);

        /* The caller's buffer: exactly the size, one byte short, or none. */
        char* buffer = malloc(got_size + 1);
        size_t out_size = 0;
        /* A room of exactly got_size must do, so the caller's buffer needs no place for a NUL. The
           last argument also tries a call that asks for no counts. */
        status = vedomix_translate(rule, c->text, size, c->from, c->to, buffer, got_size, &out_size,
                                   NULL);
        /* For a way back this call replaces the status, the size and the bytes of the one above,
           so the check below looks at the reversed text. */
        if (c->reverse) {
            status = vedomix_reverse_text(rule, c->text, size, c->from, c->to, buffer, got_size,
                                          &out_size, NULL);
        }
        CHECK(status == VEDOMIX_OK && out_size == got_size && memcmp(buffer, got, got_size) == 0,
              "case %zu: into a buffer of the exact size: %s", i, vedomix_status_text(status));
        /* An empty result has no "one byte short": got_size - 1 would wrap round to the largest
           size_t and claim an enormous buffer. */
        if (got_size > 0) {
            /* The marks show whether a refused call wrote anything. With got_size 5 the call is
               told of 4 bytes, and the check looks at buffer[0], the first of them, and buffer[4],
               the one just past them. */
            memset(buffer, '#', got_size + 1);
            out_size = 0;
            status = c->reverse ? vedomix_reverse_text(rule, c->text, size, c->from, c->to, buffer,
                                                       got_size - 1, &out_size, NULL)
                                : vedomix_translate(rule, c->text, size, c->from, c->to, buffer,
                                                    got_size - 1, &out_size, NULL);
            /* The call that fails still has to report the full size, which is what lets a caller
               allocate that much and call again. out_size was set to 0 above, so an old value
               cannot pass for it. */
            CHECK(status == VEDOMIX_ERROR_BUFFER_TOO_SMALL && out_size == got_size,
                  "case %zu: one byte short: %s, size %zu", i, vedomix_status_text(status),
                  out_size);
            CHECK(buffer[0] == '#' && buffer[got_size - 1] == '#', "case %zu: wrote when short", i);
            /* No buffer and no room is the way to ask for the size alone. The question is put to
               the forward call in every case, so the check below skips the cases that go back,
               whose got_size belongs to the other direction. */
            status =
                vedomix_translate(rule, c->text, size, c->from, c->to, NULL, 0, &out_size, NULL);
            CHECK(c->reverse || (status == VEDOMIX_ERROR_BUFFER_TOO_SMALL && out_size == got_size),
                  "case %zu: asking for the size: %s", i, vedomix_status_text(status));
        }
        /* Two owners: buffer and expected come from this program's malloc and go to free, while
           got was made by the library and goes to vedomix_free. */
        free(buffer);
        vedomix_free(got);
        free(expected);
        vedomix_rule_close(rule);
    }
}

/* iconv between two encodings, into a new buffer. */
static size_t convert(const char* to, const char* from, const char* in, size_t size, char** out) {
    iconv_t cd = iconv_open(to, from);
    /* Four bytes for each byte of input cover the widest growth used here, ASCII into four-byte
       units. The 16 more keep the room above zero for an empty text. No NUL is added, so callers
       go by the returned size. */
    size_t room = size * 4 + 16;
    *out = malloc(room);
    char *src = (char*)in, *dst = *out;
    size_t left = size, free_room = room;
    /* iconv returns -1 for input it cannot convert and for too little room. Either would leave
       nothing to compare with, so the program ends here instead of counting a failed check. */
    if (cd == (iconv_t)-1 || iconv(cd, &src, &left, &dst, &free_room) == (size_t)-1) {
        perror("iconv");
        exit(2);
    }
    iconv_close(cd);
    return room - free_room;
}

/* UTF-16 in and out gives what UTF-8 gives, for tables and systems, both
 * ways, from an aligned or an unaligned buffer. */
static void test_utf16(void) {
    /* Besides Cyrillic the texts hold characters beyond U+FFFF, which take two units in UTF-16,
       and an empty text, for which each size is 0. */
    static const struct {
        const char* rule;
        int reverse;
        const char* text;
    } cases[] = {
        {"Default Assignment", 0, "Щука и ёж, ЩУКА! ґ 😀 \xE2\x80\x94"},
        {"icao-doc-9303", 0, "Съешь ещё этих мягких булок. Україна 😀"},
        {"gost-779", 1, "Ob\xCA\xBA\xC3\xABm s\xCA\xBA\xC3\xABmki"},
        {"Pycckue bykBbI", 0, ""},
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        vedomix_rule* rule = open_rule(cases[i].rule, 0);
        const size_t size = strlen(cases[i].text);
        char *expected = NULL, *wide = NULL, *got = NULL, *narrow = NULL;
        size_t expected_size = 0, got_size = 0;
        vedomix_counts counts8, counts16;
        /* Both directions have the same signature, so one pointer, chosen by the case, lets the
           same checks run for translating and for reading back. */
        vedomix_status (*call)(const vedomix_rule*, const char*, size_t, vedomix_encoding,
                               vedomix_encoding, char**, size_t*, vedomix_counts*) =
            cases[i].reverse ? vedomix_reverse_text_alloc : vedomix_translate_alloc;
        CHECK(call(rule, cases[i].text, size, VEDOMIX_UTF8, VEDOMIX_UTF8, &expected, &expected_size,
                   &counts8) == VEDOMIX_OK,
              "utf-8 %zu", i);
        const size_t wide_size = convert("UTF-16LE", "UTF-8", cases[i].text, size, &wide);
        /* The same units one byte further on, where they are not aligned. */
        char* shifted = malloc(wide_size + 1);
        /* malloc's memory is aligned for any type, so one byte further on is an odd address, where
           a direct load of a 16-bit unit is not allowed on every machine. */
        memcpy(shifted + 1, wide, wide_size);
        /* Offset 0 reads the aligned copy and offset 1 the shifted one. Both must give the same
           text, so the result is turned into UTF-8 and compared with the one expected text each
           time. */
        for (int offset = 0; offset < 2; ++offset) {
            const char* in = offset ? shifted + 1 : wide;
            CHECK(call(rule, in, wide_size, VEDOMIX_UTF16, VEDOMIX_UTF16, &got, &got_size,
                       &counts16) == VEDOMIX_OK,
                  "utf-16 %zu", i);
            const size_t narrow_size = convert("UTF-8", "UTF-16LE", got, got_size, &narrow);
            CHECK(narrow_size == expected_size && memcmp(narrow, expected, narrow_size) == 0,
                  "case %zu (%s), offset %d: UTF-16 gives '%.*s', UTF-8 '%.*s'", i, cases[i].rule,
                  offset, (int)narrow_size, narrow, (int)expected_size, expected);
            /* left_over must not depend on how the text is encoded, so it is compared with the
               UTF-8 run's count and not with a number written by hand. */
            CHECK(counts16.left_over == counts8.left_over && counts16.malformed == 0,
                  "case %zu: counts %zu / %zu", i, counts16.left_over, counts8.left_over);
            vedomix_free(got);
            free(narrow);
        }
        /* UTF-16 in, code page 1251 out, as from UTF-8. */
        char *cp = NULL, *cp8 = NULL;
        size_t cp_size = 0, cp8_size = 0;
        /* The chain stops at the first failure, so the bytes are compared only after both calls
           have succeeded with equal sizes. Characters that 1251 lacks must be counted alike from
           both inputs, a surrogate pair as the one character it is. */
        CHECK(call(rule, wide, wide_size, VEDOMIX_UTF16, VEDOMIX_CP1251, &cp, &cp_size,
                   &counts16) == VEDOMIX_OK &&
                  call(rule, cases[i].text, size, VEDOMIX_UTF8, VEDOMIX_CP1251, &cp8, &cp8_size,
                       &counts8) == VEDOMIX_OK &&
                  cp_size == cp8_size && memcmp(cp, cp8, cp_size) == 0 &&
                  counts16.substituted == counts8.substituted,
              "case %zu: UTF-16 to 1251", i);
        vedomix_free(cp);
        vedomix_free(cp8);
        free(shifted);
        free(wide);
        vedomix_free(expected);
        vedomix_rule_close(rule);
    }
    vedomix_rule* rule = open_rule("icao-doc-9303", 0);
    char out[16];
    size_t out_size = 0;
    /* Three bytes are one unit and a half. The call must refuse them as an argument error rather
       than drop the last byte. */
    CHECK(vedomix_translate(rule, "a\0b", 3, VEDOMIX_UTF16, VEDOMIX_UTF8, out, sizeof out,
                            &out_size, NULL) == VEDOMIX_ERROR_INVALID_ARGUMENT,
          "UTF-16 of an odd size");
    vedomix_rule_close(rule);
}

/* A room for the code point calls: units of `unit` bytes (0: the narrowest
 * that holds max_char), or no memory at all when `refuse`. */
struct units_room {
    unsigned unit;
    int refuse;
    /* Raised on each call, a refused one included, so the tests can tell "asked once" from "not
       asked at all". */
    int calls;
    size_t length;
    unsigned max_char;
    /* The unit size handed to the library. The test needs it afterwards to know how to read
       memory. */
    unsigned chosen;
    /* Owned by the test, not by the library: make_room allocates it and the test frees it. It
       stays NULL when the room was not asked for or was refused. */
    void* memory;
};

/* The callback for the unit calls. It writes down what the library asked for, for the test to
   check later, and returns memory for length units of the size it puts into *unit_size. */
static void* make_room(void* context, size_t length, unsigned max_char, unsigned* unit_size) {
    struct units_room* room = context;
    ++room->calls;
    room->length = length;
    room->max_char = max_char;
    /* The refusal comes after the request is written down, so the row of the error table that
       expects VEDOMIX_ERROR_NO_MEMORY can also expect one call. */
    if (room->refuse) {
        return NULL;
    }
    /* With unit 0 the bound decides: 0x7F and 0xFF give one byte, 0xFFFF two, 0x10FFFF four. A
       unit set by the test is taken as it is, even one too narrow or of no valid size, which is
       how the errors are provoked. */
    const unsigned unit = room->unit           ? room->unit
                          : max_char <= 0xFF   ? 1
                          : max_char <= 0xFFFF ? 2
                                               : 4;
    *unit_size = room->chosen = unit;
    free(room->memory);
    /* One byte more than needed, because an empty text asks for length 0, and malloc(0) may return
       NULL, which would look like a refusal. */
    room->memory = malloc(length * unit + 1);
    return room->memory;
}

/* iconv's name of code points in units of `unit` bytes, in the machine's order. */
static const char* units_name(unsigned unit) {
    /* The first byte of a 16-bit 1 in memory is 1 on a little-endian machine and 0 on a big-endian
       one. */
    const uint16_t probe = 1;
    const int little = *(const unsigned char*)&probe == 1;
    /* The byte order is named outright so that iconv neither writes nor expects a byte order mark.
       UCS-2 has no surrogate pairs, so a text with a character beyond U+FFFF needs units of four
       bytes. */
    return unit == 1   ? "LATIN1"
           : unit == 2 ? (little ? "UCS-2LE" : "UCS-2BE")
                       : (little ? "UCS-4LE" : "UCS-4BE");
}

/* Strings held as code points of one size, as Python holds them, give what
 * UTF-8 gives, both ways; the room is asked once, for the exact length and
 * the narrowest bound, and a wider unit than needed is taken too. */
static void test_units(void) {
    static const struct {
        const char* rule;
        int reverse;
        /* The size of the input's units. It must hold the widest character of the text, or convert
           ends the program. */
        unsigned unit;
        const char* text;
        /* The bound expected for the output, not for the input: "Щука и ёж" comes in as two-byte
           units but turns into ASCII, so 0x7F. It is the top of a range and not the highest
           character present: "café" gives 0xFF, though é is U+00E9. */
        unsigned max_char;
    } cases[] = {
        {"icao-doc-9303", 0, 2, "Съешь ещё этих мягких булок. Україна — «ёж»", 0xFFFF},
        {"icao-doc-9303", 0, 2, "Щука и ёж", 0x7F},
        {"icao-doc-9303", 0, 1, "plain ascii", 0x7F},
        {"Default Assignment", 0, 4, "Щука 😀 ґ", 0x10FFFF},
        {"Default Assignment", 0, 1, "café au lait", 0xFF},
        {"gost-779", 1, 2, "Ob\xCA\xBA\xC3\xABm s\xCA\xBA\xC3\xABmki", 0xFFFF},
        {"Pycckue bykBbI", 0, 1, "", 0x7F},
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        vedomix_rule* rule = open_rule(cases[i].rule, 0);
        const size_t size = strlen(cases[i].text);
        char *expected = NULL, *in = NULL, *got = NULL, *expected4 = NULL;
        size_t expected_size = 0;
        CHECK((cases[i].reverse ? vedomix_reverse_text_alloc : vedomix_translate_alloc)(
                  rule, cases[i].text, size, VEDOMIX_UTF8, VEDOMIX_UTF8, &expected, &expected_size,
                  NULL) == VEDOMIX_OK,
              "utf-8 %zu", i);
        /* The output's length in code points, found by turning the expected UTF-8 into four-byte
           units and dividing by 4. Nothing but this count is taken from expected4. */
        const size_t length =
            convert(units_name(4), "UTF-8", expected, expected_size, &expected4) / 4;
        const unsigned unit = cases[i].unit;
        const size_t in_length =
            convert(units_name(unit), "UTF-8", cases[i].text, size, &in) / unit;
        /* Two rounds: with 0 make_room picks the narrowest unit that fits, with 4 it hands out the
           widest, which the library must fill just as well. */
        for (unsigned wide = 0; wide <= 4; wide += 4) {
            /* A new room for each round, so calls starts at 0 again and the first round's memory
               is not seen by the second. */
            struct units_room room = {wide, 0, 0, 0, 0, 0, NULL};
            vedomix_counts counts;
            const vedomix_status status =
                (cases[i].reverse ? vedomix_reverse_units : vedomix_translate_units)(
                    rule, in, in_length, unit, make_room, &room, &counts);
            /* The exact length matters: a caller that makes a string object of the asked size
               cannot shorten it afterwards without another copy, so one call and no estimate is
               what the test holds the library to. */
            CHECK(status == VEDOMIX_OK && room.calls == 1 && room.length == length &&
                      room.max_char == cases[i].max_char,
                  "case %zu: status %d, %d calls, length %zu of %zu, max %#x", i, status,
                  room.calls, room.length, length, room.max_char);
            /* The memory has to be read in the unit size make_room chose, which in the second
               round is 4 even for plain ASCII. */
            const size_t got_size =
                convert("UTF-8", units_name(room.chosen), room.memory, length * room.chosen, &got);
            CHECK(got_size == expected_size && memcmp(got, expected, got_size) == 0,
                  "case %zu (%s), unit %u: '%.*s', UTF-8 gives '%.*s'", i, cases[i].rule,
                  room.chosen, (int)got_size, got, (int)expected_size, expected);
            free(got);
            free(room.memory);
        }
        free(expected4);
        free(in);
        vedomix_free(expected);
        vedomix_rule_close(rule);
    }

    /* A text large enough to go in slices side by side, four bytes a unit. */
    static const char line[] = "Съешь же ещё этих мягких французских булок, ЩУКА 😀 ёж.\n";
    /* strlen and not sizeof, so that the NUL of the line does not end up between the copies. */
    const size_t repeat = 40000, line_size = strlen(line);
    char* big = malloc(line_size * repeat);
    for (size_t r = 0; r < repeat; ++r) {
        memcpy(big + r * line_size, line, line_size);
    }
    vedomix_rule* rule = open_rule("icao-doc-9303", 0);
    char *expected = NULL, *in = NULL, *got = NULL;
    size_t expected_size = 0;
    CHECK(vedomix_translate_alloc(rule, big, line_size * repeat, VEDOMIX_UTF8, VEDOMIX_UTF8,
                                  &expected, &expected_size, NULL) == VEDOMIX_OK,
          "large text");
    const size_t in_length = convert(units_name(4), "UTF-8", big, line_size * repeat, &in) / 4;
    struct units_room room = {0, 0, 0, 0, 0, 0, NULL};
    CHECK(vedomix_translate_units(rule, in, in_length, 4, make_room, &room, NULL) == VEDOMIX_OK,
          "large text in units");
    const size_t got_size =
        convert("UTF-8", units_name(room.chosen), room.memory, room.length * room.chosen, &got);
    /* The message gives sizes alone, as the texts are megabytes long. */
    CHECK(got_size == expected_size && memcmp(got, expected, got_size) == 0,
          "large text: %zu bytes, UTF-8 gives %zu", got_size, expected_size);
    free(got);
    free(room.memory);
    free(in);
    free(big);
    vedomix_free(expected);

    /* Errors, each before the room is asked for but the room's own. */
    const uint16_t surrogate[] = {0x416, 0xD800, 0x416};
    /* The last Unicode code point is 0x10FFFF, so 0x110000 is the first value that is none.
       Together with the lone surrogate above it covers both kinds of unit that are no character,
       and the calls on units refuse them, where those on UTF-16 text let a lone surrogate pass. */
    const uint32_t beyond[] = {0x416, 0x110000};
    /* U+2014 does not fit into one byte, so a room of one-byte units for it has to be refused
       after the call, while the same text in two-byte units is valid input for the other rows. */
    const uint16_t dash[] = {0x2014};
    /* Each row is the arguments of one call with the status and the number of room calls expected.
       Rows with 0 calls must fail on the arguments or the input before the room is asked for;
       those with 1 fail on what the room gave back. */
    const struct {
        const vedomix_rule* rule;
        const void* in;
        size_t length;
        unsigned unit;
        struct units_room room;
        vedomix_units_room make;
        vedomix_status status;
        int calls;
    } errors[] = {
        {rule, surrogate, 3, 2, {0}, make_room, VEDOMIX_ERROR_ENCODING, 0},
        {rule, beyond, 2, 4, {0}, make_room, VEDOMIX_ERROR_ENCODING, 0},
        {rule, surrogate, 3, 3, {0}, make_room, VEDOMIX_ERROR_INVALID_ARGUMENT, 0},
        {rule, surrogate, 3, 2, {0}, NULL, VEDOMIX_ERROR_INVALID_ARGUMENT, 0},
        {rule, NULL, 3, 2, {0}, make_room, VEDOMIX_ERROR_INVALID_ARGUMENT, 0},
        {NULL, dash, 1, 2, {0}, make_room, VEDOMIX_ERROR_INVALID_ARGUMENT, 0},
        {rule, dash, 1, 2, {.refuse = 1}, make_room, VEDOMIX_ERROR_NO_MEMORY, 1},
        {rule, dash, 1, 2, {.unit = 1}, make_room, VEDOMIX_ERROR_INVALID_ARGUMENT, 1},
        {rule, dash, 1, 2, {.unit = 3}, make_room, VEDOMIX_ERROR_INVALID_ARGUMENT, 1},
    };
    for (size_t i = 0; i < sizeof errors / sizeof *errors; ++i) {
        /* A copy, because the table is const and make_room writes into its context. */
        struct units_room error_room = errors[i].room;
        const vedomix_status status =
            vedomix_translate_units(errors[i].rule, errors[i].in, errors[i].length, errors[i].unit,
                                    errors[i].make, &error_room, NULL);
        CHECK(status == errors[i].status && error_room.calls == errors[i].calls,
              "error case %zu: status %d, room asked %d times", i, status, error_room.calls);
        /* Memory may be there even though the call failed, when the room was given but its unit
           was not accepted. In the other rows it is NULL, which free takes. */
        free(error_room.memory);
    }
    /* For calls that must fail before asking for memory, so there is nothing to free afterwards. */
    struct units_room unused = {0, 0, 0, 0, 0, 0, NULL};
    CHECK(vedomix_reverse_units(rule, dash, 1, 2, make_room, &unused, NULL) ==
                  VEDOMIX_ERROR_NO_REVERSE &&
              unused.calls == 0,
          "icao has no way back");
    vedomix_rule_close(rule);
    vedomix_rule* informal = NULL;
    /* If the informal reader cannot be opened, this part is left out without a failure here, since
       test_informal checks the opening itself. */
    if (vedomix_informal_open(&informal) == VEDOMIX_OK) {
        CHECK(vedomix_translate_units(informal, dash, 1, 2, make_room, &unused, NULL) ==
                  VEDOMIX_ERROR_INVALID_ARGUMENT,
              "the informal reader only reads back");
        vedomix_rule_close(informal);
    }
}

/* Large UTF-16 texts go in slices side by side, cut anywhere, a surrogate
 * pair included: what UTF-8 gives, with the same counts; a lone surrogate
 * still passes as it is. */
static void test_large_utf16(void) {
    const uint16_t probe = 1;
    /* UTF-16 for the library is in the machine's order here, so iconv is given the name that
       matches and the units can be compared with uint16_t values in memory. */
    const char* utf16 = *(const unsigned char*)&probe == 1 ? "UTF-16LE" : "UTF-16BE";
    static const struct {
        const char* rule;
        unsigned flags;
        const char* piece;
        size_t repeat;
    } cases[] = {
        {"icao-doc-9303", 0, "Съешь же ещё этих мягких французских булок, ЩУКА 😀 ёж.\n", 40000},
        {"icao-doc-9303", 0, "Ж😀", 700000},
        {"Default Assignment", VEDOMIX_CAPS, "ЩУКА😀Щука ", 200000},
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        vedomix_rule* rule = open_rule(cases[i].rule, cases[i].flags);
        /* Sizes in bytes: "Ж😀" takes 6 bytes in UTF-8 and 6 in UTF-16, so its 700000 copies make
           4200000 bytes either way. Two of each three UTF-16 units belong to a pair there, so a
           cut at an arbitrary unit easily falls inside one. */
        const size_t piece = strlen(cases[i].piece), size = piece * cases[i].repeat;
        char* big = malloc(size);
        for (size_t r = 0; r < cases[i].repeat; ++r) {
            memcpy(big + r * piece, cases[i].piece, piece);
        }
        char *expected = NULL, *wide = NULL, *got = NULL, *narrow = NULL;
        size_t expected_size = 0, got_size = 0;
        vedomix_counts counts8, counts16;
        CHECK(vedomix_translate_alloc(rule, big, size, VEDOMIX_UTF8, VEDOMIX_UTF8, &expected,
                                      &expected_size, &counts8) == VEDOMIX_OK,
              "case %zu in UTF-8", i);
        const size_t wide_size = convert(utf16, "UTF-8", big, size, &wide);
        CHECK(vedomix_translate_alloc(rule, wide, wide_size, VEDOMIX_UTF16, VEDOMIX_UTF16, &got,
                                      &got_size, &counts16) == VEDOMIX_OK,
              "case %zu in UTF-16", i);
        const size_t narrow_size = convert("UTF-8", utf16, got, got_size, &narrow);
        /* The whole output is compared as UTF-8, so a pair split at a cut and not put together
           again would change the bytes or make convert fail. */
        CHECK(narrow_size == expected_size && memcmp(narrow, expected, narrow_size) == 0 &&
                  counts16.left_over == counts8.left_over,
              "case %zu (%s): UTF-16 gives %zu bytes of UTF-8, UTF-8 %zu", i, cases[i].rule,
              narrow_size, expected_size);
        free(narrow);
        /* A lone surrogate at the end: the same, and the surrogate after it. */
        char* lone = malloc(wide_size + 2);
        memcpy(lone, wide, wide_size);
        const uint16_t surrogate = 0xD800;
        /* Copied byte by byte, in the machine's order, because lone is a char buffer. */
        memcpy(lone + wide_size, &surrogate, 2);
        char* with = NULL;
        size_t with_size = 0;
        /* The surrogate adds exactly its own two bytes at the end and must leave the text before
           it unchanged, so the earlier result is compared as a prefix. */
        CHECK(vedomix_translate_alloc(rule, lone, wide_size + 2, VEDOMIX_UTF16, VEDOMIX_UTF16,
                                      &with, &with_size, NULL) == VEDOMIX_OK &&
                  with_size == got_size + 2 && memcmp(with, got, got_size) == 0 &&
                  memcmp(with + got_size, &surrogate, 2) == 0,
              "case %zu: a lone surrogate at the end", i);
        vedomix_free(with);
        free(lone);
        vedomix_free(got);
        free(wide);
        vedomix_free(expected);
        free(big);
        vedomix_rule_close(rule);
    }
}

/* The bytes 1 to 4 of a text stand for these lone surrogates; a high one is
 * never followed by a low one, which would make a pair. */
static const uint16_t lone_units[] = {0, 0xD800, 0xDC00, 0xDBFF, 0xDFFF};

/* The counts a way back on UTF-16 should give: into UTF-16, and into code
 * page 1251, which writes each lone surrogate as "?". */
struct read_back_counts {
    size_t left_over, substituted;
};

/* The UTF-16 of `text` into whole[0..*n), and into expected[0..*m) its
 * stretches between the lone surrogates, each read back on its own, with the
 * surrogates between them; *counts: the stretches' counts. */
static void read_back_stretches(const vedomix_rule* rule, const char* text, uint16_t* whole,
                                size_t* n, uint16_t* expected, size_t* m,
                                struct read_back_counts* counts) {
    const uint16_t probe = 1;
    const char* utf16 = *(const unsigned char*)&probe == 1 ? "UTF-16LE" : "UTF-16BE";
    *n = *m = 0;
    *counts = (struct read_back_counts){0, 0};
    for (const char* p = text;;) {
        /* Length of the stretch up to the next marker byte or the end of the text, whichever comes
           first. */
        const size_t run = strcspn(p, "\1\2\3\4");
        /* Two markers in a row, or one at the start, leave an empty stretch, and there is nothing
           to convert then. */
        if (run > 0) {
            char *wide = NULL, *back = NULL, *cp = NULL;
            size_t back_size = 0, cp_size = 0;
            vedomix_counts got, got_cp;
            const size_t wide_size = convert(utf16, "UTF-8", p, run, &wide);
            /* The caller's arrays must be large enough, as no size is passed. n and m count 16-bit
               units while the sizes here are bytes, hence the division by 2. */
            memcpy(whole + *n, wide, wide_size);
            *n += wide_size / 2;
            /* The same stretch is read back twice, because the two counts come from different
               outputs: left_over from the UTF-16 one and substituted from the 1251 one. */
            CHECK(vedomix_reverse_text_alloc(rule, wide, wide_size, VEDOMIX_UTF16, VEDOMIX_UTF16,
                                             &back, &back_size, &got) == VEDOMIX_OK &&
                      vedomix_reverse_text_alloc(rule, wide, wide_size, VEDOMIX_UTF16,
                                                 VEDOMIX_CP1251, &cp, &cp_size,
                                                 &got_cp) == VEDOMIX_OK,
                  "the stretch '%.*s'", (int)run, p);
            memcpy(expected + *m, back, back_size);
            *m += back_size / 2;
            counts->left_over += got.left_over;
            counts->substituted += got_cp.substituted;
            vedomix_free(cp);
            vedomix_free(back);
            free(wide);
        }
        if (p[run] == '\0') {
            return;
        }
        /* The marker's value is the index: byte 1 becomes 0xD800 in both arrays, at the place each
           has reached. For "\1Shhuka i jozh" whole gets that unit and then 13 letters and spaces,
           so n ends at 14. */
        whole[(*n)++] = expected[(*m)++] = lone_units[(unsigned char)p[run]];
        /* In 1251 a lone surrogate becomes one "?", so each adds one substitution to those of the
           stretches. */
        ++counts->substituted;
        p += run + 1;
    }
}

/* The way back of UTF-16 whole[0..n) is expected[0..m), with the counts expected. */
static void check_read_back(const vedomix_rule* rule, const char* what, const uint16_t* whole,
                            size_t n, const uint16_t* expected, size_t m,
                            struct read_back_counts expected_counts) {
    char* got = NULL;
    size_t got_size = 0;
    vedomix_counts counts;
    CHECK(vedomix_reverse_text_alloc(rule, (const char*)whole, n * 2, VEDOMIX_UTF16,
                                     VEDOMIX_UTF16, &got, &got_size, &counts) == VEDOMIX_OK &&
              got_size == m * 2 && memcmp(got, expected, got_size) == 0,
          "%s: %zu units back, %zu expected", what, got_size / 2, m);
    /* Prints the first unit that differs, which the sizes in the message above cannot show. The
       loop stays within the shorter text, and memcpy reads the unit because got is a char buffer. */
    for (size_t k = 0; got != NULL && k < got_size / 2 && k < m; ++k) {
        uint16_t unit;
        memcpy(&unit, got + 2 * k, 2);
        if (unit != expected[k]) {
            fprintf(stderr, "  unit %zu: %04X, expected %04X\n", k, unit, expected[k]);
            break;
        }
    }
    /* A lone surrogate kept in UTF-16 is neither malformed nor replaced, so both of these counts
       must be 0 even for a text of nothing but surrogates. */
    CHECK(counts.left_over == expected_counts.left_over && counts.malformed == 0 &&
              counts.substituted == 0,
          "%s: counts %zu %zu %zu, left over %zu", what, counts.left_over, counts.malformed,
          counts.substituted, expected_counts.left_over);
    vedomix_free(got);
    /* For 1251 the counts are compared and the bytes are not. */
    CHECK(vedomix_reverse_text_alloc(rule, (const char*)whole, n * 2, VEDOMIX_UTF16,
                                     VEDOMIX_CP1251, &got, &got_size, &counts) == VEDOMIX_OK &&
              counts.left_over == expected_counts.left_over &&
              counts.substituted == expected_counts.substituted,
          "%s into 1251: counts %zu %zu, expected %zu %zu", what, counts.left_over,
          counts.substituted, expected_counts.left_over, expected_counts.substituted);
    vedomix_free(got);
}

/* The way back on UTF-16 keeps a lone surrogate (a unit UTF-8 cannot hold)
 * where it is, unit for unit, and a word ends there: the text reads back as
 * the stretches between them do, each read on its own, with their counts;
 * a large text too, read in slices side by side. */
static void test_lone_surrogates(void) {
    static const struct {
        const char* rule; /* NULL: the informal reader */
        const char* text;
    } cases[] = {
        {"gost-16876-alt", "\1Shhuka i jozh"},
        {"gost-16876-alt", "Shhuka i jozh\3"},
        {"gost-16876-alt", "Shhuka\2jozh \4 SHHUKA"},
        {"gost-16876-alt", "Shh\1uka pod\2\"ezd pod\"\1ezd OB\"\3JOM"},
        {"gost-16876-alt", "jozh\1\xF0\x9F\x98\x80\2\xF0\x9F\x98\x80jozh"},
        {"gost-16876-alt", "\2\4\2\1\3\1"},
        {"gost-16876-alt", "\1"},
        {"gost-779-alt", "\3Shhuka i yozh, pod``\1ezd Ob\2``yom SHH\4UKA\1"},
        {"gost-779-alt", "yo\2\4\2\1\xF0\x9F\x98\x80\2zh"},
        {"sr", "\1\xC5\xA0uma\2\xC4\x8Di\3"},
        {NULL, "\1privet\2kak dela, Ma\3sha? \4 4to delaesh\1"},
    };
    /* Shared by the cases one after another; read_back_stretches sets n, m and the counts afresh
       each time. whole has room for 256 units, so a longer case needs larger arrays. */
    uint16_t whole[256], expected[512];
    size_t n = 0, m = 0;
    struct read_back_counts counts;
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        vedomix_rule* rule = NULL;
        if (cases[i].rule != NULL) {
            rule = open_rule(cases[i].rule, 0);
        } else if (vedomix_informal_open(&rule) != VEDOMIX_OK) {
            continue; /* test_informal says why */
        }
        read_back_stretches(rule, cases[i].text, whole, &n, expected, &m, &counts);
        char what[64];
        snprintf(what, sizeof what, "case %zu (%s)", i, cases[i].rule ? cases[i].rule : "informal");
        check_read_back(rule, what, whole, n, expected, m, counts);
        vedomix_rule_close(rule);
    }
    /* Words end at the end of the piece, so the large text reads back as its
     * piece does, again and again. */
    vedomix_rule* rule = open_rule("gost-16876-alt", 0);
    read_back_stretches(rule, "Shh\1uka pod\"\2ezd, OB\"\3JOM\4 jozh\1\1 Xqz ", whole, &n, expected,
                        &m, &counts);
    const size_t repeat = 120000;
    /* n and m are units, so the sizes in bytes take another factor of 2. */
    uint16_t* big = malloc(n * repeat * 2);
    uint16_t* big_expected = malloc(m * repeat * 2);
    for (size_t r = 0; r < repeat; ++r) {
        memcpy(big + r * n, whole, n * 2);
        memcpy(big_expected + r * m, expected, m * 2);
    }
    /* The counts of one piece add up over its copies, so 120000 copies must give exactly 120000
       times as many. A word cut in two at the end of a slice would upset the count or the text. */
    counts.left_over *= repeat;
    counts.substituted *= repeat;
    check_read_back(rule, "a large text", big, n * repeat, big_expected, m * repeat, counts);
    free(big_expected);
    free(big);
    vedomix_rule_close(rule);
}

/* Words of thousands of letters, many of them, in a text large enough to go
 * in slices side by side: wherever the slices end, each word goes whole into
 * one piece, so the text gives its words' translation each time, in UTF-8
 * and in UTF-16. Every letter is a capital but the last, so a part of a word
 * alone would read as a word in capitals; "Е" after "Щ" would read "YE" at
 * the start of one. */
static void test_long_words(void) {
    const uint16_t probe = 1;
    const char* utf16 = *(const unsigned char*)&probe == 1 ? "UTF-16LE" : "UTF-16BE";
    static const struct {
        const char* rule;
        unsigned flags;
    } cases[] = {{"wikipedia", 0}, {"gost-779-alt", 0}, {"Default Assignment", VEDOMIX_CAPS}};
    /* 1500 times the 4 bytes of "ЩЕ" is 6000. The ending "ще " takes 5 more and its NUL one, which
       makes 6006. */
    char word[6006];
    for (size_t k = 0; k < 1500; ++k) {
        memcpy(word + 4 * k, "ЩЕ", 4);
    }
    memcpy(word + 6000, "ще ", 6); /* and the NUL */
    /* A word with its space is 6005 bytes, so 451 of them make 2708255 bytes. */
    const size_t word_size = strlen(word), repeat = 451, size = word_size * repeat;
    char* big = malloc(size);
    for (size_t r = 0; r < repeat; ++r) {
        memcpy(big + r * word_size, word, word_size);
    }
    char* wide = NULL;
    const size_t wide_size = convert(utf16, "UTF-8", big, size, &wide);
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        vedomix_rule* rule = open_rule(cases[i].rule, cases[i].flags);
        char *one = NULL, *got = NULL, *got16 = NULL, *narrow = NULL;
        size_t one_size = 0, got_size = 0, got16_size = 0;
        CHECK(vedomix_translate_alloc(rule, word, word_size, VEDOMIX_UTF8, VEDOMIX_UTF8, &one,
                                      &one_size, NULL) == VEDOMIX_OK &&
                  vedomix_translate_alloc(rule, big, size, VEDOMIX_UTF8, VEDOMIX_UTF8, &got,
                                          &got_size, NULL) == VEDOMIX_OK &&
                  vedomix_translate_alloc(rule, wide, wide_size, VEDOMIX_UTF16, VEDOMIX_UTF16,
                                          &got16, &got16_size, NULL) == VEDOMIX_OK,
              "long words (%s)", cases[i].rule);
        const size_t narrow_size = convert("UTF-8", utf16, got16, got16_size, &narrow);
        /* The sizes are settled first, because comparing at r * one_size is within both outputs
           only when they hold exactly repeat words. The loop then stops at the first word that
           differs. */
        int whole = got_size == one_size * repeat && narrow_size == got_size;
        for (size_t r = 0; whole && r < repeat; ++r) {
            whole = memcmp(got + r * one_size, one, one_size) == 0 &&
                    memcmp(narrow + r * one_size, one, one_size) == 0;
        }
        CHECK(whole, "long words (%s): %zu bytes in UTF-8, %zu in UTF-16, a word alone %zu",
              cases[i].rule, got_size, narrow_size, one_size);
        free(narrow);
        vedomix_free(got16);
        vedomix_free(got);
        vedomix_free(one);
        vedomix_rule_close(rule);
    }
    free(wide);
    free(big);
}

/* Goes through the calls with one wrong argument at a time, then tables given by path, then what a
   rule says of its way back. The table files are made in work and unlinked before the test ends. */
static void test_errors(void) {
    /* The handle starts as some address that is not NULL, so the check can see that a failed
       opening sets it to NULL. The address is not used as a rule. */
    vedomix_rule* rule = (vedomix_rule*)&failures;
    CHECK(vedomix_rule_open("no such rule", 0, &rule) == VEDOMIX_ERROR_UNKNOWN_RULE && !rule,
          "unknown rule");
    rule = (vedomix_rule*)&failures;
    CHECK(vedomix_rule_open("/nonexistent/table.vtb", 0, &rule) == VEDOMIX_ERROR_UNKNOWN_RULE &&
              !rule,
          "missing table file");
    CHECK(vedomix_rule_open("", 0, &rule) == VEDOMIX_ERROR_UNKNOWN_RULE, "empty name");
    CHECK(vedomix_rule_open(NULL, 0, &rule) == VEDOMIX_ERROR_INVALID_ARGUMENT, "NULL name");
    CHECK(vedomix_rule_open("icao-doc-9303", 0x80, &rule) == VEDOMIX_ERROR_INVALID_ARGUMENT,
          "unknown flag");
    CHECK(vedomix_rule_open("icao-doc-9303", 0, NULL) == VEDOMIX_ERROR_INVALID_ARGUMENT,
          "NULL handle");

    /* A table file that is a folder, or far too large to be one. */
    CHECK(vedomix_rule_open(work, 0, &rule) == VEDOMIX_ERROR_TABLE_FILE, "a folder as table");
    char big[4200];
    snprintf(big, sizeof big, "%s/big.vtb", work);
    FILE* f = fopen(big, "wb");
    /* ftruncate makes a file of 8 MiB without writing any data, so only its size can be what the
       library objects to. */
    CHECK(f != NULL && ftruncate(fileno(f), 8 << 20) == 0, "making %s", big);
    fclose(f);
    CHECK(vedomix_rule_open(big, 0, &rule) == VEDOMIX_ERROR_TABLE_FILE, "a huge table file");
    unlink(big);

    /* A table file by path, which reaches only the first few entries: the
     * rest are empty, as in the filter. */
    char small[4200];
    snprintf(small, sizeof small, "%s/small.vtb", work);
    f = fopen(small, "wb");
    fputs("; Two letters\nAA BB Cc\n", f);
    fclose(f);
    CHECK(vedomix_rule_open(small, 0, &rule) == VEDOMIX_OK, "a table file by path");
    /* Bytes of code page 1251, since the table is tried from 1251 to 1251 both here and in the
       filter. */
    static const char letters[] = "\xC0\xC1\xC2\xE0\xE1\xE2\xA8\xB8 .";
    char table[4300];
    snprintf(table, sizeof table, "--table=%s", small);
    const char* options[] = {table, "--encoding=cp1251", NULL};
    char* expected = NULL;
    const size_t expected_size = run_filter(letters, strlen(letters), &expected, options);
    char out[64];
    size_t size = 0;
    /* The input is 10 bytes. Had each of the eight bytes before the space given two letters, the
       output would be 18 bytes; a size below 12 shows that entries beyond the file's few are
       empty. */
    CHECK(vedomix_translate(rule, letters, strlen(letters), VEDOMIX_CP1251, VEDOMIX_CP1251, out,
                            sizeof out, &size, NULL) == VEDOMIX_OK &&
              size == expected_size && memcmp(out, expected, size) == 0 && size < 12,
          "table file entries: '%.*s', the filter '%.*s'", (int)size, out, (int)expected_size,
          expected);
    free(expected);
    CHECK(vedomix_reverse_text(rule, "x", 1, VEDOMIX_UTF8, VEDOMIX_UTF8, out, sizeof out, &size,
                               NULL) == VEDOMIX_ERROR_NO_REVERSE,
          "a table that cannot be reversed");
    vedomix_rule_close(rule);
    unlink(small);

    rule = open_rule("icao-doc-9303", 0);
    CHECK(vedomix_rule_reverse(rule) == VEDOMIX_REVERSE_NONE, "icao has no way back");
    CHECK(strcmp(vedomix_rule_name(rule), "icao-doc-9303") == 0, "name");
    CHECK(vedomix_reverse_text(rule, "x", 1, VEDOMIX_UTF8, VEDOMIX_UTF8, out, sizeof out, &size,
                               NULL) == VEDOMIX_ERROR_NO_REVERSE,
          "reverse without a way back");
    /* Code page 866 can be read, as test_agrees_with_filter does, but not written, and the refusal
       is an encoding error. */
    CHECK(vedomix_translate(rule, "x", 1, VEDOMIX_UTF8, VEDOMIX_CP866, out, sizeof out, &size,
                            NULL) == VEDOMIX_ERROR_ENCODING,
          "866 written");
    CHECK(vedomix_translate(rule, "x", 1, (vedomix_encoding)42, VEDOMIX_UTF8, out, sizeof out,
                            &size, NULL) == VEDOMIX_ERROR_ENCODING,
          "unknown encoding");
    CHECK(vedomix_translate(rule, NULL, 1, VEDOMIX_UTF8, VEDOMIX_UTF8, out, sizeof out, &size,
                            NULL) == VEDOMIX_ERROR_INVALID_ARGUMENT,
          "NULL input");
    CHECK(vedomix_translate(rule, "x", 1, VEDOMIX_UTF8, VEDOMIX_UTF8, out, sizeof out, NULL,
                            NULL) == VEDOMIX_ERROR_INVALID_ARGUMENT,
          "NULL size");
    CHECK(vedomix_translate(NULL, "x", 1, VEDOMIX_UTF8, VEDOMIX_UTF8, out, sizeof out, &size,
                            NULL) == VEDOMIX_ERROR_INVALID_ARGUMENT,
          "NULL rule");
    /* NULL is accepted as input when the size is 0, and no output buffer is needed for the 0 bytes
       that come out. The case with size 1 above shows that NULL alone is not accepted. */
    CHECK(vedomix_translate(rule, NULL, 0, VEDOMIX_UTF8, VEDOMIX_UTF8, NULL, 0, &size, NULL) ==
                  VEDOMIX_OK &&
              size == 0,
          "empty input");
    vedomix_rule_close(rule);
    /* Closing or freeing NULL must do nothing, so callers can clean up without testing first. */
    vedomix_rule_close(NULL);
    vedomix_free(NULL);

    rule = open_rule("gost-779", 0);
    CHECK(vedomix_rule_reverse(rule) == VEDOMIX_REVERSE_EXACT, "gost-779 reverses exactly");
    vedomix_rule_close(rule);
    /* The loop goes one past VEDOMIX_ERROR_INTERNAL, so a status the library does not know must
       have a text as well and not NULL. */
    for (int s = 0; s <= VEDOMIX_ERROR_INTERNAL + 1; ++s) {
        CHECK(vedomix_status_text((vedomix_status)s)[0] != '\0', "status %d text", s);
    }
}

/* The list holds what the filter's --list shows, with the same kinds. */
static void test_rule_list(void) {
    vedomix_rule_list* list = NULL;
    CHECK(vedomix_rules(&list) == VEDOMIX_OK, "rules");
    const char* options[] = {"--list", NULL};
    char* listed = NULL;
    const size_t listed_size = run_filter("", 0, &listed, options);
    /* strstr needs a NUL at the end, which run_filter does not add. */
    listed = realloc(listed, listed_size + 1);
    listed[listed_size] = '\0';
    size_t lines = 0;
    /* A rule is a line that begins with two spaces. The step of ++p moves off the match just
       found, or strstr would return the same place for ever. */
    for (const char* p = listed; (p = strstr(p, "\n  ")) != NULL; ++p) {
        ++lines;
    }
    CHECK(vedomix_rule_list_size(list) == lines, "%zu rules, the filter lists %zu",
          vedomix_rule_list_size(list), lines);
    for (size_t i = 0; i < vedomix_rule_list_size(list); ++i) {
        const char* name = vedomix_rule_list_name(list, i);
        const char* description = vedomix_rule_list_description(list, i);
        char line[1024];
        /* Rebuilds the line as the filter prints it: the name padded to 20 places, the way back to
           7, then the description. The newlines at both ends make strstr match a whole line and
           not a part of a longer one. */
        snprintf(line, sizeof line, "\n  %-20s %-7s %s\n", name,
                 vedomix_rule_list_reverse(list, i) == 2   ? "exact"
                 : vedomix_rule_list_reverse(list, i) == 1 ? "longest"
                                                           : "-",
                 description);
        CHECK(strstr(listed, line) != NULL, "the filter does not list '%s'", line);
        vedomix_rule* rule = NULL;
        CHECK(vedomix_rule_open(name, 0, &rule) == VEDOMIX_OK, "opening listed %s", name);
        /* The number in the list and the enum of an opened rule must agree, as callers may use
           either to learn whether a rule can be read back. */
        CHECK((int)vedomix_rule_reverse(rule) == vedomix_rule_list_reverse(list, i), "%s", name);
        vedomix_rule_close(rule);
    }
    /* The order of the list is part of what is tested: a table comes first and a system last. */
    CHECK(vedomix_rule_list_kind(list, 0) == VEDOMIX_KIND_TABLE, "first a table");
    CHECK(vedomix_rule_list_kind(list, vedomix_rule_list_size(list) - 1) == VEDOMIX_KIND_SYSTEM,
          "last a system");
    CHECK(vedomix_rule_list_name(list, 9999) == NULL && vedomix_rule_list_kind(list, 9999) == -1,
          "past the end");
    free(listed);
    vedomix_rule_list_free(list);
}

/* Each slug is made twice, into memory from the library and into a buffer of 4 bytes. Without a
   rule the library uses its own default, and a text with nothing to keep, such as "---", gives an
   empty slug and no error. */
static void test_slugs(void) {
    static const struct {
        const char *rule, *text, *slug;
    } cases[] = {
        {NULL, "Щука и ёж!", "shchuka-i-ezh"},
        {NULL, "  «Война и мир» — том 1 (1869)  ", "voina-i-mir-tom-1-1869"},
        {NULL, "Объявление: съезд", "obieiavlenie-sieezd"},
        {NULL, "Hello, World 2024", "hello-world-2024"},
        {NULL, "---", ""},
        {NULL, "", ""},
        {"gost-779", "Объём щуки", "obem-suki"},
        {"gost-779-alt", "Объём щуки", "obyom-shhuki"},
        {"gost-16876", "Щука ЖЁЛТАЯ", "suka-zeltaa"},
        {"Default Assignment", "Съешь ещё этих мягких булок", "sesh-eschyo-etih-myagkih-bulok"},
        {"bgn-pcgn", "Подъезд", "podyezd"},
        {NULL, "naïve café 😀 日本", "naive-cafe"},
        {NULL, "bad \xFF byte", "bad-byte"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        vedomix_rule* rule = cases[i].rule ? open_rule(cases[i].rule, 0) : NULL;
        char* slug = NULL;
        size_t size = 0;
        vedomix_status status =
            vedomix_slug_alloc(rule, cases[i].text, strlen(cases[i].text), &slug, &size);
        CHECK(status == VEDOMIX_OK && strcmp(slug, cases[i].slug) == 0 &&
                  size == strlen(cases[i].slug),
              "slug of '%s' is '%s', not '%s'", cases[i].text, slug, cases[i].slug);
        char small[4];
        status =
            vedomix_slug(rule, cases[i].text, strlen(cases[i].text), small, sizeof small, &size);
        /* The full size is reported whether the slug fits or not: "obem-suki" needs 9 bytes and
           gives the buffer error, while the empty slug fits. */
        CHECK(size == strlen(cases[i].slug) &&
                  status == (size <= sizeof small ? VEDOMIX_OK : VEDOMIX_ERROR_BUFFER_TOO_SMALL),
              "slug into 4 bytes: %s, %zu", vedomix_status_text(status), size);
        vedomix_free(slug);
        vedomix_rule_close(rule);
    }
}

/* Many threads on one handle from its first use on, so the parts a table
 * makes on first use are made while others race for them. */
struct job {
    const vedomix_rule* rule;
    vedomix_encoding from, to;
    const char* text;
    const char* expected;
    size_t expected_size;
    /* Each thread writes to its own job, so this needs no lock. test_threads adds the numbers up
       after joining. */
    int wrong;
    pthread_barrier_t* start;
};

/* One thread's work. It must not use CHECK, whose counter is shared, so it counts wrong results in
   its job. */
static void* translate_many(void* arg) {
    struct job* job = arg;
    /* Holds each thread until the last one has arrived, so that the first uses of the shared
       handle fall together. */
    pthread_barrier_wait(job->start);
    char out[4096];
    for (int i = 0; i < 300; ++i) {
        size_t size = 0;
        vedomix_counts counts;
        const vedomix_status status =
            vedomix_translate(job->rule, job->text, strlen(job->text), job->from, job->to, out,
                              sizeof out, &size, &counts);
        /* The one left over is the "ґ" in the text, which none of the rules used here translates.
           Checking the count as well shows that counts are not mixed between threads. */
        if (status != VEDOMIX_OK || size != job->expected_size ||
            memcmp(out, job->expected, size) != 0 || counts.left_over != 1) {
            ++job->wrong;
        }
        char* slug = NULL;
        /* "Ёлка" is four letters of two bytes each, hence 8. With no rule given, the threads also
           meet in the library's default for slugs. */
        if (vedomix_slug_alloc(NULL, "Ёлка", 8, &slug, NULL) != VEDOMIX_OK ||
            strcmp(slug, "elka") != 0) {
            ++job->wrong;
        }
        vedomix_free(slug);
    }
    return NULL;
}

static void test_threads(void) {
    static const char text[] = "Съешь же ещё этих мягких французских булок, да выпей чаю. ґ\n";
    /* An enum is a constant expression in C, which a const int is not, so the arrays below have a
       fixed size. */
    enum { kThreads = 8 };
    const struct {
        const char* rule;
        vedomix_encoding from, to;
    } rules[] = {{"Default Assignment", VEDOMIX_UTF8, VEDOMIX_UTF8},
                 {"Default Assignment", VEDOMIX_UTF8, VEDOMIX_CP1251},
                 {"bgn-pcgn", VEDOMIX_UTF8, VEDOMIX_UTF8}};
    for (size_t r = 0; r < sizeof rules / sizeof *rules; ++r) {
        /* What one thread alone gets, from a handle of its own. */
        vedomix_rule* alone = open_rule(rules[r].rule, 0);
        char* expected = NULL;
        size_t expected_size = 0;
        CHECK(vedomix_translate_alloc(alone, text, strlen(text), rules[r].from, rules[r].to,
                                      &expected, &expected_size, NULL) == VEDOMIX_OK,
              "alone");
        /* The handle is closed while expected is still needed: the text belongs to the caller and
           outlives the rule. */
        vedomix_rule_close(alone);

        /* A handle of its own, not yet used, so that whatever it makes on first use is made by the
           racing threads and not by the call above. */
        vedomix_rule* shared = open_rule(rules[r].rule, 0);
        pthread_barrier_t start;
        /* The count must equal the number of threads started, or those waiting at the barrier
           would not be let go. */
        pthread_barrier_init(&start, NULL, kThreads);
        pthread_t threads[kThreads];
        struct job jobs[kThreads];
        for (int t = 0; t < kThreads; ++t) {
            jobs[t] = (struct job){shared,   rules[r].from, rules[r].to, text,
                                   expected, expected_size, 0,           &start};
            pthread_create(&threads[t], NULL, translate_many, &jobs[t]);
        }
        int wrong = 0;
        for (int t = 0; t < kThreads; ++t) {
            /* Joining comes before reading wrong, and before the barrier, the handle and the
               expected text are given up, as the threads use all of these until they return. */
            pthread_join(threads[t], NULL);
            wrong += jobs[t].wrong;
        }
        CHECK(wrong == 0, "%s: %d wrong results from %d threads", rules[r].rule, wrong, kThreads);
        pthread_barrier_destroy(&start);
        vedomix_rule_close(shared);
        vedomix_free(expected);
    }
}

/* The informal reader reads back as the filter's --reverse without -t, and
 * only back. */
static void test_informal(void) {
    vedomix_rule* rule = NULL;
    CHECK(vedomix_informal_open(NULL) == VEDOMIX_ERROR_INVALID_ARGUMENT, "NULL handle");
    CHECK(vedomix_informal_open(&rule) == VEDOMIX_OK && rule, "informal reader");
    /* The calls below need a handle, and the failure has been counted already. */
    if (rule == NULL) {
        return;
    }
    static const char text[] = "privet, kak dela? 4to delaesh' segodnja, Masha? OK, see you\n";
    const char* options[] = {"--reverse", "--encoding=utf-8", NULL};
    char* expected = NULL;
    size_t expected_size = run_filter(text, strlen(text), &expected, options);
    char* got = NULL;
    size_t size = 0;
    /* The last comparison wants the first word, "privet", to have changed. Without it the test
       would also pass if the library and the filter both returned the text as it was. */
    CHECK(vedomix_reverse_text_alloc(rule, text, strlen(text), VEDOMIX_UTF8, VEDOMIX_UTF8, &got,
                                     &size, NULL) == VEDOMIX_OK &&
              size == expected_size && memcmp(got, expected, size) == 0 &&
              memcmp(got, text, 6) != 0,
          "informal: '%.*s', the filter '%.*s'", (int)size, got, (int)expected_size, expected);
    vedomix_free(got);
    free(expected);
    const char* cp_options[] = {"--reverse", "--from=utf-8", "--to=cp1251", NULL};
    expected_size = run_filter(text, strlen(text), &expected, cp_options);
    CHECK(vedomix_reverse_text_alloc(rule, text, strlen(text), VEDOMIX_UTF8, VEDOMIX_CP1251, &got,
                                     &size, NULL) == VEDOMIX_OK &&
              size == expected_size && memcmp(got, expected, size) == 0,
          "informal into code page 1251");
    vedomix_free(got);
    free(expected);
    char out[64];
    CHECK(vedomix_translate(rule, "x", 1, VEDOMIX_UTF8, VEDOMIX_UTF8, out, sizeof out, &size,
                            NULL) == VEDOMIX_ERROR_INVALID_ARGUMENT,
          "the informal reader only reads back");
    CHECK(vedomix_rule_reverse(rule) != VEDOMIX_REVERSE_NONE, "informal reverse kind");
    vedomix_rule_close(rule);
}

/* A table file of another user in the current folder is read only when its
 * name says where it is, as in the filter: a shared folder may hold anyone's. */
static void test_foreign_table_file(void) {
    if (geteuid() != 0) {
        return; /* only root can give a file away */
    }
    char here[4096];
    /* A bare name is looked up in the current folder, so the process moves to the scratch folder
       for this test. */
    if (getcwd(here, sizeof here) == NULL || chdir(work) != 0) {
        return;
    }
    FILE* f = fopen("foreign.vtb", "wb");
    fputs("; Foreign\nAA BB\n", f);
    fclose(f);
    /* Gives the file an owner other than root, as whom this test runs. */
    CHECK(chown("foreign.vtb", 65534, 65534) == 0, "chown");
    vedomix_rule* rule = NULL;
    CHECK(vedomix_rule_open("foreign.vtb", 0, &rule) == VEDOMIX_ERROR_TABLE_FILE && !rule,
          "another user's table file by a bare name");
    /* The same file and the same owner: the "./" alone makes the difference between refused and
       read. */
    CHECK(vedomix_rule_open("./foreign.vtb", 0, &rule) == VEDOMIX_OK && rule,
          "another user's table file as ./NAME");
    vedomix_rule_close(rule);
    unlink("foreign.vtb");
    /* The way back matters because filter may be a relative path, which would not be found from
       the scratch folder. */
    CHECK(chdir(here) == 0, "back to %s", here);
}

/* The filter's exit status for an empty input with one option. */
static int filter_exit(const char* option) {
    pid_t pid = fork();
    if (pid == 0) {
        /* Opened for both reading and writing, as the one descriptor serves as input and output.
           Reading from it gives the end at once, so the filter sees an empty input. */
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        /* The cast is needed: in a variable argument list a plain NULL may be passed as an
           integer, which need not be as wide as the pointer execl looks for. */
        execl(filter, filter, option, (char*)NULL);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    /* An end by a signal gives -1, which matches neither the 0 nor the 2 the caller expects. */
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* The names of encodings, as the library and the filter's --from take them. */
static void test_encoding_names(void) {
    static const struct {
        const char* name;
        vedomix_status status;
        vedomix_encoding encoding;
    } cases[] = {
        {"utf-8", VEDOMIX_OK, VEDOMIX_UTF8},
        {"UTF8", VEDOMIX_OK, VEDOMIX_UTF8},
        {"cp1251", VEDOMIX_OK, VEDOMIX_CP1251},
        {"Windows-1251", VEDOMIX_OK, VEDOMIX_CP1251},
        {"CP866", VEDOMIX_OK, VEDOMIX_CP866},
        {"ibm866", VEDOMIX_OK, VEDOMIX_CP866},
        {"latin1", VEDOMIX_ERROR_ENCODING, VEDOMIX_UTF8},
        {"utf-16", VEDOMIX_ERROR_ENCODING, VEDOMIX_UTF8},
        {"utf-8 ", VEDOMIX_ERROR_ENCODING, VEDOMIX_UTF8},
        {"cp125", VEDOMIX_ERROR_ENCODING, VEDOMIX_UTF8},
        {"", VEDOMIX_ERROR_ENCODING, VEDOMIX_UTF8},
        /* Only ASCII letters fold: a capital I with a dot (as Turkish
           writes it) is no "I". */
        {"\xc4\xb0"
         "bm866",
         VEDOMIX_ERROR_ENCODING, VEDOMIX_UTF8},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const char* name = cases[i].name;
        /* A value that is no encoding, so the check can see that a failed call left the result
           untouched. */
        vedomix_encoding got = (vedomix_encoding)42;
        vedomix_status status = vedomix_encoding_from_name(name, strlen(name), &got);
        CHECK(status == cases[i].status, "'%s': %s", name, vedomix_status_text(status));
        if (cases[i].status == VEDOMIX_OK) {
            CHECK(got == cases[i].encoding, "'%s' gives %d", name, (int)got);
        } else {
            CHECK(got == (vedomix_encoding)42, "'%s' changed the encoding on failure", name);
        }
        /* The filter takes exactly the same names. */
        char option[64];
        snprintf(option, sizeof option, "--from=%s", name);
        int code = filter_exit(option);
        /* A name the library knows must let the filter finish with 0, and one it does not know
           must end it with 2, so the two lists of names cannot drift apart unnoticed. */
        CHECK(cases[i].status == VEDOMIX_OK ? code == 0 : code == 2,
              "the filter's --from='%s' ends with %d", name, code);
    }
    /* The name is its bytes: no NUL ends it, and one inside it is no end. */
    vedomix_encoding got = VEDOMIX_UTF8;
    /* Six bytes of "cp1251xyz" are "cp1251", so reading on to the NUL would give an unknown name. */
    CHECK(vedomix_encoding_from_name("cp1251xyz", 6, &got) == VEDOMIX_OK && got == VEDOMIX_CP1251,
          "a name given by its size");
    CHECK(vedomix_encoding_from_name("utf-8\0junk", 10, &got) == VEDOMIX_ERROR_ENCODING,
          "a NUL inside the name");
    /* With size 0 a NULL name is merely an empty one and so unknown; with size 5 it promises bytes
       that are not there, which is an argument error. */
    CHECK(vedomix_encoding_from_name(NULL, 0, &got) == VEDOMIX_ERROR_ENCODING, "no name");
    CHECK(vedomix_encoding_from_name(NULL, 5, &got) == VEDOMIX_ERROR_INVALID_ARGUMENT, "NULL name");
    CHECK(vedomix_encoding_from_name("utf-8", 5, NULL) == VEDOMIX_ERROR_INVALID_ARGUMENT,
          "NULL result");
}

/* Sets filter and work, which the tests rely on, runs them one after another and cleans up. The
   exit status is 0 when every check held, 1 when some failed, and 2 when the test could not be set
   up. */
int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s VEDOMIX-TRANSLIT VERSION\n", argv[0]);
        return 2;
    }
    filter = argv[1];
    const char* tmp = getenv("TMPDIR");
    /* An empty TMPDIR counts as unset. The six X at the end are the pattern mkdtemp requires, and
       it replaces them in work itself. */
    snprintf(work, sizeof work, "%s/vedomix-lib-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (mkdtemp(work) == NULL) {
        perror("mkdtemp");
        return 2;
    }
    CHECK(strcmp(vedomix_version(), argv[2]) == 0, "version %s", vedomix_version());
    test_agrees_with_filter();
    test_errors();
    test_encoding_names();
    test_utf16();
    test_units();
    test_large_utf16();
    test_lone_surrogates();
    test_long_words();
    test_rule_list();
    test_slugs();
    test_threads();
    test_informal();
    test_foreign_table_file();
    char input[4200];
    snprintf(input, sizeof input, "%s/input", work);
    /* run_filter writes this one file anew on each run and leaves it behind, so it is removed
       here, before rmdir, which would fail on a folder with something in it. */
    unlink(input);
    rmdir(work);
    if (failures > 0) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    puts("all checks passed");
    return 0;
}
