// "vedomix --translate-clipboard" and "vedomix --translate-selection": the
// clipboard translation as a command that a desktop shortcut can run, with or
// without the program running.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "ui/clipboard.h"

class QSocketNotifier;

namespace vedomix {

namespace platform {
class InstanceListener;
}

// What became of one request, as facts: the running program sends the reason
// over its socket and the command words it, so the command line speaks
// English whatever language the window speaks.
enum class ClipboardReason {
    Done,
    NoText,           // the clipboard (or the selection) left alone
    NoXSelection,     // the desktop has no primary selection
    ClipboardFailed,  // wl-clipboard missing or failing: see `failure`
    Error,            // an error with its own (English) text in `detail`
    UnknownRequest,   // the running program does not know the request
    NoAnswer,         // the running program did not answer
    Reported,         // an older running program's own words, in `detail`
};

struct ClipboardOutcome {
    ClipboardReason reason = ClipboardReason::Done;
    ClipboardFailure failure;
    QString detail;
};

// 0 done, 1 no text, 2 failure.
int ExitStatus(const ClipboardOutcome& outcome);

// The command line's words for an outcome of a request about the source, in
// English; empty when done.
QString CommandLineText(const ClipboardOutcome& outcome, ClipboardSource source);

// The running program's answer line, without its newline, and the command's
// reading of it. The line starts with the exit status, so that an older
// command still ends right; an answer of an older program (status and
// message) reads as well.
std::string AnswerLine(const ClipboardOutcome& outcome);
ClipboardOutcome ReadAnswerLine(const std::string& line);

using TextTranslation = std::function<QString(const QString&)>;

// Reads the source's text, translates it and puts the result on the
// clipboard, without any window. The Qt route needs a QGuiApplication.
ClipboardOutcome TranslateClipboardText(ClipboardRoute route, ClipboardSource source,
                                        const TextTranslation& translate);

// The running program's end of the command: answers requests on the private
// socket of this user and display with the translation it is given.
class ClipboardCommandServer : public QObject {
    Q_OBJECT

public:
    // `reverse` answers the requests of --reverse: the way back.
    explicit ClipboardCommandServer(TextTranslation translate, TextTranslation reverse = {},
                                    QObject* parent = nullptr);
    ~ClipboardCommandServer() override;

    bool listening() const;

private:
    void Serve();
    void Answer(int fd, const std::string& request);

    TextTranslation translate_;
    TextTranslation reverse_;
    std::unique_ptr<platform::InstanceListener> listener_;
    QSocketNotifier* notifier_ = nullptr;
    int pending_ = 0;
};

// The command-line mode: runs the request and returns the exit status; with
// `reverse`, the way back (Latin into Russian). Creates the application
// object it needs itself.
int RunClipboardCommand(ClipboardSource source, bool reverse, int& argc, char** argv);

}  // namespace vedomix
