// Translate in the real window on a 10 MB document of real Russian prose,
// against loading that document into the editor. Prints one "name: value"
// line per figure, with the absolute times.
//
// VEDOMIX_BENCH_DIR names the folder of bench/corpus's texts.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ui/mainpage.h"

namespace {

// Returns the shortest of `runs` timings in seconds, so a run slowed by other load on the machine
// does not count. What `prepare` does, and the events it leaves queued, finish before the clock
// starts; events queued by `work` are processed inside the timing, since they are part of its
// cost.
double BestSeconds(int runs, const std::function<void()>& prepare,
                   const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        work();
        QCoreApplication::processEvents();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication is constructed, which chooses its platform plugin then;
    // with this one no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char* corpus = std::getenv("VEDOMIX_BENCH_DIR");
    if (corpus == nullptr) {
        std::fprintf(stderr, "bench_ui: set VEDOMIX_BENCH_DIR (see bench/corpus)\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(corpus) + QStringLiteral("/russian-1251.txt"));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_ui: cannot read %s\n", qPrintable(source.fileName()));
        return 2;
    }
    // The first 10 MB, cut after a whole line.
    QByteArray document = source.read(10 << 20);
    // For "ab\ncd" the last newline is at 2, so 3 bytes stay. With no newline at all the index is
    // -1 and the document becomes empty.
    document.truncate(document.lastIndexOf('\n') + 1);

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString path = dir.filePath(QStringLiteral("document.txt"));
    {
        // The block ends the file's life here, which flushes and closes it before the page loads
        // it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size()) {
            return 2;
        }
    }

    vedomix::TfmMainPage page;
    // A hidden widget gets no paint events; once shown, its repainting is part of the timed event
    // processing.
    page.show();
    const auto reset = [&] { page.reOutput->clear(); };
    const double load = BestSeconds(3, reset, [&] { page.LoadFromFile(path); });
    // Reloads before each translation, outside the timing, so that every run starts from the
    // original text and not from the previous run's result.
    const auto loaded = [&] { page.LoadFromFile(path); };
    page.UseTempFiles = 1;
    const double viaFiles = BestSeconds(3, loaded, [&] { page.sbTranslateClick(); });
    page.UseTempFiles = 0;
    const double inMemory = BestSeconds(3, loaded, [&] { page.sbTranslateClick(); });
    // A ratio to the load time: 0.6 s against a load of 0.5 s prints 1.20.
    std::printf("translate_tempfile_vs_load_10MB: %.2f\n", viaFiles / load);
    std::printf("translate_inmemory_vs_load_10MB: %.2f\n", inMemory / load);
    std::printf("load_10MB_ms: %.1f\n", load * 1000);
    std::printf("translate_tempfile_10MB_ms: %.1f\n", viaFiles * 1000);
    std::printf("translate_inmemory_10MB_ms: %.1f\n", inMemory * 1000);

    // A UTF-8 document that holds characters code page 1251 lacks, as real
    // ones do (an arrow at the end of about one line in twelve, a few per
    // kilobyte): the window takes its Unicode path here.
    QFile utf8Source(QString::fromLocal8Bit(corpus) + QStringLiteral("/russian-utf8.txt"));
    // Without this file the UTF-8 figures are left out and the exit code is still 0.
    if (utf8Source.open(QIODevice::ReadOnly)) {
        QByteArray text = utf8Source.read(10 << 20);
        text.truncate(text.lastIndexOf('\n') + 1);
        QByteArray mixed;
        // An arrow adds 4 bytes per 12 lines, so a 64th extra is enough while lines average about
        // 22 bytes or more; beyond that the array just grows.
        mixed.reserve(text.size() + text.size() / 64);
        int line = 0;
        for (const QByteArray& piece : text.split('\n')) {
            mixed += piece;
            if (++line % 12 == 0) {
                mixed += " \xE2\x86\x92";  // U+2192
            }
            mixed += '\n';
        }
        // The text ends in a newline, so split yields an empty last piece: "a\nb\n" comes out of
        // the loop as "a\nb\n\n", and this drops the surplus newline.
        mixed.chop(1);
        const QString utf8Path = dir.filePath(QStringLiteral("document-utf8.txt"));
        QFile file(utf8Path);
        if (file.open(QIODevice::WriteOnly) && file.write(mixed) == mixed.size()) {
            // `file` is still in scope during the runs below, so its buffer must be flushed by
            // hand before the page reads the path.
            file.close();
            const double load8 = BestSeconds(3, reset, [&] { page.LoadFromFile(utf8Path); });
            const auto loaded8 = [&] { page.LoadFromFile(utf8Path); };
            page.UseTempFiles = 1;
            const double viaFiles8 = BestSeconds(3, loaded8, [&] { page.sbTranslateClick(); });
            page.UseTempFiles = 0;
            const double inMemory8 = BestSeconds(3, loaded8, [&] { page.sbTranslateClick(); });
            std::printf("translate_tempfile_vs_load_10MB_utf8: %.2f\n", viaFiles8 / load8);
            std::printf("translate_inmemory_vs_load_10MB_utf8: %.2f\n", inMemory8 / load8);
            std::printf("load_10MB_utf8_ms: %.1f\n", load8 * 1000);
            std::printf("translate_tempfile_10MB_utf8_ms: %.1f\n", viaFiles8 * 1000);
            std::printf("translate_inmemory_10MB_utf8_ms: %.1f\n", inMemory8 * 1000);
        }
    }
    page.reOutput->clear();
    return 0;
}
