// A StatusNotifierWatcher with a host, of the tests' own, and the calls such a
// host makes on an item, on the session bus of $DBUS_SESSION_BUS_ADDRESS.
//   sni_host watch                  owns the watcher until killed; prints
//                                   "registered SERVICE" as items register;
//                                   SIGUSR1 makes its host go (the watcher stays)
//   sni_host call SERVICE METHOD    Activate, SecondaryActivate or ContextMenu at (0, 0)
//   sni_host get SERVICE PROPERTY   prints a property of the item (Title, Menu, ...)
//   sni_host menu SERVICE           opens the exported menu as a host does
//                                   (AboutToShow, GetLayout) and prints one line
//                                   per item: ID TAB TYPE TAB ENABLED TAB LABEL
//   sni_host click SERVICE ID       the host's "clicked" event for an item
//   sni_host items                  prints the items registered with the watcher
//                                   on the bus (whoever runs it), one a line
//   sni_host layouts SERVICE        prints "layout REVISION" for every
//                                   LayoutUpdated of the item's menu until killed
// Exit code 0 on success, 1 when the bus or the item refused.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QTextStream>

#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenu = QStringLiteral("com.canonical.dbusmenu");

// Prints the layout updates of a menu as they come.
class LayoutListener : public QObject {
    Q_OBJECT

public slots:
    void LayoutUpdated(uint revision, int) {
        std::printf("layout %u\n", revision);
        std::fflush(stdout);
    }
};

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    QStringList items() const { return items_; }
    bool hostRegistered() const { return hostRegistered_; }

    void DropHost() {
        if (hostRegistered_) {
            hostRegistered_ = false;
            emit StatusNotifierHostUnregistered();
        }
    }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        items_ << service;
        std::printf("registered %s\n", qPrintable(service));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();

private:
    QStringList items_;
    bool hostRegistered_ = true;
};

volatile std::sig_atomic_t hostGone = 0;

int Fail(const QString& what) {
    std::fprintf(stderr, "sni_host: %s\n", qPrintable(what));
    return 1;
}

QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

QVariant ItemProperty(const QString& service, const QString& name) {
    const QDBusMessage reply =
        Call(service, kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"), {kItem, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// One (ia{sv}av) node of a dbusmenu layout; prints its children.
void PrintChildren(const QDBusArgument& node, QTextStream& out) {
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        const auto childNode = child.variant().value<QDBusArgument>();
        int childId = 0;
        QVariantMap childProperties;
        childNode.beginStructure();
        childNode >> childId >> childProperties;
        childNode.endStructure();
        const QString type =
            childProperties.value(QStringLiteral("type"), QStringLiteral("standard")).toString();
        const bool enabled = childProperties.value(QStringLiteral("enabled"), true).toBool();
        out << childId << '\t' << type << '\t' << (enabled ? 1 : 0) << '\t'
            << childProperties.value(QStringLiteral("label")).toString() << '\n';
    }
    node.endArray();
    node.endStructure();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return Fail(QStringLiteral("no session bus"));
    }
    const QString command = args.value(0);
    if (command == QLatin1String("watch")) {
        Watcher watcher;
        if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                QDBusConnection::ExportAllSlots |
                                    QDBusConnection::ExportAllSignals |
                                    QDBusConnection::ExportAllProperties) ||
            !bus.registerService(kWatcher)) {
            return Fail(QStringLiteral("cannot own the watcher's name"));
        }
        std::signal(SIGUSR1, [](int) { hostGone = 1; });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &watcher, [&watcher] {
            if (hostGone != 0) {
                watcher.DropHost();
            }
        });
        poll.start(20);
        std::printf("watching\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (command == QLatin1String("items")) {
        const QDBusMessage reply =
            Call(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                 QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {kWatcher, QStringLiteral("RegisteredStatusNotifierItems")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return Fail(QStringLiteral("no watcher"));
        }
        QTextStream out(stdout);
        for (const QString& item :
             reply.arguments().first().value<QDBusVariant>().variant().toStringList()) {
            out << item << '\n';
        }
        return 0;
    }
    const QString service = args.value(1);
    if (command == QLatin1String("layouts") && args.size() == 2) {
        const QString menuPath =
            ItemProperty(service, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        LayoutListener listener;
        if (menuPath.isEmpty() ||
            !bus.connect(service, menuPath, kMenu, QStringLiteral("LayoutUpdated"), &listener,
                         SLOT(LayoutUpdated(uint, int)))) {
            return Fail(QStringLiteral("cannot listen to the menu of ") + service);
        }
        std::printf("listening\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (command == QLatin1String("call") && args.size() == 3) {
        const QDBusMessage reply = Call(service, kItemPath, kItem, args[2], {0, 0});
        return reply.type() == QDBusMessage::ReplyMessage ? 0 : Fail(reply.errorMessage());
    }
    if (command == QLatin1String("get") && args.size() == 3) {
        const QVariant value = ItemProperty(service, args[2]);
        if (!value.isValid()) {
            return Fail(QStringLiteral("no property ") + args[2]);
        }
        QTextStream out(stdout);
        if (value.canConvert<QDBusObjectPath>()) {
            out << value.value<QDBusObjectPath>().path() << '\n';
        } else {
            out << value.toString() << '\n';
        }
        return 0;
    }
    if ((command == QLatin1String("menu") && args.size() == 2) ||
        (command == QLatin1String("click") && args.size() == 3)) {
        const QString menuPath =
            ItemProperty(service, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        if (menuPath.isEmpty() || menuPath == QLatin1String("/NO_DBUSMENU")) {
            return Fail(QStringLiteral("the item exports no menu (") + menuPath + ')');
        }
        if (command == QLatin1String("click")) {
            const QDBusMessage reply = Call(service, menuPath, kMenu, QStringLiteral("Event"),
                                            {args[2].toInt(), QStringLiteral("clicked"),
                                             QVariant::fromValue(QDBusVariant(0)), 0u});
            return reply.type() == QDBusMessage::ReplyMessage ? 0 : Fail(reply.errorMessage());
        }
        QDBusMessage reply = Call(service, menuPath, kMenu, QStringLiteral("AboutToShow"), {0});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return Fail(reply.errorMessage());
        }
        reply = Call(service, menuPath, kMenu, QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
            return Fail(reply.errorMessage());
        }
        QTextStream out(stdout);
        PrintChildren(reply.arguments().at(1).value<QDBusArgument>(), out);
        return 0;
    }
    return Fail(
        QStringLiteral("usage: sni_host watch | items | call|get|menu|click|layouts SERVICE ..."));
}

#include "sni_host.moc"
