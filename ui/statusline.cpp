#include "ui/statusline.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

namespace vedomix {

TStatusLine::TStatusLine(QPlainTextEdit* editor, QWidget* parent)
    : QStatusBar(parent), editor_(editor) {
    setObjectName(QStringLiteral("stStatus"));
    setSizeGripEnabled(true);
    lbCaret = new QLabel(this);
    lbCaret->setObjectName(QStringLiteral("lbCaret"));
    bbEncoding = new QToolButton(this);
    bbEncoding->setObjectName(QStringLiteral("bbEncoding"));
    bbEncoding->setAutoRaise(true);
    bbEncoding->setFocusPolicy(Qt::NoFocus);
    bbEncoding->setToolTip(
        QStringLiteral("Кодировка файла: открыть заново или сохранить в другой"));
    lbLineEnds = new QLabel(this);
    lbLineEnds->setObjectName(QStringLiteral("lbLineEnds"));
    lbLineEnds->setToolTip(QStringLiteral("Концы строк файла"));
    lbModified = new QLabel(this);
    lbModified->setObjectName(QStringLiteral("lbModified"));
    addWidget(lbCaret, 1);
    addPermanentWidget(lbModified);
    addPermanentWidget(bbEncoding);
    addPermanentWidget(lbLineEnds);

    pmEncoding = new QMenu(this);
    pmEncoding->setObjectName(QStringLiteral("pmEncoding"));
    reopenTitle_ = pmEncoding->addSection(QStringLiteral("Открыть заново в кодировке"));
    const auto addReopen = [this](const char* name, const QString& caption, Encoding encoding,
                                  bool dos) {
        QAction* action = pmEncoding->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, encoding, dos] { emit reopenRequested(encoding, dos); });
        reopen_ << action;
    };
    addReopen("miReopen1251", QStringLiteral("Windows-1251"), Encoding::Cp1251, false);
    addReopen("miReopenUtf8", QStringLiteral("UTF-8"), Encoding::Utf8, false);
    addReopen("miReopen866", QStringLiteral("DOS (866)"), Encoding::Cp1251, true);
    pmEncoding->addSection(QStringLiteral("Сохранить в кодировке"));
    const auto addSave = [this](const char* name, const QString& caption, Encoding encoding) {
        QAction* action = pmEncoding->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, encoding] { emit saveRequested(encoding); });
    };
    addSave("miSave1251", QStringLiteral("Windows-1251"), Encoding::Cp1251);
    addSave("miSaveUtf8", QStringLiteral("UTF-8"), Encoding::Utf8);
    connect(bbEncoding, &QToolButton::clicked, this,
            [this] { pmEncoding->popup(bbEncoding->mapToGlobal(QPoint(0, 0))); });

    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, [this] { ShowCaret(); });
    ShowCaret();
}

QString TStatusLine::EncodingName(const TextFormat& format, bool binary) {
    if (binary) {
        return QStringLiteral("Двоичный файл");
    }
    if (format.encoding == Encoding::Utf8) {
        return format.bom ? QStringLiteral("UTF-8 с BOM") : QStringLiteral("UTF-8");
    }
    return QStringLiteral("Windows-1251");
}

QString TStatusLine::LineEndName(LineEnd lineEnd) {
    switch (lineEnd) {
        case LineEnd::CrLf:
            return QStringLiteral("CR LF");
        case LineEnd::Lf:
            return QStringLiteral("LF");
        case LineEnd::Cr:
            return QStringLiteral("CR");
    }
    return {};
}

void TStatusLine::ShowDocument(const TextFormat& format, bool binary, bool modified, bool hasFile) {
    bbEncoding->setText(EncodingName(format, binary));
    lbLineEnds->setText(binary ? QString() : LineEndName(format.lineEnd));
    lbLineEnds->setVisible(!binary);
    ShowModified(modified);
    reopenTitle_->setVisible(hasFile);
    for (QAction* action : reopen_) {
        action->setVisible(hasFile);
    }
}

void TStatusLine::ShowModified(bool modified) {
    lbModified->setText(modified ? QStringLiteral("Изменён") : QString());
}

void TStatusLine::ShowCaret() {
    const QTextCursor cursor = editor_->textCursor();
    const QTextBlock block = cursor.block();
    // The column counts characters: a surrogate pair is one. A very long
    // line is not copied on every key; its column counts units.
    qsizetype column = cursor.positionInBlock();
    if (block.length() <= 64 * 1024) {
        const QString line = block.text().left(column);
        for (const QChar ch : line) {
            if (ch.isLowSurrogate()) {
                --column;
            }
        }
    }
    lbCaret->setText(
        QStringLiteral("Стр %1, стлб %2").arg(block.blockNumber() + 1).arg(column + 1));
}

}  // namespace vedomix
