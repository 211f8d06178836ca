#include "tests/ui/support/fixture.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSettings>
#include <QTest>

#include <memory>
#include <string>

#include "core/textfile.h"
#include "tests/ui/support/modal_script.h"

namespace vedomix::testing {

ScopedCurrentDir::ScopedCurrentDir()
    : previous_(QDir::currentPath()),
      previousConfig_(qgetenv("XDG_CONFIG_HOME")),
      previousData_(qgetenv("XDG_DATA_HOME")),
      previousState_(qgetenv("XDG_STATE_HOME")) {
    // Qt's own settings (the file dialogs' history) fix their folder once and
    // are written at exit: keep them in the folder the test run was given,
    // not in this test's folder, which would be made again after it is gone.
    static const bool qtSettingsKept = [config = previousConfig_] {
        if (!config.isEmpty()) {
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                               QFile::decodeName(config));
        }
        return true;
    }();
    (void)qtSettingsKept;
    QDir::setCurrent(dir_.path());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("data"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("state"))));
}

ScopedCurrentDir::~ScopedCurrentDir() {
    CancelPendingModals();
    QDir::setCurrent(previous_);
    qputenv("XDG_CONFIG_HOME", previousConfig_);
    qputenv("XDG_DATA_HOME", previousData_);
    qputenv("XDG_STATE_HOME", previousState_);
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray Cp1251(const QString& text) {
    std::string bytes;
    EncodeCp1251(text.toStdU16String(), bytes);
    return QByteArray::fromStdString(bytes);
}

std::unique_ptr<TfmMainPage> NewMainPage() {
    auto page = std::make_unique<TfmMainPage>();
    page->show();
    page->activateWindow();
    return page;
}

void AnswerSystems(const QString& name, bool* seen) {
    OnNextModal(
        [name, seen](QWidget* modal) {
            if (seen != nullptr) {
                *seen = true;
            }
            if (name.isEmpty()) {
                PressStandardButton(modal, QDialogButtonBox::Cancel);
                return;
            }
            auto* list = modal->findChild<QListWidget*>(QStringLiteral("lbSystems"));
            QVERIFY(list != nullptr);
            const QList<QListWidgetItem*> found =
                list->findItems(name + QStringLiteral(" — "), Qt::MatchStartsWith);
            QCOMPARE(found.size(), 1);
            list->setCurrentItem(found.first());
            PressStandardButton(modal, QDialogButtonBox::Ok);
        },
        10000, [](QWidget* modal) { return modal->objectName() == QStringLiteral("fmSystems"); });
}

}  // namespace vedomix::testing
