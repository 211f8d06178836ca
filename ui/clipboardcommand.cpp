#include "ui/clipboardcommand.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/assignment_table.h"
#include "platform/instancesocket.h"
#include "platform/systemclipboard.h"
#include "ui/clipboard.h"
#include "ui/command.h"
#include "ui/informal_reading.h"
#include "ui/mainpage.h"

namespace vedomix {
namespace {

// A request is one line each way: the command's name, then the status digit
// and the message for standard error.
constexpr const char* kClipboardRequest = "translate-clipboard";
constexpr const char* kSelectionRequest = "translate-selection";
constexpr const char* kReverseSuffix = " --reverse";
constexpr int kRequestTimeoutMs = 2000;
// The running program gives a client this long for its whole request, read
// as it arrives without holding up the window; and answers so many at once.
constexpr int kRequestDeadlineMs = 500;
constexpr int kMaxPendingRequests = 8;
constexpr int kAnswerWriteMs = 200;
// The running program may wait for a slow clipboard owner (Qt gives one 5 s).
constexpr int kAnswerTimeoutMs = 20000;

QString NoTextMessage(ClipboardSource source) {
    return source == ClipboardSource::Clipboard ? QStringLiteral("В буфере обмена нет текста.")
                                                : QStringLiteral("Нет выделенного текста.");
}

void PrintMessage(const QString& message) {
    if (!message.isEmpty()) {
        std::fprintf(stderr, "vedomix: %s\n", message.toLocal8Bit().constData());
    }
}

ClipboardOutcome Guarded(ClipboardRoute route, ClipboardSource source,
                         const TextTranslation& translate) {
    try {
        return TranslateClipboardText(route, source, translate);
    } catch (const std::exception& e) {
        return {2, ExceptionDisplayText(QString::fromUtf8(e.what()))};
    }
}

// The answer of a running program, or nothing when none runs for this user
// and display.
std::optional<ClipboardOutcome> AskRunningProgram(ClipboardSource source, bool reverse) {
    const std::optional<std::string> path = platform::InstanceSocketPath();
    if (!path) {
        return std::nullopt;
    }
    int fd = -1;
    switch (platform::ConnectInstance(*path, &fd)) {
        case platform::ConnectResult::NoProgram:
            return std::nullopt;
        case platform::ConnectResult::OtherUser:
            PrintMessage(QStringLiteral("сокет %1 принадлежит другому пользователю; он не "
                                        "используется.")
                             .arg(QString::fromStdString(*path)));
            return std::nullopt;
        case platform::ConnectResult::Connected:
            break;
    }
    const std::string request =
        std::string(source == ClipboardSource::Clipboard ? kClipboardRequest : kSelectionRequest) +
        (reverse ? kReverseSuffix : "");
    std::optional<std::string> answer;
    if (platform::WriteLine(fd, request, kRequestTimeoutMs)) {
        answer = platform::ReadLine(fd, kAnswerTimeoutMs);
    }
    platform::CloseSocket(fd);
    if (!answer || answer->empty() || (*answer)[0] < '0' || (*answer)[0] > '2') {
        return ClipboardOutcome{2, QStringLiteral("запущенная программа не ответила.")};
    }
    return ClipboardOutcome{(*answer)[0] - '0', QString::fromUtf8(answer->substr(1)).trimmed()};
}

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

// The X11 clipboard's content lives in the program that set it: stay, out of
// sight, until another program owns the clipboard. With a clipboard manager
// running there is no need: Qt hands the content over as the application
// object ends.
void KeepClipboard(QGuiApplication& app) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard() || platform::X11ClipboardManagerRuns()) {
        return;
    }
    // Ended by a signal (the session closing), the program still ends the
    // ordinary way, so a manager that started meanwhile gets the content.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    auto check = [&app, clipboard] {
        if (stopRequested != 0 || !clipboard->ownsClipboard() ||
            platform::X11ClipboardManagerRuns()) {
            app.quit();
        }
    };
    QObject::connect(clipboard, &QClipboard::changed, &app, check);
    // The change signal comes through XFixes; the timer also covers servers
    // without it, and the signal flag.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, check);
    timer.start(500);
    QGuiApplication::exec();
}

}  // namespace

ClipboardOutcome TranslateClipboardText(ClipboardRoute route, ClipboardSource source,
                                        const TextTranslation& translate) {
    if (route == ClipboardRoute::Qt && source == ClipboardSource::Selection &&
        !QGuiApplication::clipboard()->supportsSelection()) {
        return {2, QStringLiteral("На этом рабочем столе нет выделения X.")};
    }
    const ClipboardRead read = ReadClipboardText(route, source);
    if (!read.error.isEmpty()) {
        return {2, read.error};
    }
    if (!read.text) {
        return {1, NoTextMessage(source)};
    }
    const QString error = WriteClipboardText(route, translate(*read.text));
    if (!error.isEmpty()) {
        return {2, error};
    }
    return {};
}

ClipboardCommandServer::ClipboardCommandServer(TextTranslation translate, TextTranslation reverse,
                                               QObject* parent)
    : QObject(parent),
      translate_(std::move(translate)),
      reverse_(std::move(reverse)),
      listener_(std::make_unique<platform::InstanceListener>()) {
    const std::optional<std::string> path = platform::InstanceSocketPath();
    if (!path) {
        return;
    }
    std::string why;
    if (!listener_->Listen(*path, &why)) {
        // The window works without it; the command then does the work itself.
        PrintMessage(QStringLiteral("команды --translate-clipboard и --translate-selection не "
                                    "дойдут до этого окна: %1")
                         .arg(QString::fromStdString(why)));
        return;
    }
    notifier_ = new QSocketNotifier(listener_->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Serve(); });
}

ClipboardCommandServer::~ClipboardCommandServer() = default;

bool ClipboardCommandServer::listening() const { return notifier_ != nullptr; }

// One connection to the running program, read as its bytes come; it goes,
// closing the connection, once answered or when its time is up.
class PendingRequest : public QObject {
public:
    PendingRequest(int fd, std::function<void(int, const std::string&)> serve, QObject* parent)
        : QObject(parent), fd_(fd), serve_(std::move(serve)) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
        QTimer::singleShot(kRequestDeadlineMs, this, [this] { deleteLater(); });
    }
    ~PendingRequest() override { platform::CloseSocket(fd_); }

private:
    void Read() {
        switch (platform::ReadAvailable(fd_, &line_)) {
            case platform::LineRead::Waiting:
                return;
            case platform::LineRead::Done:
                notifier_->setEnabled(false);
                serve_(fd_, line_);
                break;
            case platform::LineRead::Failed:
                notifier_->setEnabled(false);
                break;
        }
        deleteLater();
    }

    int fd_;
    std::function<void(int, const std::string&)> serve_;
    QSocketNotifier* notifier_ = nullptr;
    std::string line_;
};

void ClipboardCommandServer::Serve() {
    for (int fd = listener_->AcceptSameUser(); fd >= 0; fd = listener_->AcceptSameUser()) {
        if (pending_ >= kMaxPendingRequests) {
            platform::CloseSocket(fd);  // the command says the program did not answer
            continue;
        }
        ++pending_;
        auto* request = new PendingRequest(
            fd, [this](int client, const std::string& line) { Answer(client, line); }, this);
        connect(request, &QObject::destroyed, this, [this] { --pending_; });
    }
}

void ClipboardCommandServer::Answer(int fd, const std::string& request) {
    ClipboardOutcome outcome{2, QStringLiteral("неизвестный запрос.")};
    std::string_view name = request;
    const bool reverse = name.ends_with(kReverseSuffix) && reverse_;
    if (reverse) {
        name.remove_suffix(std::string_view(kReverseSuffix).size());
    }
    if (name == kClipboardRequest || name == kSelectionRequest) {
        const ClipboardSource source =
            name == kClipboardRequest ? ClipboardSource::Clipboard : ClipboardSource::Selection;
        outcome = Guarded(WindowClipboardRoute(), source, reverse ? reverse_ : translate_);
    }
    QString line = QString::number(outcome.status);
    if (!outcome.message.isEmpty()) {
        line += QLatin1Char(' ') + outcome.message.simplified();
    }
    // A few bytes into an empty socket buffer: this does not wait.
    platform::WriteLine(fd, line.toUtf8().toStdString(), kAnswerWriteMs);
}

int RunClipboardCommand(ClipboardSource source, bool reverse, int& argc, char** argv) {
    const ClipboardRoute route = CurrentClipboardRoute();
    if (route == ClipboardRoute::WaylandToolsMissing) {
        PrintMessage(MissingWaylandToolsMessage());
        return 2;
    }
    if (const std::optional<ClipboardOutcome> answer = AskRunningProgram(source, reverse)) {
        PrintMessage(answer->message);
        return answer->status;
    }

    // Nobody to ask: the work is done here, with the table the settings name.
    std::uint8_t method = 0;
    TranslitRule rule;
    AssignmentTable& table = rule.table;
    std::string name;
    const TextTranslation translate = [&rule, reverse](const QString& text) {
        return reverse ? ReverseWithRule(rule, text) : TranslateWithRule(rule, text);
    };
    if (route == ClipboardRoute::WaylandTools) {
        // wl-copy keeps the text on offer; no display connection of our own.
        QCoreApplication app(argc, argv);
        LoadStartSettings(method, table, name, &rule);
        const ClipboardOutcome outcome = Guarded(route, source, translate);
        PrintMessage(outcome.message);
        return outcome.status;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        PrintMessage(QStringLiteral("нет дисплея: переменная DISPLAY не задана."));
        return 2;
    }
    // A command that stays only for its clipboard must not join the X session
    // management, which would start it again at the next login.
    qunsetenv("SESSION_MANAGER");
    QGuiApplication app(argc, argv);
    LoadStartSettings(method, table, name, &rule);
    const ClipboardOutcome outcome = Guarded(route, source, translate);
    PrintMessage(outcome.message);
    if (outcome.status == 0) {
        KeepClipboard(app);
    }
    return outcome.status;
}

}  // namespace vedomix
