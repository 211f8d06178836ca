// Replace all in the real window on a big document, against finding (and
// counting) the same matches: one letter everywhere, as a user replaces
// "е" by "e" in a whole book, and a word on one line in eleven. Prints "name: value" lines with the
// times. The document is 100 MB of UTF-8 made here from a few sentences of Russian prose in lines
// of 40 to 80 characters. Usage: replace_all [SIZE_MB]
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>

#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ui/findbar.h"
#include "ui/mainpage.h"

namespace {

template <class Work>
double Seconds(Work work) {
    QCoreApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    work();
    QCoreApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lines of 40 to 80 characters, in an order that does not repeat soon.
QByteArray MakeDocument(qsizetype size) {
    const char* const sentences[] = {
        "Утром над рекой стоял туман, и лодки у причала казались серыми.",
        "Старый мельник считал мешки с зерном и ворчал на ленивого сына.",
        "В библиотеке пахло пылью, клеем и немного яблоками из буфета.",
        "Почтальон принёс письмо без обратного адреса, с маркой из Киева.",
        "Ёжик свернулся клубком под кустом смородины и затих до вечера.",
        "Поезд опаздывал на сорок минут, а вокзальный буфет уже закрылся.",
        "Щука метнулась из-под коряги, и поплавок ушёл под воду целиком.",
        "Учительница объяснила задачу ещё раз, медленно и очень терпеливо.",
        "Съешь же ещё этих мягких французских булок, да выпей чаю.",
        "На площади играл духовой оркестр, и дети бегали вокруг фонтана.",
        "Жаркий июль выжег траву на склонах, только в оврагах было зелено.",
    };
    QByteArray text;
    text.reserve(size + 128);
    unsigned state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += sentences[(state >> 16) % std::size(sentences)];
        text += '\n';
    }
    text.truncate(text.lastIndexOf('\n', size) + 1);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: replace_all [SIZE_MB]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString file = dir.filePath(QStringLiteral("book.txt"));
    {
        QFile out(file);
        const QByteArray text = MakeDocument(megabytes << 20);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
            std::fprintf(stderr, "replace_all: cannot write %s\n", qPrintable(file));
            return 2;
        }
    }
    vedomix::TfmMainPage page;
    page.show();
    const double load = Seconds([&] { page.LoadFromFile(file); });
    const double characters =
        static_cast<double>(page.reOutput->document()->characterCount()) / 1e6;
    vedomix::TFindBar* bar = page.pnFind;
    bar->Open(true);
    bar->edFind->setText(QStringLiteral("е"));
    bar->edReplace->setText(QStringLiteral("e"));
    // The find: the first match and the count of all of them, as the bar
    // shows them after a change of the document.
    bool found = false;
    const double find = Seconds([&] {
        page.reOutput->moveCursor(QTextCursor::Start);
        found = bar->FindNext();
    });
    std::size_t replaced = 0;
    const double replace = Seconds([&] { replaced = bar->ReplaceAll(); });
    const double undo = Seconds([&] { page.miUndoClick(); });
    if (!found || replaced == 0) {
        std::fprintf(stderr, "replace_all: nothing found\n");
        return 1;
    }
    std::printf("replace_all_100MB_vs_find: %.2f\n", replace / find);
    std::printf("replace_all_100MB_vs_find_ms: %.1f vs %.1f\n", replace * 1000, find * 1000);
    // The editor's own floor: putting that much text into it at all.
    std::printf("replace_all_100MB_vs_load: %.2f\n", replace / load);
    std::printf("replace_all_100MB_vs_load_ms: %.1f vs %.1f\n", replace * 1000, load * 1000);
    std::printf("replace_all_100MB_undo_ms: %.1f\n", undo * 1000);
    std::printf("replace_all_100MB_matches: %zu in %.1f M characters\n", replaced, characters);
    // A word on one line in eleven, as a user replaces a name in a book:
    // edited where each match stands.
    bar->edFind->setText(QStringLiteral("Киева"));
    bar->edReplace->setText(QStringLiteral("Kyiv"));
    const double findFew = Seconds([&] {
        page.reOutput->moveCursor(QTextCursor::Start);
        found = bar->FindNext();
    });
    std::size_t few = 0;
    const double replaceFew = Seconds([&] { few = bar->ReplaceAll(); });
    if (!found || few == 0) {
        std::fprintf(stderr, "replace_all: nothing found\n");
        return 1;
    }
    std::printf("replace_all_few_100MB_vs_find: %.2f\n", replaceFew / findFew);
    std::printf("replace_all_few_100MB_vs_find_ms: %.1f vs %.1f (%zu matches)\n", replaceFew * 1000,
                findFew * 1000, few);
    return 0;
}
