#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/copyright.h"
#include "platform/signals.h"
#include "ui/clipboardcommand.h"
#include "ui/command.h"
#include "ui/informal_reading.h"
#include "ui/mainpage.h"
#include "ui/style.h"
#include "ui/svgicon.h"

#ifndef VEDOMIX_VERSION
#define VEDOMIX_VERSION "unknown"
#endif
#ifndef VEDOMIX_HOMEPAGE
#define VEDOMIX_HOMEPAGE ""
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
    bool reverse = false;            // --reverse: the clipboard commands read Latin back
    bool platformGiven = false;      // -platform: Qt is told where to show the window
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
    {"--reverse", "with the two above: read Latin back into Russian"},
};

// Qt's own options, which QApplication takes out of argv: those that take
// a value (as the next argument) and those that stand alone.
// Qt accepts each with one dash or two.
constexpr std::string_view kQtOptionsWithValue[] = {
    "-platform",
    "-platformpluginpath",
    "-platformtheme",
    "-plugin",
    "-qwindowgeometry",
    "-qwindowtitle",
    "-qwindowicon",
    "-session",
    "-display",
    "-geometry",
    "-title",
    "-icon",
    "-name",
    "-style",
    "-stylesheet",
    "-qmljsdebugger",
};
// Those of them that also take "-style=Fusion".
constexpr std::string_view kQtOptionsWithAttachedValue[] = {"-style", "-stylesheet",
                                                            "-qmljsdebugger"};
constexpr std::string_view kQtOptionsAlone[] = {
    "-reverse", "-widgetcount", "-nograb", "-dograb", "-sync", "-testability",
};

enum class QtOption { None, Alone, WithValue, WithValueAttached };

// "--style=Fusion" -> "-style".
std::string_view QtOptionName(std::string_view arg) {
    if (arg.starts_with("--")) {
        arg.remove_prefix(1);
    }
    return arg.substr(0, arg.find('='));
}

QtOption ClassifyQtOption(std::string_view arg) {
    if (arg.starts_with("--")) {
        arg.remove_prefix(1);
    }
    const std::string_view name = QtOptionName(arg);
    if (name.size() == arg.size()) {
        for (const std::string_view option : kQtOptionsWithValue) {
            if (name == option) {
                return QtOption::WithValue;
            }
        }
    } else {
        for (const std::string_view option : kQtOptionsWithAttachedValue) {
            if (name == option) {
                return QtOption::WithValueAttached;
            }
        }
    }
    for (const std::string_view option : kQtOptionsAlone) {
        if (arg == option) {
            return QtOption::Alone;
        }
    }
    return QtOption::None;
}

// Reads the whole command line, Qt's options included, before anything
// needs a display: an error or --help needs none.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool filesOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (filesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            line.files.push_back(arg);
        } else if (arg == "--") {
            filesOnly = true;
        } else if (arg == "-h" || arg == "--help") {
            line.help = true;
            return line;  // answered at once, whatever follows
        } else if (arg == "-V" || arg == "--version") {
            line.version = true;
            return line;
        } else if (arg == "--translate-clipboard") {
            line.translateClipboard = true;
        } else if (arg == "--translate-selection") {
            line.translateSelection = true;
        } else if (arg == "--reverse") {
            // Ours with two dashes; Qt's right-to-left "-reverse" keeps one.
            line.reverse = true;
        } else if (const QtOption qt = ClassifyQtOption(arg); qt != QtOption::None) {
            line.platformGiven = line.platformGiven || QtOptionName(arg) == "-platform";
            if (qt == QtOption::WithValue) {
                if (i + 1 == args.size()) {
                    line.error = "option " + arg + " requires an argument";
                    return line;
                }
                ++i;
            }
        } else {
            line.error = "unknown option " + arg;
            return line;
        }
    }
    if ((line.translateClipboard || line.translateSelection) &&
        (line.translateClipboard == line.translateSelection || !line.files.empty())) {
        line.error = "--translate-clipboard and --translate-selection take no other arguments";
    }
    if (line.error.empty() && line.reverse && !line.translateClipboard &&
        !line.translateSelection) {
        line.error = "--reverse goes with --translate-clipboard or --translate-selection";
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
        "FILE is read as the Open command reads it with its first file type: as UTF-8\n"
        "when it is UTF-8, as code page 1251 otherwise.\n"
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
        "With --reverse they read Latin back into Russian: with the system of the\n"
        "settings when it has a way back (gost-779, ...), otherwise as informal Latin\n"
        "of any spelling, word by word, as the window's \"Обратный перевод\" (Ctrl+R)\n"
        "does; English words, brands and addresses stay as they are. For example,\n"
        "with \"Privet, kak dela? Chto delaesh'?\" in the clipboard,\n"
        "  %s --translate-clipboard --reverse\n"
        "leaves \"Привет, как дела? Что делаешь?\" there.\n"
        "\n"
        "The standard Qt options (-platform, -display, -style, ...) are taken too.\n"
        "Settings: $XDG_CONFIG_HOME/vedomix/vedomix.cfg (~/.config/vedomix/vedomix.cfg).\n"
        "The batch filter with the same tables is vedomix-translit(1).\n",
        kProgram);
    if (constexpr std::string_view home = VEDOMIX_HOMEPAGE; !home.empty()) {
        std::printf("Home page: <%s>\n", VEDOMIX_HOMEPAGE);
    }
}

void PrintVersion() {
    std::printf("%s (Vedomix Translator) %s\n%s", kProgram, VEDOMIX_VERSION,
                vedomix::kCopyrightLines);
}

}  // namespace

int main(int argc, char* argv[]) {
    // The whole command line is read before Qt starts: a wrong option,
    // --help and --version answer without a display. QApplication then takes
    // its own options out of argv; the files are those read here.
    const CommandLine line = ParseCommandLine(Arguments(argc, argv));
    if (!line.error.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                     line.error.c_str(), kProgram);
        return 2;
    }
    if (line.help) {
        PrintHelp();
        return 0;
    }
    if (line.version) {
        PrintVersion();
        return 0;
    }
    // The clipboard commands need no window and, in a Wayland session, no
    // display connection at all: they make the application object they need.
    if (line.translateClipboard || line.translateSelection) {
        QApplication::setApplicationName(vedomix::kAppTitle);
        if (line.reverse) {
            // Qt would take "--reverse" for its right-to-left option.
            argc = static_cast<int>(
                std::remove_if(argv + 1, argv + argc,
                               [](const char* arg) { return std::strcmp(arg, "--reverse") == 0; }) -
                argv);
            argv[argc] = nullptr;
        }
        return vedomix::RunClipboardCommand(line.translateClipboard
                                                ? vedomix::ClipboardSource::Clipboard
                                                : vedomix::ClipboardSource::Selection,
                                            line.reverse, argc, argv);
    }

    // Without a display Qt would abort with a core dump; say it plainly.
    if (!line.platformGiven && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(
            stderr,
            "%s: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)\n",
            kProgram);
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(vedomix::kAppTitle);
    // The desktop entry's name: how a Wayland desktop ties the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("vedomix"));
    vedomix::SetApplicationStyle();
    QApplication::setWindowIcon(vedomix::AppIcon());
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
    vedomix::ClipboardCommandServer clipboardCommands(
        [&window](const QString& text) {
            return vedomix::TranslateWithRule(window->CurrentRule(), text);
        },
        [&window](const QString& text) {
            return vedomix::ReverseWithRule(window->CurrentRule(), text);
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
