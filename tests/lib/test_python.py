"""import vedomix against the batch filter on the same texts.

Run with PYTHONPATH holding the built module and VEDOMIX_TRANSLIT naming the
filter: python3 -m unittest test_python
"""
import concurrent.futures
import os
import subprocess
import unittest

import vedomix

FILTER = os.environ["VEDOMIX_TRANSLIT"]

TEXT = (
    "Съешь же ещё этих мягких французских булок, да выпей чаю.\n"
    "ЩУКА, Подъезд, Ёлка, объём; Україна ґ — 2024 😀\n"
)


def run_filter(data, *options):
    done = subprocess.run(
        [FILTER, *options], input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False
    )
    if done.returncode > 1:
        raise AssertionError(done.stderr.decode())
    return done.stdout, done.stderr.decode()


def listed_names():
    out, _ = run_filter(b"", "--list")
    names = []
    for line in out.decode().splitlines():
        if line.startswith("  "):
            names.append(line[2:22].rstrip())
    return names


class AgreesWithFilter(unittest.TestCase):
    def test_every_rule_translates_as_the_filter(self):
        names = [rule["name"] for rule in vedomix.systems()]
        self.assertEqual(names, listed_names())
        for name in names:
            with self.subTest(rule=name):
                expected, _ = run_filter(TEXT.encode(), "-t", name, "--encoding=utf-8")
                self.assertEqual(vedomix.translate(TEXT, system=name), expected.decode())

    def test_large_text_in_slices(self):
        # Large enough to be cut into slices translated side by side: the
        # same text and counts as one pass of the filter.
        big = (TEXT + "Ж" * 700 + "\n") * 2500 + "end \xff"
        data = big.encode()
        data = data[:-2] + b"\xff"
        for name in ("Default Assignment", "icao-doc-9303", "Pycckue bykBbI"):
            with self.subTest(rule=name):
                expected, warnings = run_filter(data, "-t", name, "--encoding=utf-8")
                got, counts = vedomix.translate_bytes(data, system=name)
                self.assertGreater(len(data), 3 << 20)
                self.assertEqual(got, expected)
                self.assertEqual(counts["malformed"], 1)
                self.assertEqual(counts["left_over"] > 0, "left untranslated" in warnings)

    def test_informal_reader_without_a_system(self):
        informal = "privet, kak dela? 4to delaesh' segodnja vecherom, Masha?\nOK, see you at 7pm\n"
        expected, _ = run_filter(informal.encode(), "--reverse", "--encoding=utf-8")
        self.assertNotEqual(expected.decode(), informal)
        self.assertEqual(vedomix.reverse(informal), expected.decode())
        for source, target in (("utf-8", "cp1251"), ("cp1251", "utf-8"), ("cp866", "utf-8")):
            with self.subTest(source=source, target=target):
                data = informal.encode(source)
                expected, _ = run_filter(data, "--reverse", "--from=" + source, "--to=" + target)
                got, _ = vedomix.reverse_bytes(data, from_encoding=source, to_encoding=target)
                self.assertEqual(got, expected)

    def test_caps_and_encodings(self):
        cases = [
            ("Default Assignment", True, "utf-8", "utf-8", "ЩУКА и Щука".encode()),
            ("Default Assignment", False, "cp1251", "utf-8", "Жёлтый\r\n".encode("cp1251")),
            ("bgn-pcgn", False, "cp866", "cp1251", "Ёжик в тумане".encode("cp866")),
            ("wikipedia", False, "utf-8", "cp1251", "Пётр € ☃ \xff".encode() + b"\xfe"),
        ]
        for rule, caps, source, target, data in cases:
            with self.subTest(rule=rule, source=source, target=target):
                options = ["-t", rule, "--from=" + source, "--to=" + target]
                expected, warnings = run_filter(data, *options, *(["--caps"] if caps else []))
                got, counts = vedomix.translate_bytes(
                    data, system=rule, caps=caps, from_encoding=source, to_encoding=target
                )
                self.assertEqual(got, expected)
                self.assertEqual(counts["substituted"] > 0, "lacks were written" in warnings)
                self.assertEqual(counts["malformed"] > 0, "invalid UTF-8" in warnings)

    def test_reverse_as_the_filter(self):
        for rule in vedomix.systems():
            if rule["reverse"] == "none":
                with self.assertRaises(ValueError):
                    vedomix.reverse("x", rule["name"])
                continue
            with self.subTest(rule=rule["name"]):
                latin = vedomix.translate(TEXT, system=rule["name"])
                expected, _ = run_filter(latin.encode(), "-t", rule["name"], "--reverse",
                                         "--encoding=utf-8")
                self.assertEqual(vedomix.reverse(latin, rule["name"]), expected.decode())
                if rule["reverse"] == "exact":
                    self.assertEqual(vedomix.reverse(latin, rule["name"]), TEXT)


class Calls(unittest.TestCase):
    def test_slug(self):
        self.assertEqual(vedomix.slug("Щука и ёж!"), "shchuka-i-ezh")
        self.assertEqual(vedomix.slug("  «Война и мир», том 1 "), "voina-i-mir-tom-1")
        self.assertEqual(vedomix.slug("Объём щуки", system="gost-779-alt"), "obyom-shhuki")
        self.assertEqual(vedomix.slug(""), "")

    def test_errors(self):
        with self.assertRaisesRegex(ValueError, "no table, system"):
            vedomix.translate("x", system="no such rule")
        with self.assertRaisesRegex(ValueError, "unknown encoding"):
            vedomix.translate_bytes(b"x", from_encoding="koi8-r")
        with self.assertRaisesRegex(ValueError, "only be read"):
            vedomix.translate_bytes(b"x", to_encoding="cp866")
        with self.assertRaises(TypeError):
            vedomix.translate(b"bytes are not text")

    def test_text_that_is_not_utf8_safe(self):
        # A lone surrogate, which UTF-8 cannot hold, passes as it is, in a
        # string of two bytes a character or of four.
        for system in ("Default Assignment", "icao-doc-9303"):
            for before, after in (("б", "ж"), ("😀б", "ж"), ("б", "\udc00ж")):
                with self.subTest(system=system, before=before, after=after):
                    self.assertEqual(vedomix.translate(before + "\ud800" + after, system=system),
                                     vedomix.translate(before, system=system) + "\ud800"
                                     + vedomix.translate(after, system=system))
        self.assertEqual(vedomix.translate("a\0б"), "a\0b")

    def test_every_kind_of_python_string(self):
        # ASCII, Latin-1, two bytes a character, and four (a character past
        # U+FFFF): the same translation whichever way the text is held, and
        # a result held as Python would hold it (an ASCII result is marked
        # so, a string is held in the narrowest kind: equality tells).
        for text in ("", "plain ascii", "plain ascii é", "Щука", "Щука é", "Щука é 😀", "😀",
                     "Ёж — «ёж»"):
            for system in ("Default Assignment", "icao-doc-9303", "Pycckue bykBbI"):
                with self.subTest(text=text, system=system):
                    expected, _ = run_filter(text.encode(), "-t", system, "--encoding=utf-8")
                    got = vedomix.translate(text, system=system)
                    self.assertEqual(got, expected.decode())
                    self.assertEqual(got.isascii(), expected.isascii())
                    back, _ = run_filter(expected, "-t", "gost-779", "--reverse",
                                         "--encoding=utf-8")
                    self.assertEqual(vedomix.reverse(got, "gost-779"), back.decode())

    def test_large_strings_of_every_kind_in_slices(self):
        # Over 2 MB a str is translated in slices side by side; cut where it
        # may be (inside a word, a capital's neighbours, a character past
        # U+FFFF), every kind of string gives what one pass of the filter does.
        latin1 = "Plain ascii, café and «guillemets»; NAÏVE façade.\n"
        kinds = {
            "ascii": ("Plain ASCII words, Shchuka and ZHUK.\n" * 90000, ("icao-doc-9303",)),
            "latin-1": (latin1 * 60000, ("Default Assignment",)),
            "ucs-2": (TEXT.replace("😀", "☃") * 30000,
                      ("icao-doc-9303", "Default Assignment", "bgn-pcgn")),
            "ucs-4": (TEXT * 30000, ("icao-doc-9303", "wikipedia")),
        }
        for kind, (big, systems) in kinds.items():
            self.assertGreater(len(big.encode()), 3 << 20)
            for system in systems:
                for trim in (0, 9, 17, 1234):
                    text = big[: len(big) - trim]
                    with self.subTest(kind=kind, system=system, trim=trim):
                        expected, _ = run_filter(text.encode(), "-t", system, "--encoding=utf-8")
                        self.assertEqual(vedomix.translate(text, system=system),
                                         expected.decode())
        caps = TEXT * 30000
        expected, _ = run_filter(caps.encode(), "-t", "Default Assignment", "--caps",
                                 "--encoding=utf-8")
        self.assertEqual(vedomix.translate(caps, caps=True), expected.decode())
        # The way back of a large text, decoded into the str in slices.
        latin = vedomix.translate(TEXT, system="gost-779") * 40000
        expected, _ = run_filter(latin.encode(), "-t", "gost-779", "--reverse", "--encoding=utf-8")
        self.assertEqual(vedomix.reverse(latin, "gost-779"), expected.decode())

    def test_version(self):
        out, _ = run_filter(b"", "--version")
        first_line = out.decode().splitlines()[0]
        self.assertTrue(first_line.endswith(" " + vedomix.__version__), first_line)

    def test_threads_share_the_rules(self):
        # Short texts are translated holding the GIL, longer ones without.
        texts = [TEXT * (i % 7 + 1) * (1 if i % 2 else 40) for i in range(64)]
        expected = [vedomix.translate(t, system="icao-doc-9303") for t in texts]
        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            got = list(pool.map(lambda t: vedomix.translate(t, system="icao-doc-9303"), texts))
        self.assertEqual(got, expected)


if __name__ == "__main__":
    unittest.main()
