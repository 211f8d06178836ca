#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

#include "ui/command.h"
#include "ui/mainpage.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(vedomix::kAppTitle);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vedomix.svg")));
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
    window->show();
    QApplication::exec();
    window.reset();  // FormDestroy: the icon goes, the settings are written
    return 0;
}
