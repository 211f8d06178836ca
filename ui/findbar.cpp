#include "ui/findbar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <vector>

#include "ui/window_helpers.h"

namespace vedomix {
namespace {

std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.constData()),
            static_cast<std::size_t>(text.size())};
}

QToolButton* NewButton(QWidget* parent, const char* name, const QString& caption,
                       const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& caption) {
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QString::fromLatin1(name));
    return check;
}

}  // namespace

TFindBar::TFindBar(QPlainTextEdit* editor, QWidget* parent) : QFrame(parent), editor_(editor) {
    setObjectName(QStringLiteral("pnFind"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);

    auto* lbFind = new QLabel(QStringLiteral("&Найти:"), this);
    lbFind->setObjectName(QStringLiteral("lbFind"));
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    lbFind->setBuddy(edFind);
    bbFindPrevious = NewButton(this, "bbFindPrevious", QStringLiteral("▲"),
                               QStringLiteral("Найти предыдущее (Shift+Enter)"));
    bbFindNext =
        NewButton(this, "bbFindNext", QStringLiteral("▼"), QStringLiteral("Найти далее (Enter)"));
    lbMatches = new QLabel(this);
    lbMatches->setObjectName(QStringLiteral("lbMatches"));
    bbCloseFind =
        NewButton(this, "bbCloseFind", QStringLiteral("✕"), QStringLiteral("Закрыть (Esc)"));

    lbReplace = new QLabel(QStringLiteral("За&менить:"), this);
    lbReplace->setObjectName(QStringLiteral("lbReplace"));
    edReplace = new QLineEdit(this);
    edReplace->setObjectName(QStringLiteral("edReplace"));
    lbReplace->setBuddy(edReplace);
    bbReplace = NewButton(this, "bbReplace", QStringLiteral("Замени&ть"),
                          QStringLiteral("Заменить найденное и найти далее"));
    bbReplaceAll = NewButton(this, "bbReplaceAll", QStringLiteral("Заменить &все"),
                             QStringLiteral("Заменить все совпадения"));

    cbMatchCase = NewCheck(this, "cbMatchCase", QStringLiteral("&Учитывать регистр"));
    cbWholeWords = NewCheck(this, "cbWholeWords", QStringLiteral("Слова &целиком"));
    cbYoAsYe = NewCheck(this, "cbYoAsYe", QStringLiteral("Ё как &Е"));
    cbWrap = NewCheck(this, "cbWrap", QStringLiteral("С нача&ла"));
    cbWrap->setToolTip(QStringLiteral("Дойдя до конца текста, продолжать с начала"));
    cbWrap->setChecked(true);

    auto* options = new QHBoxLayout;
    options->setSpacing(8);
    for (QWidget* widget : {static_cast<QWidget*>(cbMatchCase), static_cast<QWidget*>(cbWholeWords),
                            static_cast<QWidget*>(cbYoAsYe), static_cast<QWidget*>(cbWrap)}) {
        options->addWidget(widget);
    }
    options->addStretch(1);
    options->addWidget(lbMatches);

    grid->addWidget(lbFind, 0, 0);
    grid->addWidget(edFind, 0, 1);
    grid->addWidget(bbFindPrevious, 0, 2);
    grid->addWidget(bbFindNext, 0, 3);
    grid->addWidget(bbCloseFind, 0, 5);
    grid->addWidget(lbReplace, 1, 0);
    grid->addWidget(edReplace, 1, 1);
    grid->addWidget(bbReplace, 1, 2, 1, 2);
    grid->addWidget(bbReplaceAll, 1, 4);
    grid->addLayout(options, 2, 0, 1, 6);
    grid->setColumnStretch(1, 1);

    edFind->installEventFilter(this);
    edReplace->installEventFilter(this);

    // The count follows the text, the options and the document, once per
    // burst of changes: on a big text one count is a whole pass.
    recount_ = new QTimer(this);
    recount_->setSingleShot(true);
    recount_->setInterval(0);
    connect(recount_, &QTimer::timeout, this, [this] { UpdateCount(); });
    const auto later = [this] {
        if (isVisible()) {
            recount_->start();
        }
    };
    connect(edFind, &QLineEdit::textChanged, this, later);
    for (QCheckBox* check : {cbMatchCase, cbWholeWords, cbYoAsYe}) {
        connect(check, &QCheckBox::toggled, this, later);
    }
    connect(editor_->document(), &QTextDocument::contentsChanged, this, [this, later] {
        textValid_ = false;
        text_ = QString();
        later();
    });

    connect(bbFindNext, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(bbFindPrevious, &QToolButton::clicked, this, [this] { FindPrevious(); });
    connect(bbReplace, &QToolButton::clicked, this, [this] { ReplaceOne(); });
    connect(bbReplaceAll, &QToolButton::clicked, this, [this] { ReplaceAll(); });
    connect(bbCloseFind, &QToolButton::clicked, this, [this] { Close(); });
    hide();
}

FindOptions TFindBar::Options() const {
    return {cbMatchCase->isChecked(), cbWholeWords->isChecked(), cbYoAsYe->isChecked()};
}

void TFindBar::Open(bool replace) {
    for (QWidget* widget :
         {static_cast<QWidget*>(lbReplace), static_cast<QWidget*>(edReplace),
          static_cast<QWidget*>(bbReplace), static_cast<QWidget*>(bbReplaceAll)}) {
        widget->setVisible(replace);
    }
    // The clear button's icon comes from the desktop's icon theme, whose
    // look-up costs the window's start a third of its time: made on first use.
    edFind->setClearButtonEnabled(true);
    const QString selected = editor_->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) {
        edFind->setText(selected);
    }
    show();
    edFind->setFocus(Qt::ShortcutFocusReason);
    edFind->selectAll();
    UpdateCount();
}

void TFindBar::Close() {
    hide();
    lbMatches->clear();
    text_ = QString();  // a big text's copy goes with the bar
    textValid_ = false;
    editor_->setFocus(Qt::OtherFocusReason);
}

const QString& TFindBar::Text() {
    if (!textValid_) {
        text_ = editor_->document()->toRawText();
        textValid_ = true;
    }
    return text_;
}

void TFindBar::Select(std::size_t at, std::size_t length) {
    QTextCursor cursor = editor_->textCursor();
    cursor.setPosition(static_cast<int>(at));
    cursor.setPosition(static_cast<int>(at + length), QTextCursor::KeepAnchor);
    editor_->setTextCursor(cursor);
    editor_->ensureCursorVisible();
}

bool TFindBar::SelectionIsMatch(const TextFinder& finder) {
    const QTextCursor cursor = editor_->textCursor();
    const auto start = static_cast<std::size_t>(cursor.selectionStart());
    const auto end = static_cast<std::size_t>(cursor.selectionEnd());
    return end - start == finder.length() && finder.FindNext(View(Text()), start) == start;
}

bool TFindBar::FindNext() { return Find(false); }

bool TFindBar::FindPrevious() { return Find(true); }

bool TFindBar::Find(bool backward) {
    const TextFinder finder(View(edFind->text()), Options());
    const std::u16string_view text = View(Text());
    const auto search = [&](std::size_t from) {
        return backward ? finder.FindPrevious(text, from) : finder.FindNext(text, from);
    };
    const QTextCursor cursor = editor_->textCursor();
    std::size_t at = search(
        static_cast<std::size_t>(backward ? cursor.selectionStart() : cursor.selectionEnd()));
    if (at == kNotFound && cbWrap->isChecked()) {
        at = search(backward ? text.size() : 0);
    }
    if (at == kNotFound) {
        UpdateCount();
        return false;
    }
    Select(at, finder.length());
    ShowPlace(finder, at);
    return true;
}

void TFindBar::ReplaceOne() {
    const TextFinder finder(View(edFind->text()), Options());
    if (finder.length() > 0 && SelectionIsMatch(finder)) {
        editor_->textCursor().insertText(edReplace->text());
    }
    FindNext();
}

std::size_t TFindBar::ReplaceAll() {
    const TextFinder finder(View(edFind->text()), Options());
    const std::u16string_view text = View(Text());
    const BusyCursor busy(static_cast<qsizetype>(text.size()));
    const std::size_t first = finder.FindNext(text, 0);
    if (first == kNotFound) {
        UpdateCount();
        return 0;
    }
    const std::size_t last = finder.FindPrevious(text, text.size());
    const std::size_t end = last + finder.length();
    // One edit (one step of the editor's undo) either way. An edit where a
    // match stands costs the editor about as much as rebuilding a whole
    // line: a few matches are edited in place, from the last one back so
    // that the places found stay right; many, in the stretch from the first
    // match to the end of the last one, built once and put in whole.
    QTextCursor cursor(editor_->document());
    const auto lines = static_cast<std::size_t>(
        cursor.document()->findBlock(static_cast<int>(end)).blockNumber() -
        cursor.document()->findBlock(static_cast<int>(first)).blockNumber() + 1);
    std::vector<std::size_t> places;
    for (std::size_t at = first; at != kNotFound && places.size() <= lines / 2;
         at = finder.FindNext(text, at + finder.length())) {
        places.push_back(at);
    }
    const QString replacement = edReplace->text();
    std::size_t count = 0;
    cursor.beginEditBlock();
    if (places.size() <= lines / 2) {
        for (auto at = places.rbegin(); at != places.rend(); ++at) {
            cursor.setPosition(static_cast<int>(*at));
            cursor.setPosition(static_cast<int>(*at + finder.length()), QTextCursor::KeepAnchor);
            cursor.insertText(replacement);
        }
        count = places.size();
        cursor.setPosition(static_cast<int>(
            end + count * static_cast<std::size_t>(replacement.size()) - count * finder.length()));
    } else {
        const std::u16string piece =
            finder.ReplaceAll(text.substr(first, end - first), View(replacement), count);
        cursor.setPosition(static_cast<int>(first));
        cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
        cursor.insertText(QString::fromStdU16String(piece));
    }
    cursor.endEditBlock();
    editor_->setTextCursor(cursor);
    recount_->stop();  // nothing is left to count: say what was done instead
    lbMatches->setText(QStringLiteral("Заменено: %1").arg(count));
    return count;
}

void TFindBar::UpdateCount() {
    if (!isVisible() || edFind->text().isEmpty()) {
        lbMatches->clear();
        return;
    }
    const TextFinder finder(View(edFind->text()), Options());
    const std::size_t count = finder.Count(View(Text()));
    lbMatches->setText(count == 0 ? QStringLiteral("Не найдено")
                                  : QStringLiteral("Найдено: %1").arg(count));
}

void TFindBar::ShowPlace(const TextFinder& finder, std::size_t at) {
    // The matches before this one, and the rest: "3 из 12".
    const std::u16string_view text = View(Text());
    std::size_t before = 0;
    std::size_t from = finder.FindNext(text, 0);
    for (; from != kNotFound && from < at; from = finder.FindNext(text, from + finder.length())) {
        ++before;
    }
    std::size_t count = before;
    for (; from != kNotFound; from = finder.FindNext(text, from + finder.length())) {
        ++count;
    }
    lbMatches->setText(QStringLiteral("%1 из %2").arg(before + 1).arg(count));
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == edReplace) {
                ReplaceOne();
            } else if ((key->modifiers() & Qt::ShiftModifier) != 0) {
                FindPrevious();
            } else {
                FindNext();
            }
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace vedomix
