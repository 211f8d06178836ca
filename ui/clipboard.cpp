#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

namespace vedomix {

bool ClipboardOffersText() { return MimeOffersText(QGuiApplication::clipboard()->mimeData()); }

bool MimeOffersText(const QMimeData* data) {
    if (data == nullptr) {
        return false;
    }
    const QStringList formats = data->formats();
    for (const QString& format : formats) {
        if (format == QLatin1String("text/plain") ||
            format.startsWith(QLatin1String("text/plain;"))) {
            return true;
        }
    }
    return false;
}

}  // namespace vedomix
