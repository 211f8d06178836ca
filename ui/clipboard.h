// The clipboard's test for text, shared by the edit menu and the tray.
#pragma once

class QMimeData;

namespace vedomix {

// Whether the data offers plain text (text/plain in some encoding), for the
// clipboard and for what is dropped on the editor alike. A list of files
// (text/uri-list), which Qt would also turn into text, is no text.
bool MimeOffersText(const QMimeData* data);

// Whether the clipboard offers plain text (text/plain in some encoding).
// A list of files (text/uri-list), which Qt would also turn into text, is no
// text to paste or translate.
bool ClipboardOffersText();

}  // namespace vedomix
