#include "platform/tempdir.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "core/errors.h"

namespace vedomix::platform {
namespace {

std::unique_ptr<QTemporaryDir>& Folder() {
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

}  // namespace

QString GetTempPath() {
    auto& folder = Folder();
    if (!folder || !folder->isValid() || !QDir(folder->path()).exists()) {
        // QTemporaryDir creates the folder with mode 0700 under a random name.
        folder =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vedomix-XXXXXX"));
        if (!folder->isValid()) {
            const QString where = QDir::tempPath();
            folder.reset();
            throw FileError(("Cannot create the temporary folder in " + where).toStdString());
        }
    }
    return folder->path() + QLatin1Char('/');
}

void RemoveTempFolder() { Folder().reset(); }

}  // namespace vedomix::platform
