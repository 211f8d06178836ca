// Shared helpers for the window tests: a private current directory per test,
// driving a dialog, reading and writing files.
#pragma once

#include <QAction>
#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "tests/ui/support/keyboard.h"
#include "tests/ui/support/modal_script.h"
#include "ui/mainpage.h"

namespace vedomix::testing {

// Runs each test in a fresh temporary current directory, with the user's
// configuration and data folders (XDG_CONFIG_HOME, XDG_DATA_HOME) inside it,
// so the settings file the window writes at exit lands there. When it goes,
// answers to modal boxes that never came are dropped.
class ScopedCurrentDir {
public:
    ScopedCurrentDir();
    ~ScopedCurrentDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // The user's settings file, where the window reads and writes it.
    QString settingsFile() const {
        return dir_.filePath(QStringLiteral("config/vedomix/vedomix.cfg"));
    }
    // The list of recent files.
    QString recentFiles() const {
        return dir_.filePath(QStringLiteral("state/vedomix/recent-files"));
    }
    // The user's own table folder.
    QString userTables() const { return dir_.filePath(QStringLiteral("data/vedomix/tables")); }

private:
    QTemporaryDir dir_;
    QString previous_;
    QByteArray previousConfig_;
    QByteArray previousData_;
    QByteArray previousState_;
};

// Opens a dialog through `command` and runs `drive` on it once it is active;
// `drive` must end it. Returns whether a dialog of type T appeared and was
// ended (one left open is rejected, so a test fails instead of hanging).
template <typename T>
bool RunDialog(QAction* command, const std::function<void(T*)>& drive) {
    bool ran = false;
    bool ended = true;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<T*>(modal);
        if (dialog == nullptr) {
            modal->close();
            return;
        }
        ran = true;
        if (!QTest::qWaitForWindowActive(dialog)) {  // keys and focus as a user meets them
            qWarning("the dialog did not become active");
        }
        drive(dialog);
        if (dialog->isVisible()) {
            ended = false;
            dialog->done(QDialog::Rejected);
        }
    });
    command->trigger();
    return ran && ended;
}

std::unique_ptr<TfmMainPage> NewMainPage();

// A file's bytes, or "<unreadable>" when it cannot be read (so a missing file
// never compares equal to an empty one).
QByteArray ReadBytes(const QString& path);
// Writes the bytes, replacing the file (its folder made when missing); a
// failure fails the calling test.
void WriteBytes(const QString& path, const QByteArray& bytes);
// The text in code page 1251 ("?" for what it lacks).
QByteArray Cp1251(const QString& text);

// Answers the next list of systems (fmSystems): picks the one named `name` and
// presses OK, or cancels when `name` is empty; sets *seen when it came.
void AnswerSystems(const QString& name, bool* seen = nullptr);

}  // namespace vedomix::testing
