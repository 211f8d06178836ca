// The File menu's "Последние файлы": the last ten documents, newest first.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace vedomix {

class TRecentFiles : public QObject {
    Q_OBJECT

public:
    // Fills `menu` from the list's file; `open` runs for a chosen item.
    TRecentFiles(QMenu* menu, std::function<void(const QString&)> open);

    // Puts the path first in the list and its file.
    void Add(const QString& path);
    // Takes the path off the list (a file that has gone).
    void Remove(const QString& path);
    QStringList Paths() const;

private:
    void Store();
    void Rebuild();

    QMenu* menu_;
    std::function<void(const QString&)> open_;
    std::vector<std::string> list_;
};

}  // namespace vedomix
