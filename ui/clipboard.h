// The clipboard as every reader and writer of the program reaches it: the
// command, the tray, the tray menu and the edit menu share one test for text
// and one way to the clipboard of the session.
#pragma once

#include <QString>

#include <optional>

#include "platform/systemclipboard.h"

class QMimeData;

namespace vedomix {

enum class ClipboardSource { Clipboard, Selection };

// How the clipboard is reached: through Qt (X11), through wl-paste and
// wl-copy (a Wayland session), or not at all (Wayland without them).
enum class ClipboardRoute { Qt, WaylandTools, WaylandToolsMissing };

ClipboardRoute ChooseClipboardRoute(bool waylandSession, bool waylandToolsFound);

// The route of a process without a window of its own, from its environment
// (WAYLAND_DISPLAY, PATH): the clipboard command.
ClipboardRoute CurrentClipboardRoute();

// The route of the window's process. On Qt's Wayland platform a window that is
// hidden or has no keyboard focus gets no clipboard from Qt: it goes through
// wl-clipboard like the command. Under X11 (XWayland included) and the
// offscreen platform Qt's own clipboard serves.
ClipboardRoute WindowClipboardRoute();

// Why the clipboard could not be reached: only the Wayland route fails.
using ClipboardFailure = platform::WaylandFailure;

struct ClipboardRead {
    std::optional<QString> text;              // nothing: no text there
    std::optional<ClipboardFailure> failure;  // set when the clipboard could not be read
};

ClipboardRead ReadClipboardText(ClipboardRoute route, ClipboardSource source);

// Puts the text on the clipboard. Returns what went wrong, nothing on success.
std::optional<ClipboardFailure> WriteClipboardText(ClipboardRoute route, const QString& text);

// The window's words for a failure, in Russian; the command line has its own
// (ui/clipboardcommand.h).
QString WindowFailureText(const ClipboardFailure& failure);

// Whether the data offers plain text, by the same test as the clipboard, for
// what is dropped on the editor: a list of files (text/uri-list), which Qt
// would also turn into text, is no text.
bool MimeOffersText(const QMimeData* data);

// Whether the clipboard of the window's process offers text, by its route.
bool ClipboardOffersText();

}  // namespace vedomix
