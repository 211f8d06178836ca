#include "platform/notifyicon.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/trayhost.h"
#include "platform/traymessage.h"

namespace vedomix::platform {

namespace {

// The shell's tip buffer holds 64 bytes with the terminating zero.
constexpr int kTipLength = 63;

NotifyIcon::BackendFactory& Factory() {
    static NotifyIcon::BackendFactory factory;
    return factory;
}

class SystemTrayBackend : public NotifyIconBackend {
public:
    SystemTrayBackend() {
        // Qt reports the press of a button (the release on some desktops);
        // each is taken as the message the shell sends when that click ends.
        QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             unsigned message = 0;
                             switch (reason) {
                                 case QSystemTrayIcon::DoubleClick:
                                     message = WM_LBUTTONDBLCLK;
                                     break;
                                 case QSystemTrayIcon::Context:
                                     message = WM_RBUTTONUP;
                                     break;
                                 case QSystemTrayIcon::MiddleClick:
                                     message = WM_MBUTTONUP;
                                     break;
                                 case QSystemTrayIcon::Trigger:
                                     // A D-Bus host's left click is its one way
                                     // to open the program (it reports no double
                                     // click); an XEmbed tray's is a plain click.
                                     message = host_ == Host::StatusNotifier ? WM_LBUTTONDBLCLK
                                                                             : WM_LBUTTONUP;
                                     break;
                                 default:
                                     return;
                             }
                             if (onMouse) {
                                 onMouse(message);
                             }
                         });
    }

    bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    bool Show(const QIcon& icon, const QString& tip) override {
        icon_.setIcon(icon);
        icon_.setToolTip(tip);
        icon_.show();
        if (!icon_.isVisible()) {
            return false;
        }
        if (host_ != Host::Unknown) {
            hostWatch_ = std::make_unique<TrayHostWatch>(host_ == Host::StatusNotifier
                                                             ? TrayHostWatch::Kind::StatusNotifier
                                                             : TrayHostWatch::Kind::XEmbed,
                                                         [this] {
                                                             if (onHostLost) {
                                                                 onHostLost();
                                                             }
                                                         });
        }
        return true;
    }

    void Update(const QIcon& icon, const QString& tip) override {
        icon_.setIcon(icon);
        icon_.setToolTip(tip);
    }

    void Hide() override {
        hostWatch_.reset();
        icon_.hide();
    }

    void SetMenu(QMenu* menu) override {
        // Qt exports the menu (dbusmenu) only for a D-Bus StatusNotifierItem,
        // and only then does the menu get a platform counterpart. An XEmbed
        // icon would pop the menu up itself on every right press, past the
        // window's own handling of the click and its suspension: it keeps none.
        // Which of the two it is shows in the same way.
        icon_.setContextMenu(menu);
        if (menu == nullptr) {
            host_ = Host::Unknown;
        } else if (menu->platformMenu() != nullptr) {
            host_ = Host::StatusNotifier;
        } else {
            host_ = Host::XEmbed;
            icon_.setContextMenu(nullptr);
        }
    }

    void MenuChanged(QMenu* menu) override {
        if (host_ != Host::StatusNotifier) {
            return;
        }
        // Qt tells a D-Bus host about an item's new state only through
        // ItemsPropertiesUpdated, which some hosts ignore: they keep drawing
        // the layout they read last. An item that comes and goes makes Qt
        // send LayoutUpdated, after which every host reads the menu again.
        QAction probe;
        probe.setVisible(false);
        menu->addAction(&probe);
        menu->removeAction(&probe);
    }

private:
    enum class Host { Unknown, XEmbed, StatusNotifier };

    QSystemTrayIcon icon_;
    Host host_ = Host::Unknown;
    std::unique_ptr<TrayHostWatch> hostWatch_;
};

}  // namespace

std::unique_ptr<NotifyIconBackend> NewSystemTrayBackend() {
    return std::make_unique<SystemTrayBackend>();
}

NotifyIcon::NotifyIcon(QObject* parent)
    : NotifyIcon(Factory() ? Factory()() : NewSystemTrayBackend(), parent) {}

NotifyIcon::NotifyIcon(std::unique_ptr<NotifyIconBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    backend_->onMouse = [this](unsigned mouseMessage) { MouseAction(mouseMessage); };
    backend_->onHostLost = [this] { HostLost(); };
}

NotifyIcon::~NotifyIcon() {
    backend_->onMouse = nullptr;
    backend_->onHostLost = nullptr;
    if (exists_) {
        backend_->Hide();
    }
}

void NotifyIcon::SetBackendFactory(BackendFactory factory) { Factory() = std::move(factory); }

void NotifyIcon::SetMenu(QMenu* menu) {
    SetMenuEnabled(true);
    menu_ = menu;
    backend_->SetMenu(menu);
}

void NotifyIcon::SetMenuEnabled(bool enabled) {
    if (enabled == menuEnabled_) {
        return;
    }
    menuEnabled_ = enabled;
    if (menu_.isNull()) {
        disabledItems_.clear();
        return;
    }
    if (!enabled) {
        for (QAction* item : menu_->actions()) {
            if (!item->isSeparator() && item->isEnabled()) {
                item->setEnabled(false);
                disabledItems_.emplace_back(item);
            }
        }
    } else {
        for (const QPointer<QAction>& item : disabledItems_) {
            if (!item.isNull()) {
                item->setEnabled(true);
            }
        }
        disabledItems_.clear();
    }
    backend_->MenuChanged(menu_.data());
}

bool NotifyIcon::Shell_NotifyIcon(unsigned action, const NotifyIconData& data) {
    const auto merge = [this](const NotifyIconData& from) {
        if ((from.flags & NIF_MESSAGE) != 0) {
            data_.callbackMessage = from.callbackMessage;
        }
        if ((from.flags & NIF_ICON) != 0) {
            data_.icon = from.icon;
        }
        if ((from.flags & NIF_TIP) != 0) {
            data_.tip = from.tip.left(kTipLength);
        }
        data_.flags |= from.flags;
    };
    const bool same = exists_ && data.window == data_.window && data.id == data_.id;
    switch (action) {
        case NIM_ADD: {
            if (exists_ || data.window == nullptr || !backend_->Available()) {
                return false;
            }
            NotifyIconData added;
            added.window = data.window;
            added.id = data.id;
            const NotifyIconData before = data_;
            data_ = added;
            merge(data);
            if (!backend_->Show(data_.icon, data_.tip)) {
                data_ = before;
                return false;
            }
            exists_ = true;
            window_ = data.window;
            return true;
        }
        case NIM_MODIFY:
            if (!same) {
                return false;
            }
            merge(data);
            backend_->Update(data_.icon, data_.tip);
            return true;
        case NIM_DELETE:
            if (!same) {
                return false;
            }
            backend_->Hide();
            exists_ = false;
            data_ = NotifyIconData{};
            window_ = nullptr;
            return true;
        default:
            return false;
    }
}

void NotifyIcon::MouseAction(unsigned mouseMessage) {
    // Like the shell, post the message registered at this moment; without an
    // icon or a registered message the mouse reaches nobody.
    if (!exists_ || (data_.flags & NIF_MESSAGE) == 0 || window_.isNull()) {
        return;
    }
    QCoreApplication::postEvent(
        window_.data(), new WindowMessageEvent(data_.callbackMessage, data_.id, mouseMessage));
}

void NotifyIcon::HostLost() {
    // Whatever message is registered: a suspended icon is lost all the same.
    if (!exists_ || window_.isNull()) {
        return;
    }
    QCoreApplication::postEvent(window_.data(),
                                new WindowMessageEvent(WM_TRAYHOSTLOST, data_.id, 0));
}

}  // namespace vedomix::platform
