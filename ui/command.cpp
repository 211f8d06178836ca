/*
 * Turns an exception that escapes a command into an error box over the active window: RunCommand
 * sorts the exceptions, ShowException displays the text that ExceptionDisplayText has finished.
 */
#include "ui/command.h"

#include <QApplication>

#include <exception>

#include "core/errors.h"
#include "platform/messagebox.h"

namespace vedomix {

QString ExceptionDisplayText(const QString& message) {
    // Compares character codes, not punctuation: "Unknown error" gains a stop, a text ending in
    // "." or "!" (U+0021) does not.
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + QLatin1Char('.');
    }
    return message;
}

void ShowException(const QString& message) {
    platform::MessageBox(QApplication::activeWindow(), ExceptionDisplayText(message), kAppTitle,
                         platform::MB_OK | platform::MB_ICONERROR);
}

void RunCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const SilentAbort&) {
        // Ends the command without a word.
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
}

}  // namespace vedomix
