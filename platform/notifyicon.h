// Stand-in for the shell's notification-area interface: one icon per window
// and identifier, added, modified and deleted by request.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QWidget;

namespace vedomix::platform {

struct NotifyIconData {
    QWidget* window = nullptr;
    unsigned id = 0;
    unsigned flags = 0;
    unsigned callbackMessage = 0;
    QIcon icon;
    QString tip;
};

class NotifyIcon : public QObject {
    Q_OBJECT

public:
    explicit NotifyIcon(QObject* parent = nullptr) : QObject(parent) {}

    // Add is refused while the icon exists; modify and delete while it does not.
    // A refused request changes nothing and returns false.
    bool Shell_NotifyIcon(unsigned action, const NotifyIconData& data);

    bool exists() const { return exists_; }
    unsigned callbackMessage() const { return data_.callbackMessage; }
    const NotifyIconData& data() const { return data_; }

private:
    bool exists_ = false;
    NotifyIconData data_;
};

}  // namespace vedomix::platform
