// The application's handling of failed commands.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vedomix {

inline const QString kAppTitle = QStringLiteral("Vedomix Translator");

// The text as the exception display shows it: a full stop is appended when the
// last character's code is above that of the full stop.
QString ExceptionDisplayText(const QString& message);

// A message box captioned "Vedomix Translator" with an error icon and OK.
void ShowException(const QString& message);

// Runs one command: a SilentAbort ends it quietly, any other exception is
// shown by the exception display. Nothing ever crosses the event loop.
void RunCommand(const std::function<void()>& command);

}  // namespace vedomix
