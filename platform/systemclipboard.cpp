#include "platform/systemclipboard.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdlib>

namespace vedomix::platform {
namespace {

constexpr int kToolTimeoutMs = 10000;

// Plain-text types in the order of preference.
const QStringList& TextTypes() {
    static const QStringList types{QStringLiteral("text/plain;charset=utf-8"),
                                   QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain"),
                                   QStringLiteral("STRING"), QStringLiteral("TEXT")};
    return types;
}

WaylandFailure ToolError(const QString& tool, QProcess& process) {
    using Kind = WaylandFailure::Kind;
    if (process.error() == QProcess::FailedToStart) {
        return {Kind::NotStarted, tool, {}, 0};
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {Kind::NoAnswer, tool, {}, 0};
    }
    return {Kind::Failed, tool, QString::fromLocal8Bit(process.readAllStandardError()).simplified(),
            process.exitCode()};
}

QStringList WaylandArguments(bool primary) {
    return primary ? QStringList{QStringLiteral("--primary")} : QStringList{};
}

}  // namespace

bool X11ClipboardManagerRuns() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return false;
    }
    static const char kName[] = "CLIPBOARD_MANAGER";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) {
        return false;
    }
    const xcb_atom_t name = atom->atom;
    std::free(atom);
    if (name == XCB_ATOM_NONE) {
        return false;  // nobody ever named it: no manager
    }
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, name), nullptr);
    const bool runs = owner != nullptr && owner->owner != XCB_NONE;
    std::free(owner);
    return runs;
}

std::optional<QString> PlainTextType(const QStringList& offered) {
    for (const QString& type : TextTypes()) {
        if (offered.contains(type)) {
            return type;
        }
    }
    // Plain text in another encoding, which Qt converts itself.
    for (const QString& type : offered) {
        if (type.startsWith(QLatin1String("text/plain;"), Qt::CaseInsensitive)) {
            return type;
        }
    }
    return std::nullopt;
}

bool WaylandToolsFound() {
    return !QStandardPaths::findExecutable(QStringLiteral("wl-paste")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("wl-copy")).isEmpty();
}

WaylandType WaylandTextType(bool primary) {
    QProcess list;
    list.start(QStringLiteral("wl-paste"),
               QStringList{QStringLiteral("--list-types")} + WaylandArguments(primary));
    if (!list.waitForFinished(kToolTimeoutMs) || list.exitStatus() != QProcess::NormalExit) {
        return {std::nullopt, ToolError(QStringLiteral("wl-paste"), list)};
    }
    // An empty clipboard is not a failure: wl-paste says "Nothing is copied"
    // and ends with status 1.
    const QStringList offered = QString::fromUtf8(list.readAllStandardOutput())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return {PlainTextType(offered), {}};
}

WaylandRead WaylandReadText(bool primary) {
    const WaylandType type = WaylandTextType(primary);
    if (!type.type) {
        return {std::nullopt, type.failure};
    }
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"),
                QStringList{QStringLiteral("--no-newline"), QStringLiteral("--type"), *type.type} +
                    WaylandArguments(primary));
    if (!paste.waitForFinished(kToolTimeoutMs) || paste.exitStatus() != QProcess::NormalExit ||
        paste.exitCode() != 0) {
        return {std::nullopt, ToolError(QStringLiteral("wl-paste"), paste)};
    }
    return {QString::fromUtf8(paste.readAllStandardOutput()), {}};
}

std::optional<WaylandFailure> WaylandWriteText(const QString& text) {
    QProcess copy;
    // wl-copy forks to offer the text; the child must not hold our pipes.
    copy.setStandardOutputFile(QProcess::nullDevice());
    copy.start(QStringLiteral("wl-copy"), QStringList{});
    if (!copy.waitForStarted(kToolTimeoutMs)) {
        return ToolError(QStringLiteral("wl-copy"), copy);
    }
    copy.write(text.toUtf8());
    copy.closeWriteChannel();
    if (!copy.waitForFinished(kToolTimeoutMs) || copy.exitStatus() != QProcess::NormalExit ||
        copy.exitCode() != 0) {
        return ToolError(QStringLiteral("wl-copy"), copy);
    }
    return std::nullopt;
}

}  // namespace vedomix::platform
