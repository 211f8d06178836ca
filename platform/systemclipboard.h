// What the clipboard command needs of the desktop beyond Qt's clipboard: the
// X11 clipboard manager, and the clipboard of a Wayland session, which a
// program without a focused window can reach only through wl-clipboard's
// wl-paste and wl-copy.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vedomix::platform {

// Whether a program owns the X11 selection CLIPBOARD_MANAGER, that is, a
// clipboard manager runs that takes the clipboard's content over when its
// owner ends (Qt's X11 clipboard hands it over when the application object
// goes). False away from X11.
bool X11ClipboardManagerRuns();

// The type to read text by, of those a clipboard offers (MIME types or X11
// targets); nothing when it holds no text. Only plain text counts: a list of
// files (text/uri-list), which Qt would also turn into text, is no text to
// paste or translate. The one test for text of every reader.
std::optional<QString> PlainTextType(const QStringList& offered);

// Whether both wl-paste and wl-copy are on PATH.
bool WaylandToolsFound();

// Why the Wayland clipboard could not be reached, as facts: the command
// line and the window each word it in their own language.
struct WaylandFailure {
    enum class Kind { ToolsMissing, NotStarted, NoAnswer, Failed };
    Kind kind = Kind::ToolsMissing;
    QString tool;      // wl-paste or wl-copy; empty for ToolsMissing
    QString message;   // Failed: what the tool said on standard error, if anything
    int exitCode = 0;  // Failed: the tool's exit status
};

struct WaylandRead {
    std::optional<QString> text;            // nothing: the clipboard holds no text
    std::optional<WaylandFailure> failure;  // set when wl-paste itself failed
};

struct WaylandType {
    std::optional<QString> type;            // nothing: the clipboard holds no text
    std::optional<WaylandFailure> failure;  // set when wl-paste itself failed
};

// The type the Wayland clipboard (primary: the primary selection) offers its
// text by, without reading the text.
WaylandType WaylandTextType(bool primary);

// The text of the Wayland clipboard (primary: the primary selection).
WaylandRead WaylandReadText(bool primary);

// Puts text on the Wayland clipboard; wl-copy stays in the background to
// offer it. Returns what went wrong, nothing on success.
std::optional<WaylandFailure> WaylandWriteText(const QString& text);

}  // namespace vedomix::platform
