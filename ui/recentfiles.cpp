#include "ui/recentfiles.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include "core/recentfiles.h"

namespace vedomix {
namespace {

std::string FsName(const QString& path) {
    return QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
}

}  // namespace

TRecentFiles::TRecentFiles(QMenu* menu, std::function<void(const QString&)> open)
    : QObject(menu), menu_(menu), open_(std::move(open)) {
    list_ = ReadRecentFiles(RecentFilesPath());
    Rebuild();
}

void TRecentFiles::Add(const QString& path) {
    AddRecentFile(list_, FsName(path));
    Store();
}

void TRecentFiles::Remove(const QString& path) {
    RemoveRecentFile(list_, FsName(path));
    Store();
}

QStringList TRecentFiles::Paths() const {
    QStringList paths;
    for (const std::string& path : list_) {
        paths << QFile::decodeName(QByteArray::fromStdString(path));
    }
    return paths;
}

void TRecentFiles::Store() {
    // A list that cannot be written only costs the next start its menu.
    WriteRecentFiles(RecentFilesPath(), list_);
    Rebuild();
}

void TRecentFiles::Rebuild() {
    menu_->clear();
    int number = 0;
    for (const QString& path : Paths()) {
        ++number;
        // A long path keeps its start and its file name; the tip has it all.
        QString shown =
            path.size() > 72 ? path.left(24) + QStringLiteral("…") + path.right(47) : path;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString caption = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(shown)
                                            : QStringLiteral("1&0 %1").arg(shown);
        QAction* action = menu_->addAction(caption);
        action->setObjectName(QStringLiteral("miRecent%1").arg(number));
        action->setData(path);
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, path] { open_(path); });
    }
    menu_->setEnabled(number > 0);
}

}  // namespace vedomix
