// The private socket of the clipboard commands: one name per display whatever
// way the display is written, one listener per name, a crashed run's socket
// taken over, a folder of another user never used, and a slow client that
// holds up no one.
#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/instancesocket.h"
#include "ui/clipboardcommand.h"

using namespace vedomix::platform;

namespace {

void SetEnv(const char* name, const char* value) {
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

}  // namespace

class TestInstanceSocket : public QObject {
    Q_OBJECT

private slots:
    void displayKey_data() {
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("x11");
        QTest::addColumn<QString>("key");
        QTest::newRow("x11") << ""
                             << ":0"
                             << "x11-0";
        QTest::newRow("x11 screen") << ""
                                    << ":0.1"
                                    << "x11-0";
        QTest::newRow("x11 unix host") << ""
                                       << "unix:0"
                                       << "x11-0";
        QTest::newRow("x11 remote") << ""
                                    << "localhost:10.0"
                                    << "x11-localhost-10";
        QTest::newRow("x11 slashes") << ""
                                     << "../../etc:0"
                                     << "x11-_.._.._etc-0";
        QTest::newRow("wayland first") << "wayland-1"
                                       << ":0"
                                       << "wayland-1";
        QTest::newRow("wayland path") << "/run/user/7/wayland-2"
                                      << ""
                                      << "wayland-2";
        QTest::newRow("none") << ""
                              << ""
                              << "";
    }
    void displayKey() {
        QFETCH(QString, wayland);
        QFETCH(QString, x11);
        QFETCH(QString, key);
        SetEnv("WAYLAND_DISPLAY", wayland.isEmpty() ? nullptr : wayland.toUtf8().constData());
        SetEnv("DISPLAY", x11.isEmpty() ? nullptr : x11.toUtf8().constData());
        QCOMPARE(QString::fromStdString(DisplayKey()), key);
    }

    void pathFallsBackWithoutRuntimeFolder() {
        SetEnv("WAYLAND_DISPLAY", nullptr);
        SetEnv("DISPLAY", ":5");
        SetEnv("XDG_RUNTIME_DIR", nullptr);
        QCOMPARE(InstanceSocketPath().value_or(""),
                 "/tmp/vedomix-" + std::to_string(getuid()) + "/x11-5.socket");
        SetEnv("XDG_RUNTIME_DIR", "relative/not/allowed");
        QCOMPARE(InstanceSocketPath().value_or(""),
                 "/tmp/vedomix-" + std::to_string(getuid()) + "/x11-5.socket");
        SetEnv("XDG_RUNTIME_DIR", "/run/user/1");
        QCOMPARE(InstanceSocketPath().value_or(""),
                 std::string("/run/user/1/vedomix/x11-5.socket"));
        SetEnv("XDG_RUNTIME_DIR", ("/" + std::string(120, 'r')).c_str());
        QVERIFY(!InstanceSocketPath());  // longer than a socket address holds
    }

    void oneListenerAndStaleSockets() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string path = dir.path().toStdString() + "/vedomix/x11-0.socket";
        {
            InstanceListener first;
            QVERIFY(first.Listen(path));
            struct stat st {};
            QCOMPARE(stat((dir.path().toStdString() + "/vedomix").c_str(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0700u);

            int fd = -1;
            QCOMPARE(ConnectInstance(path, &fd), ConnectResult::Connected);
            const int served = first.AcceptSameUser();
            QVERIFY(served >= 0);
            QVERIFY(WriteLine(served, "0 done", 1000));
            QCOMPARE(ReadLine(fd, 1000).value_or("?"), std::string("0 done"));
            CloseSocket(served);
            CloseSocket(fd);

            InstanceListener second;
            std::string why;
            QVERIFY(!second.Listen(path, &why));
            QVERIFY2(why.find("another program") != std::string::npos, why.c_str());
        }
        int fd = -1;
        QCOMPARE(ConnectInstance(path, &fd), ConnectResult::NoProgram);  // removed at the end

        // A run killed outright leaves its socket file; the next one takes over.
        const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        QCOMPARE(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(dead);
        InstanceListener next;
        std::string why;
        QVERIFY2(next.Listen(path, &why), why.c_str());
    }

    // A program of the same user that sends a request one byte at a time
    // (well inside any limit for one byte) is dropped after a short while,
    // and a proper request that comes meanwhile is answered at once: the
    // window reads no request in its own thread.
    void slowClientHoldsUpNobody() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SetEnv("XDG_RUNTIME_DIR", dir.path().toUtf8().constData());
        SetEnv("WAYLAND_DISPLAY", nullptr);
        SetEnv("DISPLAY", ":97");
        vedomix::ClipboardCommandServer server([](const QString& text) { return text.toUpper(); });
        QVERIFY(server.listening());
        QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
        const std::string path = InstanceSocketPath().value();

        std::atomic<bool> slowDropped{false};
        std::atomic<bool> stop{false};
        std::thread slow([&] {
            int fd = -1;
            if (ConnectInstance(path, &fd) != ConnectResult::Connected) {
                return;
            }
            for (int i = 0; i < 200 && !stop; ++i) {
                if (send(fd, "t", 1, MSG_NOSIGNAL) != 1) {
                    slowDropped = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            CloseSocket(fd);
        });
        std::atomic<bool> answered{false};
        std::string answer;
        std::thread good([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            int fd = -1;
            if (ConnectInstance(path, &fd) == ConnectResult::Connected &&
                WriteLine(fd, "translate-clipboard", 1000)) {
                answer = ReadLine(fd, 10000).value_or("no answer");
            }
            CloseSocket(fd);
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
        QCOMPARE(answer, std::string("0"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ABC"));
        QTRY_VERIFY_WITH_TIMEOUT(slowDropped, 5000);
        stop = true;
        good.join();
        slow.join();
    }

    void folderOfAnotherUserRefused() {
        if (getuid() != 0) {
            QSKIP("needs root to give the folder to another user");
        }
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/vedomix";
        QCOMPARE(mkdir(folder.c_str(), 0700), 0);
        QCOMPARE(chown(folder.c_str(), 65534, 65534), 0);
        InstanceListener listener;
        std::string why;
        QVERIFY(!listener.Listen(folder + "/x11-0.socket", &why));
        QVERIFY2(why.find("another user") != std::string::npos, why.c_str());
    }
};

QTEST_MAIN(TestInstanceSocket)
#include "test_instance_socket.moc"
