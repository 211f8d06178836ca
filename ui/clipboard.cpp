#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/systemclipboard.h"

namespace vedomix {

ClipboardRoute ChooseClipboardRoute(bool waylandSession, bool waylandToolsFound) {
    if (!waylandSession) {
        return ClipboardRoute::Qt;
    }
    return waylandToolsFound ? ClipboardRoute::WaylandTools : ClipboardRoute::WaylandToolsMissing;
}

ClipboardRoute CurrentClipboardRoute() {
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return ChooseClipboardRoute(wayland, wayland && platform::WaylandToolsFound());
}

ClipboardRoute WindowClipboardRoute() {
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return ChooseClipboardRoute(wayland, wayland && platform::WaylandToolsFound());
}

QString WindowFailureText(const ClipboardFailure& failure) {
    switch (failure.kind) {
        case ClipboardFailure::Kind::ToolsMissing:
            return QStringLiteral(
                "В сеансе Wayland программа читает и пишет буфер обмена через wl-paste и "
                "wl-copy, а их нет: установите пакет wl-clipboard.");
        case ClipboardFailure::Kind::NotStarted:
            return failure.tool + QStringLiteral(": не удалось запустить");
        case ClipboardFailure::Kind::NoAnswer:
            return failure.tool + QStringLiteral(": нет ответа");
        case ClipboardFailure::Kind::Failed:
            break;
    }
    // The tool's own words, in whatever language it speaks.
    return failure.tool + QStringLiteral(": ") +
           (failure.message.isEmpty() ? QStringLiteral("код завершения %1").arg(failure.exitCode)
                                      : failure.message);
}

ClipboardRead ReadClipboardText(ClipboardRoute route, ClipboardSource source) {
    switch (route) {
        case ClipboardRoute::Qt: {
            QClipboard* clipboard = QGuiApplication::clipboard();
            const QClipboard::Mode mode = source == ClipboardSource::Clipboard
                                              ? QClipboard::Clipboard
                                              : QClipboard::Selection;
            const QMimeData* data = clipboard->mimeData(mode);
            if (data == nullptr || !platform::PlainTextType(data->formats())) {
                return {};
            }
            return {data->text(), {}};
        }
        case ClipboardRoute::WaylandTools: {
            platform::WaylandRead read =
                platform::WaylandReadText(source == ClipboardSource::Selection);
            return {std::move(read.text), std::move(read.failure)};
        }
        case ClipboardRoute::WaylandToolsMissing:
            break;
    }
    return {std::nullopt, ClipboardFailure{}};
}

std::optional<ClipboardFailure> WriteClipboardText(ClipboardRoute route, const QString& text) {
    switch (route) {
        case ClipboardRoute::Qt:
            QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
            return std::nullopt;
        case ClipboardRoute::WaylandTools:
            return platform::WaylandWriteText(text);
        case ClipboardRoute::WaylandToolsMissing:
            break;
    }
    return ClipboardFailure{};  // the tools are missing
}

bool MimeOffersText(const QMimeData* data) {
    return data != nullptr && platform::PlainTextType(data->formats()).has_value();
}

bool ClipboardOffersText() {
    const ClipboardRoute route = WindowClipboardRoute();
    if (route == ClipboardRoute::Qt) {
        // The types alone: the text itself is not fetched from its owner.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data != nullptr && platform::PlainTextType(data->formats()).has_value();
    }
    if (route == ClipboardRoute::WaylandTools) {
        return platform::WaylandTextType(false).type.has_value();
    }
    return false;
}

}  // namespace vedomix
