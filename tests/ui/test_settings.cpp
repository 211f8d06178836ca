// The settings file through the real main window: what start-up makes of
// "vedomix.cfg" and what the window writes back at exit; and the table-file
// reader's refusals without a dialog.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/codepage.h"
#include "core/errors.h"
#include "tests/core/support/table_helpers.h"
#include "tests/ui/support/fixture.h"
#include "ui/assignment.h"
#include "ui/mainpage.h"
#include "ui/tablenames.h"

using namespace vedomix;
using namespace vedomix::testing;

namespace {

std::string Text(const Replacement& r) { return std::string(ReplacementText(r)); }

// A table file that fills only entries 0..9 with "A".."J".
const QByteArray kTenEntries = "; ten entries only\r\n1 A B C D E\r\n2 F G H I J\r\n";

// Whether `table` holds A..J in entries 0..9 and nothing in the others.
bool IsTenEntryTable(const AssignmentTable& table) {
    for (int i = 0; i < kEntryCount; ++i) {
        const std::string expected = i < 10 ? std::string(1, static_cast<char>('A' + i)) : "";
        if (Text(table[i]) != expected) {
            return false;
        }
    }
    return true;
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void startAndExit_data();
    void startAndExit();
    void settingsFolderAndFailedWriteKeepWhatIsThere();
    void readOnlyFolderAtExit();
    void oldFileInCurrentFolder_data();
    void oldFileInCurrentFolder();
    void readTableFromFileRefusals();
    void readTableFromFileReads();
};

void TestSettings::startAndExit_data() {
    QTest::addColumn<bool>("haveSettings");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("tableFile");  // file-system name; empty for none
    QTest::addColumn<bool>("tableIsFolder");
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("table");  // "default", "lookalike" or "ten"
    QTest::addColumn<QByteArray>("written");

    const QByteArray defaultName = "Default Assignment";
    const QByteArray lookalike = "Pycckue bykBbI";
    const QByteArray longName(255, 'a');
    const QByteArray cyrillic = QStringLiteral("Таблица.vtb").toUtf8();
    const QByteArray cyrillic1251 = Cp1251(QStringLiteral("Таблица.vtb"));

    QTest::newRow("no file") << false << QByteArray() << QByteArray() << false << 1 << defaultName
                             << "default"
                             << "\x01" + defaultName;
    QTest::newRow("0x00 alone") << true << QByteArray(1, '\0') << QByteArray() << false << 0
                                << defaultName << "default" << QByteArray(1, '\0') + defaultName;
    QTest::newRow("0x01 + look-alike")
        << true << "\x01" + lookalike << QByteArray() << false << 1 << lookalike << "lookalike"
        << "\x01" + lookalike;
    QTest::newRow("lower-case default name, no such file")
        << true
        << QByteArray(
               "\x01"
               "default assignment")
        << QByteArray() << false << 1 << defaultName << "default"
        << "\x01" + defaultName;
    QTest::newRow("lower-case default name names a table file")
        << true
        << QByteArray(
               "\x01"
               "default assignment")
        << QByteArray("default assignment") << false << 1 << QByteArray("default assignment")
        << "ten"
        << QByteArray(
               "\x01"
               "default assignment");
    QTest::newRow("0x00 + ten-entry table file")
        << true << QByteArray(1, '\0') + "ten.vtb" << QByteArray("ten.vtb") << false << 0
        << QByteArray("ten.vtb") << "ten" << QByteArray(1, '\0') + "ten.vtb";
    QTest::newRow("Cyrillic table name is found on disk")
        << true << QByteArray(1, '\0') + cyrillic1251 << cyrillic << false << 0 << cyrillic1251
        << "ten" << QByteArray(1, '\0') + cyrillic1251;
    QTest::newRow("named table is a folder")
        << true << QByteArray(1, '\0') + "sub.vtb" << QByteArray("sub.vtb") << true << 0
        << defaultName << "default" << QByteArray(1, '\0') + defaultName;
    QTest::newRow("0x05 written back")
        << true << "\x05" + defaultName << QByteArray() << false << 5 << defaultName << "default"
        << "\x05" + defaultName;
    QTest::newRow("name ends at byte 0")
        << true << "\x01" + lookalike + QByteArray(1, '\0') + "junk" << QByteArray() << false << 1
        << lookalike << "lookalike"
        << "\x01" + lookalike;
    QTest::newRow("zero bytes") << true << QByteArray() << QByteArray() << false << 0 << defaultName
                                << "default" << QByteArray(1, '\0') + defaultName;
    QTest::newRow("over 256 bytes: name cut to 255")
        << true << "\x01" + longName + QByteArray(45, 'b') << longName << false << 1 << longName
        << "ten"
        << "\x01" + longName;
}

void TestSettings::startAndExit() {
    QFETCH(bool, haveSettings);
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, tableFile);
    QFETCH(bool, tableIsFolder);
    QFETCH(int, method);
    QFETCH(QByteArray, name);
    QFETCH(QString, table);
    QFETCH(QByteArray, written);

    ScopedCurrentDir cwd;
    if (haveSettings) {
        WriteBytes(cwd.settingsFile(), settings);
    }
    if (!tableFile.isEmpty()) {
        const QString tablePath = cwd.file(QFile::decodeName(tableFile));
        if (tableIsFolder) {
            QVERIFY(QDir().mkdir(tablePath));
        } else {
            WriteBytes(tablePath, kTenEntries);
        }
    }
    auto page = std::make_unique<TfmMainPage>();
    QCOMPARE(int{page->UseTempFiles}, method);
    QCOMPARE(QByteArray::fromStdString(page->AssignmentName), name);
    if (table == QLatin1String("default")) {
        QVERIFY(SameEffectiveTexts(page->Assignment, DefaultTable));
    } else if (table == QLatin1String("lookalike")) {
        QVERIFY(SameEffectiveTexts(page->Assignment, LookalikeTable));
    } else {
        QVERIFY(IsTenEntryTable(page->Assignment));
    }
    page.reset();
    QCOMPARE(ReadBytes(cwd.settingsFile()), written);
    // Nothing lands in the current folder, and nothing beside the file.
    QCOMPARE(QDir(cwd.path()).entryList(QDir::Files | QDir::Hidden).filter("vedomix").size(), 0);
    QCOMPARE(QFileInfo(cwd.settingsFile()).dir().entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestSettings::settingsFolderAndFailedWriteKeepWhatIsThere() {
    {
        // A folder named vedomix.cfg is no settings file, and stays a folder.
        ScopedCurrentDir cwd;
        QVERIFY(QDir().mkpath(cwd.settingsFile()));
        auto page = std::make_unique<TfmMainPage>();
        QCOMPARE(int{page->UseTempFiles}, 1);
        QCOMPARE(page->AssignmentName, std::string("Default Assignment"));
        page.reset();
        QVERIFY(QFileInfo(cwd.settingsFile()).isDir());
    }
    {
        // A write that fails at exit leaves the old file as it was.
        ScopedCurrentDir cwd;
        const QByteArray old = "\x05Pycckue bykBbI";
        WriteBytes(cwd.settingsFile(), old);
        auto page = std::make_unique<TfmMainPage>();
        page->UseTempFiles = 0;
        page->AssignmentName = "Default Assignment";
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit none = previous;
        none.rlim_cur = 0;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &none), 0);
        page.reset();
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(ReadBytes(cwd.settingsFile()), old);
        QCOMPARE(QFileInfo(cwd.settingsFile()).dir().entryList(QDir::Files | QDir::Hidden).size(),
                 1);
    }
}

void TestSettings::readOnlyFolderAtExit() {
    if (::geteuid() == 0) {
        QSKIP("root may write into a read-only folder");
    }
    ScopedCurrentDir cwd;
    const QByteArray old = "\x01Pycckue bykBbI";
    WriteBytes(cwd.settingsFile(), old);
    auto page = std::make_unique<TfmMainPage>();
    page->UseTempFiles = 0;
    const QString folder = QFileInfo(cwd.settingsFile()).absolutePath();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    page.reset();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(ReadBytes(cwd.settingsFile()), old);
}

void TestSettings::oldFileInCurrentFolder_data() {
    QTest::addColumn<QString>("kind");  // how ./vedomix.cfg is there
    QTest::addColumn<bool>("haveNew");  // whether the user's file exists already
    QTest::addColumn<bool>("migrated");
    QTest::newRow("own regular file, none yet") << "file" << false << true;
    QTest::newRow("the user's file wins") << "file" << true << false;
    QTest::newRow("a link is not followed") << "link" << false << false;
    QTest::newRow("another user's file") << "foreign" << false << false;
}

// A vedomix.cfg that an earlier version left in the current folder is read
// once and copied to the user's folder; the current folder is never written.
void TestSettings::oldFileInCurrentFolder() {
    QFETCH(QString, kind);
    QFETCH(bool, haveNew);
    QFETCH(bool, migrated);
    ScopedCurrentDir cwd;
    const QByteArray old = "\x05Pycckue bykBbI";
    const QByteArray mine = QByteArray(1, '\0') + "Default Assignment";
    if (kind == QLatin1String("link")) {
        WriteBytes(cwd.file("elsewhere.cfg"), old);
        QVERIFY(QFile::link(cwd.file("elsewhere.cfg"), cwd.file("vedomix.cfg")));
    } else {
        WriteBytes(cwd.file("vedomix.cfg"), old);
    }
    if (kind == QLatin1String("foreign")) {
        if (::geteuid() != 0) {
            QSKIP("only root can give a file to another user");
        }
        QCOMPARE(::chown(QFile::encodeName(cwd.file("vedomix.cfg")).constData(), 65534, 65534), 0);
    }
    if (haveNew) {
        WriteBytes(cwd.settingsFile(), mine);
    }
    auto page = std::make_unique<TfmMainPage>();
    QCOMPARE(int{page->UseTempFiles}, migrated ? 5 : haveNew ? 0 : 1);
    QCOMPARE(page->AssignmentName, std::string(migrated ? "Pycckue bykBbI" : "Default Assignment"));
    if (migrated) {
        // Copied at once, so a run that never ends cleanly reads it once too.
        QCOMPARE(ReadBytes(cwd.settingsFile()), old);
    }
    page.reset();
    QCOMPARE(ReadBytes(cwd.file("vedomix.cfg")), old);
    QCOMPARE(ReadBytes(cwd.settingsFile()), migrated  ? old
                                            : haveNew ? mine
                                                      : "\x01" + QByteArray("Default Assignment"));
}

void TestSettings::readTableFromFileRefusals() {
    ScopedCurrentDir cwd;
    auto page = std::make_unique<TfmMainPage>();
    const std::string nameBefore = page->AssignmentName;
    AssignmentTable table;
    CopyTable(table, LookalikeTable);

    // Existing, readable files whose paths cannot be kept as a table name.
    const QString notCp1251 = cwd.file(QStringLiteral("表.vtb"));
    WriteBytes(notCp1251, kTenEntries);
    QString deep = cwd.path();
    while (Cp1251(deep).size() <= 255) {
        deep += QStringLiteral("/каталог");
        QVERIFY(QDir().mkdir(deep));
    }
    const QString tooLong = deep + QStringLiteral("/t.vtb");
    WriteBytes(tooLong, kTenEntries);

    struct Refused {
        QString path;
        QString says;
    };
    for (const Refused& r : {Refused{notCp1251, QStringLiteral("Windows-1251")},
                             Refused{tooLong, QStringLiteral("255 байт")}}) {
        try {
            TfmAssignment::ReadTableFromFile(r.path, table);
            QFAIL(qPrintable("no refusal for " + r.path));
        } catch (const FileError&) {
            QFAIL("refused as a file error");
        } catch (const std::runtime_error& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(text.contains(r.says) && text.contains(r.path), qPrintable(text));
        }
        QCOMPARE(page->AssignmentName, nameBefore);
        QVERIFY(SameEffectiveTexts(table, LookalikeTable));
    }

    // Files that cannot be read: the file error, with the path.
    const QString folder = cwd.file(QStringLiteral("папка.vtb"));
    QVERIFY(QDir().mkdir(folder));
    for (const QString& path : {cwd.file(QStringLiteral("нет такого.vtb")), folder}) {
        try {
            TfmAssignment::ReadTableFromFile(path, table);
            QFAIL(qPrintable("no error for " + path));
        } catch (const FileError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "Cannot open file " + path);
        }
        QCOMPARE(page->AssignmentName, nameBefore);
        QVERIFY(SameEffectiveTexts(table, LookalikeTable));
    }
}

void TestSettings::readTableFromFileReads() {
    ScopedCurrentDir cwd;
    auto page = std::make_unique<TfmMainPage>();
    const QString path = cwd.file(QStringLiteral("Моя таблица.vtb"));
    WriteBytes(path, "; only a comment\r\n");
    AssignmentTable table;
    CopyTable(table, LookalikeTable);
    // No token at all: the table stays, the name still becomes the path.
    TfmAssignment::ReadTableFromFile(path, table);
    QCOMPARE(QByteArray::fromStdString(page->AssignmentName), Cp1251(path));
    QVERIFY(SameEffectiveTexts(table, LookalikeTable));
    QCOMPARE(PathFromTableName(page->AssignmentName), path);

    WriteBytes(path, kTenEntries);
    TfmAssignment::ReadTableFromFile(path, table);
    for (int i = 0; i < kEntryCount; ++i) {
        const std::string expected =
            i < 10 ? std::string(1, static_cast<char>('A' + i)) : Text(LookalikeTable[i]);
        QCOMPARE(Text(table[i]), expected);
    }
    // The name survives the next start.
    page.reset();
    auto next = std::make_unique<TfmMainPage>();
    QCOMPARE(QByteArray::fromStdString(next->AssignmentName), Cp1251(path));
    QVERIFY(IsTenEntryTable(next->Assignment));
}

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
