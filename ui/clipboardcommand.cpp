#include "ui/clipboardcommand.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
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

// A request is one line each way: the command's name, then the exit status
// and the reason with its details (AnswerLine).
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

// The answer's reasons on the socket; a line of an older program starts
// with none of them.
constexpr const char* kNoTextReason = "no-text";
constexpr const char* kNoXSelectionReason = "no-x-selection";
constexpr const char* kToolsMissingReason = "wl-clipboard-missing";
constexpr const char* kNotStartedReason = "tool-not-started";
constexpr const char* kNoAnswerReason = "tool-no-answer";
constexpr const char* kToolFailedReason = "tool-failed";
constexpr const char* kErrorReason = "error";
constexpr const char* kUnknownRequestReason = "unknown-request";

void PrintMessage(const QString& message) {
    if (!message.isEmpty()) {
        std::fprintf(stderr, "vedomix: %s\n", message.toLocal8Bit().constData());
    }
}

ClipboardOutcome Failed(ClipboardFailure failure) {
    return {ClipboardReason::ClipboardFailed, std::move(failure), {}};
}

ClipboardOutcome Guarded(ClipboardRoute route, ClipboardSource source,
                         const TextTranslation& translate) {
    try {
        return TranslateClipboardText(route, source, translate);
    } catch (const std::exception& e) {
        return {ClipboardReason::Error, {}, QString::fromUtf8(e.what())};
    }
}

// The next word of the line from `from`, which moves past it and the space.
std::string NextWord(const std::string& line, std::size_t& from) {
    const std::size_t space = std::min(line.find(' ', from), line.size());
    std::string word = line.substr(from, space - from);
    from = std::min(space + 1, line.size());
    return word;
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
            PrintMessage(QStringLiteral("socket %1 belongs to another user; not using it")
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
    return answer ? ReadAnswerLine(*answer) : ClipboardOutcome{ClipboardReason::NoAnswer, {}, {}};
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
        return {ClipboardReason::NoXSelection, {}, {}};
    }
    const ClipboardRead read = ReadClipboardText(route, source);
    if (read.failure) {
        return Failed(*read.failure);
    }
    if (!read.text) {
        return {ClipboardReason::NoText, {}, {}};
    }
    if (std::optional<ClipboardFailure> failure =
            WriteClipboardText(route, translate(*read.text))) {
        return Failed(std::move(*failure));
    }
    return {};
}

int ExitStatus(const ClipboardOutcome& outcome) {
    switch (outcome.reason) {
        case ClipboardReason::Done:
            return 0;
        case ClipboardReason::NoText:
            return 1;
        default:
            return 2;
    }
}

QString CommandLineText(const ClipboardOutcome& outcome, ClipboardSource source) {
    const ClipboardFailure& failure = outcome.failure;
    switch (outcome.reason) {
        case ClipboardReason::Done:
            return {};
        case ClipboardReason::NoText:
            return source == ClipboardSource::Clipboard
                       ? QStringLiteral("the clipboard holds no text")
                       : QStringLiteral("no text is selected");
        case ClipboardReason::NoXSelection:
            return QStringLiteral("this desktop has no X selection");
        case ClipboardReason::ClipboardFailed:
            break;
        case ClipboardReason::Error:
            return outcome.detail.isEmpty() ? QStringLiteral("unknown error") : outcome.detail;
        case ClipboardReason::UnknownRequest:
            return QStringLiteral(
                "the running program does not know this request; it may be an older version");
        case ClipboardReason::NoAnswer:
            return QStringLiteral("the running program did not answer");
        case ClipboardReason::Reported:
            return outcome.detail.isEmpty()
                       ? QStringLiteral("the running program failed")
                       : QStringLiteral("the running program reports: %1").arg(outcome.detail);
    }
    switch (failure.kind) {
        case ClipboardFailure::Kind::ToolsMissing:
            return QStringLiteral(
                "in a Wayland session the clipboard is reached through wl-paste and wl-copy, "
                "which are missing: install the package wl-clipboard");
        case ClipboardFailure::Kind::NotStarted:
            return QStringLiteral("cannot run %1").arg(failure.tool);
        case ClipboardFailure::Kind::NoAnswer:
            return QStringLiteral("%1 did not answer").arg(failure.tool);
        case ClipboardFailure::Kind::Failed:
            break;
    }
    // The tool's own words, in whatever language it speaks.
    return failure.tool + QStringLiteral(": ") +
           (failure.message.isEmpty() ? QStringLiteral("exit status %1").arg(failure.exitCode)
                                      : failure.message);
}

std::string AnswerLine(const ClipboardOutcome& outcome) {
    std::string line = std::to_string(ExitStatus(outcome));
    auto add = [&line](const QString& word) {
        if (!word.isEmpty()) {
            line += ' ' + word.simplified().toStdString();
        }
    };
    const ClipboardFailure& failure = outcome.failure;
    switch (outcome.reason) {
        case ClipboardReason::Done:
            break;
        case ClipboardReason::NoText:
            add(QLatin1String(kNoTextReason));
            break;
        case ClipboardReason::NoXSelection:
            add(QLatin1String(kNoXSelectionReason));
            break;
        case ClipboardReason::ClipboardFailed:
            switch (failure.kind) {
                case ClipboardFailure::Kind::ToolsMissing:
                    add(QLatin1String(kToolsMissingReason));
                    break;
                case ClipboardFailure::Kind::NotStarted:
                    add(QLatin1String(kNotStartedReason));
                    add(failure.tool);
                    break;
                case ClipboardFailure::Kind::NoAnswer:
                    add(QLatin1String(kNoAnswerReason));
                    add(failure.tool);
                    break;
                case ClipboardFailure::Kind::Failed:
                    add(QLatin1String(kToolFailedReason));
                    add(failure.tool);
                    add(QString::number(failure.exitCode));
                    add(failure.message);
                    break;
            }
            break;
        case ClipboardReason::UnknownRequest:
            add(QLatin1String(kUnknownRequestReason));
            break;
        case ClipboardReason::Error:
        case ClipboardReason::NoAnswer:
        case ClipboardReason::Reported:
            add(QLatin1String(kErrorReason));
            add(outcome.detail);
            break;
    }
    return line;
}

ClipboardOutcome ReadAnswerLine(const std::string& line) {
    if (line.empty() || line[0] < '0' || line[0] > '2' || (line.size() > 1 && line[1] != ' ')) {
        return {ClipboardReason::NoAnswer, {}, {}};
    }
    std::size_t at = std::min<std::size_t>(2, line.size());
    const std::string reason = NextWord(line, at);
    auto rest = [&line, &at] { return QString::fromUtf8(line.substr(at)).trimmed(); };
    using Kind = ClipboardFailure::Kind;
    if (line[0] == '0') {
        return {};
    }
    if (reason == kNoTextReason) {
        return {ClipboardReason::NoText, {}, {}};
    }
    if (reason == kNoXSelectionReason) {
        return {ClipboardReason::NoXSelection, {}, {}};
    }
    if (reason == kToolsMissingReason) {
        return Failed({Kind::ToolsMissing, {}, {}, 0});
    }
    if (reason == kNotStartedReason || reason == kNoAnswerReason) {
        const QString tool = QString::fromStdString(NextWord(line, at));
        return Failed(
            {reason == kNotStartedReason ? Kind::NotStarted : Kind::NoAnswer, tool, {}, 0});
    }
    if (reason == kToolFailedReason) {
        const QString tool = QString::fromStdString(NextWord(line, at));
        const int code = QString::fromStdString(NextWord(line, at)).toInt();
        return Failed({Kind::Failed, tool, rest(), code});
    }
    if (reason == kErrorReason) {
        return {ClipboardReason::Error, {}, rest()};
    }
    if (reason == kUnknownRequestReason) {
        return {ClipboardReason::UnknownRequest, {}, {}};
    }
    // An older program's line: its status and its own message.
    if (line[0] == '1') {
        return {ClipboardReason::NoText, {}, {}};
    }
    return {ClipboardReason::Reported, {}, QString::fromUtf8(line.substr(1)).trimmed()};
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
        PrintMessage(QStringLiteral("--translate-clipboard and --translate-selection will not "
                                    "reach this window: %1")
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
    ClipboardOutcome outcome{ClipboardReason::UnknownRequest, {}, {}};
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
    // A few bytes into an empty socket buffer: this does not wait.
    platform::WriteLine(fd, AnswerLine(outcome), kAnswerWriteMs);
}

int RunClipboardCommand(ClipboardSource source, bool reverse, int& argc, char** argv) {
    const ClipboardRoute route = CurrentClipboardRoute();
    // Prints the outcome's message and gives its exit status.
    auto report = [source](const ClipboardOutcome& outcome) {
        PrintMessage(CommandLineText(outcome, source));
        return ExitStatus(outcome);
    };
    if (route == ClipboardRoute::WaylandToolsMissing) {
        return report(Failed({}));
    }
    if (const std::optional<ClipboardOutcome> answer = AskRunningProgram(source, reverse)) {
        return report(*answer);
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
        return report(Guarded(route, source, translate));
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        PrintMessage(QStringLiteral("no display: DISPLAY is not set"));
        return 2;
    }
    // A command that stays only for its clipboard must not join the X session
    // management, which would start it again at the next login.
    qunsetenv("SESSION_MANAGER");
    QGuiApplication app(argc, argv);
    LoadStartSettings(method, table, name, &rule);
    const int status = report(Guarded(route, source, translate));
    if (status == 0) {
        KeepClipboard(app);
    }
    return status;
}

}  // namespace vedomix
