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

// What became of one request: status 0 done, 1 no text (the clipboard left
// alone), 2 failure; the message goes to standard error.
struct ClipboardOutcome {
    int status = 0;
    QString message;
};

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
