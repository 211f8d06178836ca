// The private socket of the clipboard commands: one name per display whatever
// way the display is written, one listener per name, a crashed run's socket
// taken over, a folder of another user never used, a slow client that
// holds up no one, and answers that carry reasons, which the command words in
// English whatever the window speaks.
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
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/instancesocket.h"
#include "ui/clipboardcommand.h"

using namespace vedomix::platform;
using vedomix::ClipboardFailure;
using vedomix::ClipboardOutcome;
using vedomix::ClipboardReason;
using vedomix::ClipboardSource;

// Lets failuresCrossTheSocket carry a whole outcome as a column: QTest keeps the cells of its
// table by meta type, both when a row is filled and when QFETCH reads it back.
Q_DECLARE_METATYPE(ClipboardOutcome)

namespace {

// A null value removes the variable, which is not the same as setting it to an empty string.
// setenv copies the value, so callers may pass the data of a temporary.
void SetEnv(const char* name, const char* value) {
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

// The variables the cases change. Each case gets them back as the run gave
// them: a runtime folder left pointing at "/run/user/1" or at a folder of the
// root would be made by Qt (as root) the next time anything asks for it.
constexpr const char* kChangedVariables[] = {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "DISPLAY"};

}  // namespace

// The cases work from the bottom up: first the key and the path computed from the environment,
// then a bare InstanceListener on a path given by hand, then a ClipboardCommandServer that finds
// its path through the environment, and last the text of the answers with no socket at all. A case
// that starts the server must therefore set the variables first, and ask InstanceSocketPath for
// the path while they still hold. Clients of the server run in threads of their own, while the
// test's thread keeps handling events.
class TestInstanceSocket : public QObject {
    Q_OBJECT

    std::vector<std::optional<std::string>> saved_;

private slots:
    // QTest calls this before each case, and for a case with a table before each row.
    void init() {
        // One object serves all the cases, so old entries must go: after a second case six entries
        // would stand here, and cleanup would index past the three names.
        saved_.clear();
        for (const char* name : kChangedVariables) {
            const char* value = std::getenv(name);
            // The value is copied, since the pointer from getenv may not outlive the next change
            // of the environment. An unset variable becomes nullopt, so that it is unset again
            // later and not left empty.
            saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Runs after a failed case too, where a QCOMPARE has returned early, so the restoring belongs
    // here and not at the end of the cases. Entry i of saved_ belongs to name i, because init
    // saves in the same order.
    void cleanup() {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            SetEnv(kChangedVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        }
    }

    // An empty cell in the first two columns means that the variable is unset.
    void displayKey_data() {
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("x11");
        QTest::addColumn<QString>("key");
        QTest::newRow("x11") << ""
                             << ":0"
                             << "x11-0";
        // The screen number is dropped: ":0" and ":0.1" are one display and must meet at one
        // socket.
        QTest::newRow("x11 screen") << ""
                                    << ":0.1"
                                    << "x11-0";
        // "unix" as the host is another way to write the local display, so it leaves no trace in
        // the key.
        QTest::newRow("x11 unix host") << ""
                                       << "unix:0"
                                       << "x11-0";
        // A real host stays in the key, so display 10 of localhost is not taken for a local
        // display 10.
        QTest::newRow("x11 remote") << ""
                                    << "localhost:10.0"
                                    << "x11-localhost-10";
        // The key becomes a file name, so a host must not lead out of the folder: each slash turns
        // into an underscore, and one more goes before the leading dots.
        QTest::newRow("x11 slashes") << ""
                                     << "../../etc:0"
                                     << "x11-_.._.._etc-0";
        // With both variables set the Wayland name wins, and it gets no "x11-" before it.
        QTest::newRow("wayland first") << "wayland-1"
                                       << ":0"
                                       << "wayland-1";
        // WAYLAND_DISPLAY may hold a full path; its last part alone is the key.
        QTest::newRow("wayland path") << "/run/user/7/wayland-2"
                                      << ""
                                      << "wayland-2";
        // Without any display the key is empty.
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
        // A Wayland display comes before an X one, so a name left from the session running the
        // tests would replace the expected "x11-5".
        SetEnv("WAYLAND_DISPLAY", nullptr);
        SetEnv("DISPLAY", ":5");
        // Without a runtime folder the socket goes under /tmp, with the user's number in the
        // folder's name to keep users apart.
        SetEnv("XDG_RUNTIME_DIR", nullptr);
        QCOMPARE(InstanceSocketPath().value_or(""),
                 "/tmp/vedomix-" + std::to_string(getuid()) + "/x11-5.socket");
        // A relative path would mean a different place for each working directory, so it counts as
        // no runtime folder at all.
        SetEnv("XDG_RUNTIME_DIR", "relative/not/allowed");
        QCOMPARE(InstanceSocketPath().value_or(""),
                 "/tmp/vedomix-" + std::to_string(getuid()) + "/x11-5.socket");
        SetEnv("XDG_RUNTIME_DIR", "/run/user/1");
        QCOMPARE(InstanceSocketPath().value_or(""),
                 std::string("/run/user/1/vedomix/x11-5.socket"));
        // The folder has 121 characters and "/vedomix/x11-5.socket" adds 21, which makes 142;
        // sun_path on Linux has room for 108. The result is then no path, not a shortened one,
        // which could name some other file.
        SetEnv("XDG_RUNTIME_DIR", ("/" + std::string(120, 'r')).c_str());
        QVERIFY(!InstanceSocketPath());  // longer than a socket address holds
    }

    void oneListenerAndStaleSockets() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The inner "vedomix" folder does not exist yet: Listen has to make it, and the mode
        // checked below is the one it gives.
        const std::string path = dir.path().toStdString() + "/vedomix/x11-0.socket";
        {
            // The block sets the lifetime of the first listener: its end destroys the object, and
            // the checks after the block depend on that.
            InstanceListener first;
            QVERIFY(first.Listen(path));
            struct stat st {};
            QCOMPARE(stat((dir.path().toStdString() + "/vedomix").c_str(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0700u);

            int fd = -1;
            // The connection succeeds before anything accepts it, since the kernel queues it for a
            // listening socket. That is why one thread can play both sides here.
            QCOMPARE(ConnectInstance(path, &fd), ConnectResult::Connected);
            const int served = first.AcceptSameUser();
            QVERIFY(served >= 0);
            QVERIFY(WriteLine(served, "0 done", 1000));
            QCOMPARE(ReadLine(fd, 1000).value_or("?"), std::string("0 done"));
            CloseSocket(served);
            CloseSocket(fd);

            InstanceListener second;
            std::string why;
            // The first listener is still alive, so the path is in use and must not be taken over
            // as a stale one.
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
        // bind makes the socket file. The folder must have outlived the first listener, or this
        // would fail.
        QCOMPARE(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Closing the descriptor does not remove the file, so the path now exists with nobody
        // behind it, just as after a killed run.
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
        // Upper case stands in for the translation, so "abc" must come back as "ABC". The server
        // is made after the variables are set, as its socket path comes from them.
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
            // At most 200 bytes, 100 ms apart, would take about 20 seconds. The check below waits
            // 5, so the server has to end this connection by itself.
            for (int i = 0; i < 200 && !stop; ++i) {
                // Once the server has closed its end, a plain send would raise SIGPIPE and kill
                // the whole test; with this flag it fails instead, and the failure is the sign of
                // being dropped.
                if (send(fd, "t", 1, MSG_NOSIGNAL) != 1) {
                    slowDropped = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            CloseSocket(fd);
        });
        std::atomic<bool> answered{false};
        // A plain string shared by two threads: the client writes it before it sets answered, and
        // this thread reads it only after seeing answered true. Keep that order.
        std::string answer;
        std::thread good([&] {
            // Gives the slow client time to connect and begin its request first.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            int fd = -1;
            if (ConnectInstance(path, &fd) == ConnectResult::Connected &&
                WriteLine(fd, "translate-clipboard", 1000)) {
                answer = ReadLine(fd, 10000).value_or("no answer");
            }
            CloseSocket(fd);
            answered = true;
        });
        // Waits with events being handled. A plain join here would stop the event loop of the
        // thread that the clipboard belongs to.
        QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
        QCOMPARE(answer, std::string("0"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ABC"));
        QTRY_VERIFY_WITH_TIMEOUT(slowDropped, 5000);
        stop = true;
        good.join();
        slow.join();
    }

    // The running program answers with the reason, not with words: an error
    // of its own, a request it does not know and a clipboard without text
    // reach the command as facts that it words in English.
    void runningProgramSendsReasons() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SetEnv("XDG_RUNTIME_DIR", dir.path().toUtf8().constData());
        SetEnv("WAYLAND_DISPLAY", nullptr);
        SetEnv("DISPLAY", ":96");
        // The translation always throws, so a request that reaches it must end as an answer with
        // the exception's text.
        vedomix::ClipboardCommandServer server(
            [](const QString&) -> QString { throw std::runtime_error("out of words"); });
        QVERIFY(server.listening());
        const std::string path = InstanceSocketPath().value();
        // Sends one request from a client thread and returns the raw answer line. "no answer"
        // stays if connecting or writing fails, so a broken connection shows up as a wrong answer
        // in the comparison.
        auto ask = [&path](const std::string& request) {
            std::atomic<bool> answered{false};
            std::string answer = "no answer";
            std::thread client([&] {
                int fd = -1;
                if (ConnectInstance(path, &fd) == ConnectResult::Connected &&
                    WriteLine(fd, request, 1000)) {
                    answer = ReadLine(fd, 10000).value_or("no answer");
                }
                CloseSocket(fd);
                answered = true;
            });
            // The result is not needed, because the answer tells how it went. The wait is there to
            // run events while the client blocks; the join after it makes sure the client has
            // finished writing the string.
            static_cast<void>(QTest::qWaitFor([&] { return answered.load(); }, 5000));
            client.join();
            return answer;
        };
        // Takes the same way as a real answer: the line is parsed into an outcome, which is then
        // put into English.
        auto words = [](const std::string& answer, ClipboardSource source) {
            return vedomix::CommandLineText(vedomix::ReadAnswerLine(answer), source);
        };

        QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
        std::string answer = ask("translate-clipboard");
        QCOMPARE(answer, std::string("2 error out of words"));
        QCOMPARE(words(answer, ClipboardSource::Clipboard), QStringLiteral("out of words"));
        // A failed translation must leave the clipboard as it was.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));

        answer = ask("translate-everything");
        QCOMPARE(answer, std::string("2 unknown-request"));
        QVERIFY(words(answer, ClipboardSource::Clipboard)
                    .startsWith(QStringLiteral("the running program does not know this request")));

        QGuiApplication::clipboard()->clear();
        answer = ask("translate-clipboard");
        QCOMPARE(answer, std::string("1 no-text"));
        // The line says only that there was no text. Whether that means the clipboard or the
        // selection is known to the asking side, so one answer gives two wordings.
        QCOMPARE(words(answer, ClipboardSource::Clipboard),
                 QStringLiteral("the clipboard holds no text"));
        QCOMPARE(words(answer, ClipboardSource::Selection), QStringLiteral("no text is selected"));
    }

    // Every failure crosses the socket whole (the tool, its status, its own
    // words with spaces and any letters), and the window words the same
    // failure in Russian.
    void failuresCrossTheSocket_data() {
        QTest::addColumn<ClipboardOutcome>("outcome");
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("window");
        using Kind = ClipboardFailure::Kind;
        // Wraps a failure of the clipboard tools; the outcome's own text stays empty, since the
        // details are in the failure.
        auto failed = [](ClipboardFailure failure) {
            return ClipboardOutcome{ClipboardReason::ClipboardFailed, std::move(failure), {}};
        };
        // A failure with nothing filled in stands for the missing tools.
        QTest::newRow("tools missing")
            << failed({})
            << QStringLiteral(
                   "in a Wayland session the clipboard is reached "
                   "through wl-paste and wl-copy, which are missing: "
                   "install the package wl-clipboard")
            << QStringLiteral(
                   "В сеансе Wayland программа читает и пишет буфер обмена через "
                   "wl-paste и wl-copy, а их нет: установите пакет wl-clipboard.");
        QTest::newRow("not started")
            << failed({Kind::NotStarted, QStringLiteral("wl-paste"), {}, 0})
            << QStringLiteral("cannot run wl-paste")
            << QStringLiteral("wl-paste: не удалось запустить");
        QTest::newRow("no answer")
            << failed({Kind::NoAnswer, QStringLiteral("wl-copy"), {}, 0})
            << QStringLiteral("wl-copy did not answer") << QStringLiteral("wl-copy: нет ответа");
        // With no words from the tool, its exit status is what gets shown.
        QTest::newRow("exit status") << failed({Kind::Failed, QStringLiteral("wl-copy"), {}, 4})
                                     << QStringLiteral("wl-copy: exit status 4")
                                     << QStringLiteral("wl-copy: код завершения 4");
        // The tool's own words take the place of the status, so the 1 does not appear. The colon,
        // the spaces and the 3 inside the words must not upset the parsing.
        QTest::newRow("its own words") << failed({Kind::Failed, QStringLiteral("wl-paste"),
                                                  QStringLiteral("Не удалось: 3 tries left"), 1})
                                       << QStringLiteral("wl-paste: Не удалось: 3 tries left")
                                       << QStringLiteral("wl-paste: Не удалось: 3 tries left");
        // An empty last column means that the window's wording is not checked for this row.
        QTest::newRow("no x selection")
            << ClipboardOutcome{ClipboardReason::NoXSelection, {}, {}}
            << QStringLiteral("this desktop has no X selection") << QString();
        QTest::newRow("error") << ClipboardOutcome{ClipboardReason::Error,
                                                   {},
                                                   QStringLiteral("a b")}
                               << QStringLiteral("a b") << QString();
        QTest::newRow("empty error") << ClipboardOutcome{ClipboardReason::Error, {}, {}}
                                     << QStringLiteral("unknown error") << QString();
    }

    // The outcome becomes a line, is read back and then worded, so anything lost on the way
    // changes the English text. The window's text is made from the original failure, without the
    // round trip.
    void failuresCrossTheSocket() {
        QFETCH(ClipboardOutcome, outcome);
        QFETCH(QString, commandLine);
        QFETCH(QString, window);
        const std::string line = vedomix::AnswerLine(outcome);
        // rfind with position 0 looks only at the start of the line, so this is a test for the
        // prefix "2 ".
        QVERIFY2(line.rfind("2 ", 0) == 0, line.c_str());  // an older command reads the status
        QCOMPARE(
            vedomix::CommandLineText(vedomix::ReadAnswerLine(line), ClipboardSource::Clipboard),
            commandLine);
        if (!window.isEmpty()) {
            QCOMPARE(vedomix::WindowFailureText(outcome.failure), window);
        }
    }

    // The answers of an older running program (status and its message) and
    // lines that are no answer at all.
    void olderAnswersRead_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("commandLine");
        QTest::newRow("done") << QStringLiteral("0") << 0 << QString();
        // The status alone decides here: the Russian message is dropped and the English wording
        // takes its place.
        QTest::newRow("no text") << QStringLiteral("1 В буфере обмена нет текста.") << 1
                                 << QStringLiteral("the clipboard holds no text");
        // After status 2 the words match no known reason, so they are passed on whole, marked as
        // the other program's report.
        QTest::newRow("failure") << QStringLiteral("2 wl-paste: код завершения 3") << 2
                                 << QStringLiteral(
                                        "the running program reports: wl-paste: код "
                                        "завершения 3");
        QTest::newRow("failure, no words")
            << QStringLiteral("2") << 2 << QStringLiteral("the running program failed");
        QTest::newRow("empty") << QString() << 2
                               << QStringLiteral("the running program did not answer");
        QTest::newRow("no status")
            << QStringLiteral("yes") << 2 << QStringLiteral("the running program did not answer");
        // A known reason does not rescue a line whose status is outside 0 to 2.
        QTest::newRow("status 3") << QStringLiteral("3 no-text") << 2
                                  << QStringLiteral("the running program did not answer");
        // "10" must not be read as status 1 with something after it.
        QTest::newRow("digits") << QStringLiteral("10") << 2
                                << QStringLiteral("the running program did not answer");
    }

    void olderAnswersRead() {
        QFETCH(QString, line);
        QFETCH(int, status);
        QFETCH(QString, commandLine);
        const ClipboardOutcome outcome = vedomix::ReadAnswerLine(line.toStdString());
        // Lines that are no answer have to end in status 2, never in 0, or a caller would take
        // silence for success.
        QCOMPARE(vedomix::ExitStatus(outcome), status);
        QCOMPARE(vedomix::CommandLineText(outcome, ClipboardSource::Clipboard), commandLine);
    }

    void folderOfAnotherUserRefused() {
        // Only root may give a folder away with chown, so for other users the case is skipped, not
        // failed.
        if (getuid() != 0) {
            QSKIP("needs root to give the folder to another user");
        }
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/vedomix";
        // The mode is the one Listen gives its own folder, so the owner is the only thing wrong
        // with this one.
        QCOMPARE(mkdir(folder.c_str(), 0700), 0);
        QCOMPARE(chown(folder.c_str(), 65534, 65534), 0);
        InstanceListener listener;
        std::string why;
        // Root could write into the folder regardless of its owner, so the refusal has to come
        // from a check of the owner and not from a failed system call. The reason is compared as
        // well, to rule out some other error.
        QVERIFY(!listener.Listen(folder + "/x11-0.socket", &why));
        QVERIFY2(why.find("another user") != std::string::npos, why.c_str());
    }
};

// Builds the application object before the cases run; the clipboard cases need it. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestInstanceSocket)
#include "test_instance_socket.moc"
