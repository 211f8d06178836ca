// Stand-in for the shell's notification-area interface: one icon per window
// and identifier, added, modified and deleted by request, whose mouse actions
// reach the window as the callback message registered for it.
#pragma once

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace vedomix::platform {

struct NotifyIconData {
    QWidget* window = nullptr;
    unsigned id = 0;
    unsigned flags = 0;  // NIF_MESSAGE, NIF_ICON, NIF_TIP: which members count
    unsigned callbackMessage = 0;
    QIcon icon;
    QString tip;
};

// What actually shows the icon: the desktop's notification area, or the
// tests' fake one (tests/ui/support/fake_tray.h). It reports mouse actions as
// the window messages the shell would send (WM_LBUTTONDBLCLK, WM_RBUTTONUP,
// ...), and the loss of the notification area while the icon shows.
class NotifyIconBackend {
public:
    virtual ~NotifyIconBackend() = default;
    // Whether there is a notification area to put an icon into.
    virtual bool Available() const = 0;
    // False when the icon could not be shown.
    virtual bool Show(const QIcon& icon, const QString& tip) = 0;
    virtual void Update(const QIcon& icon, const QString& tip) = 0;
    virtual void Hide() = 0;
    // The menu that a host which draws the icon's menu itself shows; where
    // the host reports the right click instead, the menu is not handed over.
    virtual void SetMenu(QMenu* /*menu*/) {}
    // The items of the menu handed over changed their states: a host that
    // draws the menu itself is to read it again.
    virtual void MenuChanged(QMenu* /*menu*/) {}

    std::function<void(unsigned mouseMessage)> onMouse;
    std::function<void()> onHostLost;
};

// The desktop's own notification area, through QSystemTrayIcon.
std::unique_ptr<NotifyIconBackend> NewSystemTrayBackend();

class NotifyIcon : public QObject {
    Q_OBJECT

public:
    using BackendFactory = std::function<std::unique_ptr<NotifyIconBackend>()>;

    // Uses the backend that the factory set by SetBackendFactory makes (the
    // desktop's notification area unless a test chose otherwise).
    explicit NotifyIcon(QObject* parent = nullptr);
    NotifyIcon(std::unique_ptr<NotifyIconBackend> backend, QObject* parent = nullptr);
    ~NotifyIcon() override;

    // Chooses the backend of every NotifyIcon created afterwards; an empty
    // factory restores the desktop's notification area.
    static void SetBackendFactory(BackendFactory factory);

    // Exports the menu to hosts that draw the icon's menu themselves. Its
    // items act without the callback message: the window that owns them
    // decides whether a choice counts while it has suspended the icon.
    void SetMenu(QMenu* menu);

    // Disables every item of that menu (a host draws them greyed), or gives
    // back to each the state it had before; for the time the window holds the
    // icon suspended. Asking for the state the menu is in changes nothing.
    void SetMenuEnabled(bool enabled);
    bool menuEnabled() const { return menuEnabled_; }

    // Add is refused while the icon exists; modify and delete while it does
    // not, or when they name another window or identifier. Add is refused too
    // where there is no notification area. A refused request changes nothing
    // and returns false.
    bool Shell_NotifyIcon(unsigned action, const NotifyIconData& data);

    bool exists() const { return exists_; }
    unsigned callbackMessage() const { return data_.callbackMessage; }
    const NotifyIconData& data() const { return data_; }
    NotifyIconBackend* backend() const { return backend_.get(); }

private:
    void MouseAction(unsigned mouseMessage);
    void HostLost();

    std::unique_ptr<NotifyIconBackend> backend_;
    QPointer<QMenu> menu_;
    bool menuEnabled_ = true;
    std::vector<QPointer<QAction>> disabledItems_;
    bool exists_ = false;
    NotifyIconData data_;
    QPointer<QWidget> window_;
};

}  // namespace vedomix::platform
