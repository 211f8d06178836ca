#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/signals.h"
#include "ui/clipboardcommand.h"
#include "ui/command.h"
#include "ui/mainpage.h"
#include "ui/style.h"
#include "ui/svgicon.h"

#ifndef VEDOMIX_VERSION
#define VEDOMIX_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgram = "vedomix";

// What the command line asks for. A new option gets a field here, a line in
// kOptionHelp and a branch in ParseCommandLine.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool translateClipboard = false;
    bool translateSelection = false;
    std::vector<std::string> files;  // documents to open, in the file system's encoding
    std::string error;               // set when the command line cannot be used
};

struct OptionHelp {
    const char* names;
    const char* text;
};

constexpr OptionHelp kOptionHelp[] = {
    {"-h, --help", "show this help and exit"},
    {"-V, --version", "show the version and exit"},
    {"--translate-clipboard", "transliterate the clipboard's text in place"},
    {"--translate-selection", "transliterate the selected text into the clipboard"},
};

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool filesOnly = false;
    for (const std::string& arg : args) {
        if (filesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            line.files.push_back(arg);
        } else if (arg == "--") {
            filesOnly = true;
        } else if (arg == "-h" || arg == "--help") {
            line.help = true;
        } else if (arg == "-V" || arg == "--version") {
            line.version = true;
        } else if (arg == "--translate-clipboard") {
            line.translateClipboard = true;
        } else if (arg == "--translate-selection") {
            line.translateSelection = true;
        } else if (line.error.empty()) {
            line.error = "unknown option " + arg;
        }
    }
    if (line.error.empty() && (line.translateClipboard || line.translateSelection) &&
        (line.translateClipboard == line.translateSelection || !line.files.empty())) {
        line.error = "--translate-clipboard and --translate-selection take no other arguments";
    }
    if (line.error.empty() && line.files.size() > 1) {
        line.error = "one file at a time: the window holds one document";
    }
    return line;
}

std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return args;
}

void PrintHelp() {
    std::printf(
        "Usage: %s [OPTION]... [FILE]\n"
        "A text editor that transliterates Russian Cyrillic text into Latin letters.\n"
        "\n"
        "FILE is opened as the Open command does with the file type \"Текстовый файл\n"
        "Windows\": UTF-8 when it is UTF-8, code page 1251 otherwise.\n"
        "\n"
        "Options:\n",
        kProgram);
    for (const OptionHelp& option : kOptionHelp) {
        std::printf("  %-24s %s\n", option.names, option.text);
    }
    std::printf(
        "\n"
        "The two clipboard commands ask the program when it runs for this user on this\n"
        "display, and otherwise do the work with the table of the settings file, staying\n"
        "in the background without a window until another program takes the clipboard.\n"
        "They end with status 1 when there is no text to translate.\n"
        "\n"
        "The standard Qt options (-platform, -display, -style, ...) are taken too.\n"
        "Settings: $XDG_CONFIG_HOME/vedomix/vedomix.cfg (~/.config/vedomix/vedomix.cfg).\n"
        "The batch filter with the same tables is vedomix-translit(1).\n");
}

}  // namespace

int main(int argc, char* argv[]) {
    // --help and --version need no display: answer them before Qt starts.
    // Qt's own options are removed by QApplication and parsed again below.
    {
        const CommandLine early = ParseCommandLine(Arguments(argc, argv));
        if (early.help) {
            PrintHelp();
            return 0;
        }
        if (early.version) {
            std::printf("%s (Vedomix Translator) %s\n", kProgram, VEDOMIX_VERSION);
            return 0;
        }
        // The clipboard commands need no window and, in a Wayland session, no
        // display connection at all: they make the application object they need.
        if (early.translateClipboard || early.translateSelection) {
            if (!early.error.empty()) {
                std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                             early.error.c_str(), kProgram);
                return 2;
            }
            QApplication::setApplicationName(vedomix::kAppTitle);
            return vedomix::RunClipboardCommand(early.translateClipboard
                                                    ? vedomix::ClipboardSource::Clipboard
                                                    : vedomix::ClipboardSource::Selection,
                                                argc, argv);
        }
    }

    QApplication app(argc, argv);
    const CommandLine line = ParseCommandLine(Arguments(argc, argv));
    if (!line.error.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                     line.error.c_str(), kProgram);
        return 2;
    }

    QApplication::setApplicationName(vedomix::kAppTitle);
    // The desktop entry's name: how a Wayland desktop ties the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.vedomix"));
    vedomix::SetApplicationStyle();
    QApplication::setWindowIcon(vedomix::SvgIcon(QStringLiteral(":/icons/vedomix.svg")));
    // Hidden in the notification area the window is not "closed"; the program
    // ends only when the main window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    // The standard dialogs and buttons speak Russian like the rest.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator);
    }

    std::unique_ptr<vedomix::TfmMainPage> window;
    bool started = false;
    vedomix::RunCommand([&] {
        window = std::make_unique<vedomix::TfmMainPage>();
        started = true;
    });
    if (!started) {
        return 0;
    }
    // A clipboard command run while the window lives is answered here, with
    // the window's table, and leaves the editor alone.
    vedomix::ClipboardCommandServer clipboardCommands([&window](const QString& text) {
        return vedomix::TranslateWithRule(window->CurrentRule(), text);
    });
    // SIGTERM at logout, SIGHUP, SIGINT, SIGQUIT: end as Exit does, without
    // a question no one is there to answer.
    vedomix::platform::OnEndingSignal(window.get(),
                                      [page = window.get()] { page->EndUnattended(); });
    window->show();
    if (!line.files.empty()) {
        // Once the window is up, so that a file that cannot be read gives its
        // message over the window, as Open does.
        const QString path = QFile::decodeName(QByteArray::fromStdString(line.files.front()));
        QTimer::singleShot(0, window.get(), [page = window.get(), path] {
            vedomix::RunCommand([page, path] { page->OpenDocumentFile(path); });
        });
    }
    QApplication::exec();
    window.reset();  // FormDestroy: the icon goes, the settings are written
    return 0;
}
