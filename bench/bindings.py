"""The Python module against Debian's python3-transliterate on the same text.
Prints "name: value" figures. Usage: python3 bench/bindings.py TEXT_FILE [REPEAT]"""
import sys
import time

import vedomix
from transliterate import translit


def fresh(text):
    # A new string object each run: Python keeps a string's UTF-8 once made,
    # and a caller's text is new to it.
    return (text + " ")[:-1]


def best(repeat, text, call):
    times = []
    for _ in range(repeat):
        copy = fresh(text)
        start = time.perf_counter()
        call(copy)
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    path = sys.argv[1]
    repeat = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with open(path, encoding="utf-8") as f:
        text = f.read()
    mb = len(text.encode()) // (1024 * 1024)
    calls = {
        "transliterate": lambda t: translit(t, "ru", reversed=True),
        "table": lambda t: vedomix.translate(t, system="Default Assignment"),
        "icao": lambda t: vedomix.translate(t, system="icao-doc-9303"),
    }
    # Round by round, both sides in each, so that a busy moment of a shared
    # machine weighs on both alike; the best run of each counts.
    # transliterate takes most of a second a run: it is timed every other round.
    times = {name: [] for name in calls}
    for round_ in range(repeat):
        for name, call in calls.items():
            if name != "transliterate" or round_ % 2 == 0:
                times[name].append(best(1, text, call))
    theirs = min(times["transliterate"])
    for label in ("table", "icao"):
        ours = min(times[label])
        print(f"python_{label}_vs_transliterate_{mb}MB: {theirs / ours:.1f}")
        print(f"python_{label}_vs_transliterate_{mb}MB_ms: {ours * 1000:.1f} vs {theirs * 1000:.1f}")
    lines = text.splitlines()[:100000]
    slug = best(repeat, text, lambda _: [vedomix.slug(line) for line in lines])
    print(f"python_slug_100k_lines_ms: {slug * 1000:.1f}")


if __name__ == "__main__":
    main()
