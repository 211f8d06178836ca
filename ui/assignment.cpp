/*
 * Lets the user choose and edit what each Russian letter is replaced with, and shows the effect on
 * a sample at once. A radio choice sets WorkTable or WorkSystem, AssignmentToTable copies it into
 * the grid, and the cells then hold the edits, from which WorkRule builds the rule. Typing travels
 * through EditorChanged and the editTextStored signal to sgAssignmentSetEditText, then
 * UpdatePreview. The working state is in namespace-level variables that FormShow reloads from the
 * main page. The main page's table name changes while the dialog is still open, so reject puts
 * SavedName back.
 */
#include "ui/assignment.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>

#include "core/codepage.h"
#include "core/paths.h"
#include "core/textfile.h"
#include "core/translit.h"
#include "platform/messagebox.h"
#include "ui/cellview.h"
#include "ui/command.h"
#include "ui/filedialog.h"
#include "ui/mainpage.h"
#include "ui/radiogroup.h"
#include "ui/svgicon.h"
#include "ui/tablenames.h"
#include "ui/window_helpers.h"

namespace vedomix {

TfmAssignment* fmAssignment = nullptr;

// Source for filling the grid while WorkSystem is null. Edits in the grid are not written back
// here; GridTable collects them from the cells.
AssignmentTable WorkTable{};
// The main page's table name as it was when the dialog was shown, for bbCancelClick to restore.
std::string SavedName;
// The radio item of the last choice that went through, to which a cancelled or refused choice
// returns.
int PrevIndex = 0;
// The radio item at show time; unlike PrevIndex it does not follow later choices.
int InitialIndex = 0;
// False while code sets the radio group itself: rgReplaceClick and ChooseSystemAgain then return
// at once, so no table is loaded and no chooser opens.
bool ClicksArmed = false;
// The system in use, or null while a plain table is. The dialog does not own it: it comes from
// Systems() or from the main page.
const SystemData* WorkSystem = nullptr;
// True when the cells differ from the letters of WorkSystem. The cells then count as an own table
// and the system's context rules are off.
bool WorkOwn = false;

namespace {

constexpr int kColumns = 33;
// Row 0 is the header with the letters, row 1 holds the replacements of the capitals and row 2
// those of the small letters. The 33 columns are Ё and then А to Я.
constexpr int kRows = 3;

QString EntryText(const Replacement& entry) {
    return QString::fromStdU16String(DecodeCp1251(ReplacementText(entry)));
}

// Writes straight to the main page, before OK is pressed; without a main page the name is dropped.
void SetAssignmentName(std::string_view name) {
    if (fmMainPage != nullptr) {
        fmMainPage->AssignmentName = std::string(name);
    }
}

// The caption of a cell for messages: the letter whose entry it holds.
QString CellLetter(int col, int row) {
    // In code page 1251 Ё (0xA8) and ё (0xB8) lie apart from the other letters, so column 0 is a
    // special case. Column 1 gives 0xBF + 1 = 0xC0, А, and column 32 gives 0xDF, Я. The small
    // letters are 0x20 higher, so column 1 in row 2 is 0xE0, а.
    const unsigned char capital = col == 0 ? 0xA8 : static_cast<unsigned char>(0xBF + col);
    const unsigned char letter =
        row == 2 ? (col == 0 ? 0xB8 : static_cast<unsigned char>(capital + 0x20)) : capital;
    return QString(QChar(Cp1251ToUnicode(letter)));
}

}  // namespace

// Lowers one UTF-16 unit at a time with the character overload, so the length of the text stays
// the same.
QString LowerCp1251(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        c = QChar(LowerCp1251(c.unicode()));
    }
    return result;
}

// ---------------------------------------------------------------------------
// The grid

// A plain line editor per cell that reports every change the user makes.
// Cells draw their whole text, with the marks of invisible characters in a
// colour of their own.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text taken out, the style paints just the background, selection and focus. The
        // text is drawn piece by piece below, because a single drawControl call has one text
        // colour and the marks need their own.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        area.adjust(TextMargin(widget), 0, -TextMargin(widget), 0);
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active)
                                               ? QPalette::Active
                                               : QPalette::Inactive;
        const bool selected = (opt.state & QStyle::State_Selected) != 0;
        const QColor letters =
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        QColor marks = opt.palette.color(group, QPalette::Link);
        // The link colour could be hard to read on the highlight, so a selected cell shows its
        // marks in the letters' colour at 60 percent opacity.
        if (selected) {
            marks = letters;
            marks.setAlphaF(0.6f);
        }
        painter->save();
        painter->setFont(opt.font);
        // Text wider than the cell must not run into the next column.
        painter->setClipRect(area);
        int x = area.left();
        for (const CellPiece& piece : VisibleCellText(text)) {
            painter->setPen(piece.mark ? marks : letters);
            // QRect::right() is the last pixel inside the rectangle, hence the + 1: with right at
            // 26 and x at 13 there are 14 pixels left.
            painter->drawText(QRect(x, area.top(), area.right() - x + 1, area.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece.text);
            x += opt.fontMetrics.horizontalAdvance(piece.text);
        }
        painter->restore();
    }

    // Measures the same pieces that paint draws, so that a fitted column has room for the marks
    // too. Pieces of 18 pixels with a margin of 3 give 18 + 6 + 2 = 26. The height is the base
    // class's.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        int width = 0;
        for (const CellPiece& piece : VisibleCellText(opt.text)) {
            width += opt.fontMetrics.horizontalAdvance(piece.text);
        }
        const QSize base = QStyledItemDelegate::sizeHint(option, index);
        return {width + 2 * TextMargin(opt.widget) + 2, base.height()};
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("InplaceEditor"));
        editor->setFrame(false);
        const int col = index.column();
        // The model has no row for the header, while the grid's own numbering counts it as row 0,
        // so model row 0 is grid row 1.
        const int row = index.row() + 1;
        // closeEditor reads the cell back from these properties and reports no text for an editor
        // without them.
        editor->setProperty("gridCol", col);
        editor->setProperty("gridRow", row);
        TStringGrid* grid = grid_;
        // textEdited comes from the user only, never from setText.
        connect(editor, &QLineEdit::textEdited, grid,
                [grid, col, row](const QString& text) { grid->EditorChanged(col, row, text); });
        grid->EditorOpened(editor, col, row);
        return editor;
    }

private:
    // One pixel more than the style's focus margin. paint and sizeHint must use the same value, or
    // fitted columns could cut the text.
    static int TextMargin(const QWidget* widget) {
        const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    }

    TStringGrid* grid_;
};

// The row count includes the header, so the table widget itself gets one row fewer: 3 gives 2.
TStringGrid::TStringGrid(int columns, int rows, QWidget* parent)
    : QTableWidget(rows - 1, columns, parent) {
    setItemDelegate(new GridDelegate(this));
    verticalHeader()->hide();
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultSectionSize(30);
    header->setMinimumSectionSize(10);
    header->setFixedHeight(24);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(24);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    // Arrows move between cells; Tab goes on to the dialog's other controls.
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    // A new QTableWidget has no items, and SetCells gives up on a missing one. Creating them all
    // here is what lets later writes take effect.
    for (int col = 0; col < columns; ++col) {
        setHorizontalHeaderItem(col, new QTableWidgetItem());
        for (int r = 0; r < rows - 1; ++r) {
            setItem(r, col, new QTableWidgetItem());
        }
    }
    setCurrentCell(0, 0);
}

// Row 0 reads the header and the rows from 1 up read the table; a cell without an item reads as
// empty text.
QString TStringGrid::Cells(int col, int row) const {
    const QTableWidgetItem* cell = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return cell != nullptr ? cell->text() : QString();
}

// Writes a cell without emitting editTextStored, so code can fill the grid without starting
// another round of edit handling. Columns can only grow here; FitColumnsToContents is what narrows
// them.
void TStringGrid::SetCells(int col, int row, const QString& text) {
    QTableWidgetItem* cell = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    if (cell == nullptr) {
        return;
    }
    cell->setText(text);
    if (row > 0) {
        cell->setToolTip(CellToolTip(CellLetter(col, row).at(0), text));
        if (columnWidth(col) < NeededWidth(col)) {
            setColumnWidth(col, NeededWidth(col));  // the text grows as it is typed
        }
    }
}

// The largest of 30 pixels, the widest cell as GridDelegate::sizeHint measures it, and the header.
// A cell hint of 26 still gives 30, and one of 48 gives at least 48.
int TStringGrid::NeededWidth(int col) const {
    return std::max({30, sizeHintForColumn(col), horizontalHeader()->sectionSizeHint(col)});
}

void TStringGrid::FitColumnsToContents() {
    for (int col = 0; col < columnCount(); ++col) {
        setColumnWidth(col, NeededWidth(col));
    }
}

void TStringGrid::EditorOpened(QWidget* editor, int /*col*/, int /*row*/) { editor_ = editor; }

void TStringGrid::EditorChanged(int col, int row, const QString& text) {
    // The cell must hold the new text before the signal goes out, because the handler compares the
    // whole grid with the system's letters.
    SetCells(col, row, text);
    emit editTextStored(col, row, text);
}

// Runs for editors closed by the view as well as by FinishEditing. Changes were stored as they
// were typed, so leaving the cell with Esc keeps the typed text.
void TStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor != nullptr && editor->property("gridRow").isValid()) {
        const int col = editor->property("gridCol").toInt();
        const int row = editor->property("gridRow").toInt();
        // The editor is forgotten before the signal goes out, so a FinishEditing called while it
        // is handled does not close this one a second time.
        if (editor == editor_) {
            editor_ = nullptr;
        }
        // Once more as the editor closes, with what the cell holds now.
        emit editTextStored(col, row, Cells(col, row));
    }
    QTableWidget::closeEditor(editor, hint);
}

void TStringGrid::FinishEditing() {
    if (QWidget* editor = editor_) {
        // The commit comes first because closeEditor reports the text of the cell, not of the
        // editor.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// ---------------------------------------------------------------------------
// The dialog

TfmAssignment::TfmAssignment(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmAssignment"));
    setWindowTitle(QStringLiteral("Таблица соответствий"));
    SetUpDialog(this);

    sgAssignment = new TStringGrid(kColumns, kRows, this);
    sgAssignment->setObjectName(QStringLiteral("sgAssignment"));
    sgAssignment->setGeometry(0, 0, 593, 95);  // widened below with the panel
    connect(sgAssignment, &TStringGrid::editTextStored, this,
            [this](int col, int row, const QString& value) {
                // The order matters: the first step fills the small letter's cell and settles
                // WorkOwn, and the preview reads both through WorkRule.
                RunCommand([&] {
                    sgAssignmentSetEditText(col, row, value);
                    UpdatePreview();
                });
            });

    pnPreview = new QFrame(this);
    pnPreview->setObjectName(QStringLiteral("pnPreview"));
    pnPreview->move(0, 95);
    lbSample = new QLabel(QStringLiteral("&Образец:"), pnPreview);
    lbSample->setObjectName(QStringLiteral("lbSample"));
    // The sample is in place before textChanged is connected, so setting it does not start a
    // preview while the dialog is half built.
    edSample = new QLineEdit(DefaultSample(), pnPreview);
    edSample->setObjectName(QStringLiteral("edSample"));
    edSample->setCursorPosition(0);
    lbSample->setBuddy(edSample);
    lbSampleTranslation = new QLabel(QStringLiteral("&Перевод:"), pnPreview);
    lbSampleTranslation->setObjectName(QStringLiteral("lbSampleTranslation"));
    edSampleTranslation = new QLineEdit(pnPreview);
    edSampleTranslation->setObjectName(QStringLiteral("edSampleTranslation"));
    edSampleTranslation->setReadOnly(true);
    lbSampleTranslation->setBuddy(edSampleTranslation);
    connect(edSample, &QLineEdit::textChanged, this,
            [this] { RunCommand([this] { UpdatePreview(); }); });

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);

    bbTableLoad = new QPushButton(SvgIcon(QStringLiteral(":/icons/tableload.svg")),
                                  QStringLiteral("&Загрузка таблицы из файла"), Panel1);
    bbTableLoad->setObjectName(QStringLiteral("bbTableLoad"));
    bbTableLoad->setGeometry(24, 21, 193, 27);
    bbTableLoad->setIconSize(QSize(16, 16));
    connect(bbTableLoad, &QPushButton::clicked, this,
            [this] { RunCommand([this] { bbTableLoadClick(); }); });

    rgReplace = new TRadioGroup(QStringLiteral("Замена "),
                                {QStringLiteral("По &умолчанию"), QStringLiteral("&Pycckue bykBbI"),
                                 QStringLiteral("&Другая..."), QStringLiteral("&Система...")},
                                Panel1);
    rgReplace->setObjectName(QStringLiteral("rgReplace"));
    // Designed as 121 x 57 for a small font; grown where this one needs more.
    const QSize group = rgReplace->FittingSize(QSize(121, 57));
    rgReplace->setGeometry(244, 2, group.width(), group.height());
    // The group starts at x = 244 and needs 16 pixels before OK, planned at 391. A group 160 wide
    // gives 244 + 160 + 16 - 391 = 29, so OK, Cancel and the right edge move by 29. At the planned
    // 121 the sum is -10 and nothing moves.
    const int shift = std::max(0, 244 + group.width() + 16 - 391);  // keep OK clear of the group
    const int width = 593 + shift;
    // At least the planned 66 pixels, or the group's height with 2 above and 7 below: a group 80
    // high gives 89.
    const int panelHeight = std::max(161 - 95, 2 + group.height() + 7);
    // Set before the signals are connected, so no click handling runs from the constructor.
    rgReplace->setItemIndex(0);
    connect(rgReplace, &TRadioGroup::clicked, this,
            [this] { RunCommand([this] { rgReplaceClick(); }); });
    // The system item opens a chooser, so clicking it while it is already chosen has to offer the
    // list again. The other items need no second action.
    connect(rgReplace, &TRadioGroup::clickedAgain, this, [this](int index) {
        if (index == kSystemItem) {
            RunCommand([this] { ChooseSystemAgain(); });
        }
    });

    bbOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"),
                           Panel1);
    bbOK->setObjectName(QStringLiteral("bbOK"));
    bbOK->setGeometry(391 + shift, 21, 75, 27);
    bbOK->setDefault(true);
    connect(bbOK, &QPushButton::clicked, this, &TfmAssignment::accept);

    bbCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                               QStringLiteral("Отмена"), Panel1);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    bbCancel->setGeometry(495 + shift, 21, 75, 27);
    connect(bbCancel, &QPushButton::clicked, this, &TfmAssignment::reject);

    // The preview: two lines of label and text, between the grid and the panel.
    const int labelWidth =
        std::max(lbSample->sizeHint().width(), lbSampleTranslation->sizeHint().width());
    const int line = edSample->sizeHint().height();
    const int textX = 8 + labelWidth + 6;
    lbSample->setGeometry(8, 4, labelWidth, line);
    edSample->setGeometry(textX, 4, width - textX - 8, line);
    lbSampleTranslation->setGeometry(8, 4 + line + 3, labelWidth, line);
    edSampleTranslation->setGeometry(textX, 4 + line + 3, width - textX - 8, line);
    // Margins of 4 above and below, two lines and a gap of 3: lines of 22 pixels give 4 + 44 + 3 +
    // 4 = 55, and the panel then starts at 95 + 55 = 150.
    const int previewHeight = 4 + 2 * line + 3 + 4;
    pnPreview->resize(width, previewHeight);

    Panel1->setGeometry(0, 95 + previewHeight, width, panelHeight);
    // For a panel of 89 pixels dy is (89 - 66) / 2 = 11, and the buttons go from y = 21 to 32.
    const int dy = (panelHeight - (161 - 95)) / 2;  // the buttons stay centred in a taller panel
    for (QPushButton* button : {bbTableLoad, bbOK, bbCancel}) {
        button->move(button->x(), button->y() + dy);
    }
    sgAssignment->resize(width, 95);
    lbSystem = new QLabel(this);
    lbSystem->setObjectName(QStringLiteral("lbSystem"));
    lbSystem->setWordWrap(true);
    lbSystem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbSystem->setTextFormat(Qt::PlainText);
    // Room for three lines of text. ShowSystemLine cuts its text to three lines as well, so the
    // two must change together.
    const int lineHeight = 3 * lbSystem->fontMetrics().lineSpacing() + 8;
    lbSystem->setGeometry(6, 95 + previewHeight + panelHeight + 2, width - 12, lineHeight);
    // Kept apart from the height of the system line, because that line is visible only while a
    // system is in use.
    heightWithoutSystem_ = 95 + previewHeight + panelHeight;
    systemLineHeight_ = lineHeight + 4;
    lbSystem->hide();
    AddTableFileControls(QSize(width, heightWithoutSystem_ + systemLineHeight_));

    dlLoadTable = new QFileDialog(this);
    dlLoadTable->setObjectName(QStringLiteral("dlLoadTable"));
    dlLoadTable->setOption(QFileDialog::DontUseNativeDialog, true);
    CloseCompletionWithDialog(dlLoadTable);
    dlLoadTable->setAcceptMode(QFileDialog::AcceptOpen);
    dlLoadTable->setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    dlLoadTable->setNameFilter(QStringLiteral("Таблицы соответствий Vedomix (*.vtb)"));

    QWidget::setTabOrder(sgAssignment, bbOK);
    QWidget::setTabOrder(bbOK, bbCancel);
    QWidget::setTabOrder(bbCancel, bbTableLoad);
    // The chain runs through bbTableSave, so that button must exist by this point.
    QWidget::setTabOrder(bbTableLoad, bbTableSave);
    QWidget* last = bbTableSave;
    for (int i = 0; i < rgReplace->count(); ++i) {
        QWidget::setTabOrder(last, rgReplace->button(i));
        last = rgReplace->button(i);
    }
    QWidget::setTabOrder(last, edSample);
    QWidget::setTabOrder(edSample, edSampleTranslation);
    sgAssignment->setFocus();
}

TfmAssignment::~TfmAssignment() {
    // The pointer is cleared just for the instance it refers to; one that points to another dialog
    // must stay.
    if (fmAssignment == this) {
        fmAssignment = nullptr;
    }
}

void TfmAssignment::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore from the minimised state, must not reach FormShow,
    // which would reload the main page's table over the edits in the grid.
    if (event->spontaneous()) {
        return;
    }
    CentreOnScreen(this);
    RunCommand([this] { FormShow(); });
}

// Loads the working state from the main page. The steps depend on each other: the system and
// WorkTable must be set before AssignmentToTable, which reads them to fill the cells.
void TfmAssignment::FormShow() {
    SavedName = fmMainPage != nullptr ? fmMainPage->AssignmentName : std::string();
    WorkSystem = fmMainPage != nullptr ? fmMainPage->AssignmentSystem : nullptr;
    WorkOwn = WorkSystem != nullptr && fmMainPage->OwnTexts.has_value();
    // Selecting the item below must not act as a click, or showing the dialog could open the file
    // or system chooser.
    ClicksArmed = false;
    // A system decides before the name does. A name that is neither of the two built-in ones
    // counts as a table file, item 2.
    rgReplace->setItemIndex(WorkSystem != nullptr                   ? kSystemItem
                            : SavedName == kDefaultAssignmentName   ? 0
                            : SavedName == kLookalikeAssignmentName ? 1
                                                                    : 2);
    ClicksArmed = true;
    PrevIndex = InitialIndex = rgReplace->itemIndex();
    if (fmMainPage != nullptr) {
        CopyTable(WorkTable, fmMainPage->Assignment);
    }
    // Fills the cells with the system's own letters or with the table. The user's texts go in
    // afterwards, since this call would overwrite them.
    AssignmentToTable();
    if (WorkOwn) {
        const std::array<std::u16string, kEntryCount>& texts = *fmMainPage->OwnTexts;
        for (int index = 0; index < kEntryCount; ++index) {
            int col = 0;
            int row = 0;
            EntryCell(index, col, row);
            sgAssignment->SetCells(col, row, QString::fromStdU16String(texts[index]));
        }
    }
    ShowSystemLine();
}

// Turns the dialog's state into one rule: a plain table read from the grid, a system alone, or a
// system with the cells as own texts. The plain table goes through code page 1251 in GridTable,
// while a system's texts stay Unicode.
TranslitRule TfmAssignment::WorkRule() const {
    TranslitRule rule;
    if (WorkSystem == nullptr) {
        rule.table = GridTable();
    }
    rule.system = WorkSystem;
    if (WorkOwn) {
        rule.ownTexts = CellTexts();
    }
    rule.wholeWordCapitals = fmMainPage != nullptr && fmMainPage->WholeWordCapitals;
    return rule;
}

void TfmAssignment::ShowSystemLine() {
    // No empty strip below the panel while no system is chosen.
    lbSystem->setVisible(WorkSystem != nullptr);
    FitBottomLine();
    if (WorkSystem == nullptr) {
        lbSystem->clear();
        lbSystem->setToolTip(QString());
        return;
    }
    const QString name =
        QString::fromUtf8(WorkSystem->name.data(), static_cast<qsizetype>(WorkSystem->name.size()));
    if (WorkOwn) {
        lbSystem->setText(
            QStringLiteral("Своя таблица на основе системы %1: буквы заменяются так, как "
                           "написано в таблице, правила системы по соседним буквам и "
                           "окончаниям не действуют.")
                .arg(name));
        // A tip left from before would still list context rules that no longer apply.
        lbSystem->setToolTip(QString());
        return;
    }
    const std::string rules = Transliterator(*WorkSystem).RulesSummary();
    const std::string_view russian = RussianDescription(*WorkSystem);
    const QString about = QString::fromUtf8(russian.data(), static_cast<qsizetype>(russian.size()));
    const QString text = rules.empty()
                             ? QStringLiteral(
                                   "Система %1 (%2): буква за буквой, как в таблице; правил по "
                                   "соседним буквам нет.")
                                   .arg(name, about)
                             : QStringLiteral("Система %1 (%2) добавляет к таблице правила: %3.")
                                   .arg(name, about, QString::fromStdString(rules));
    lbSystem->setToolTip(text);
    // Long lists of rules are cut to the line's room; the tip holds them all.
    const QFontMetrics metrics(lbSystem->font());
    QString shown = text;
    // Three lines less about eight characters, because word wrap leaves lines partly empty. A
    // label 581 pixels wide with characters of 6 gives 1743 - 48 = 1695.
    const int room = lbSystem->width() * 3 - metrics.averageCharWidth() * 8;
    if (metrics.horizontalAdvance(shown) > room) {
        shown = metrics.elidedText(text, Qt::ElideRight, room);
    }
    lbSystem->setText(shown);
}

// Returns the cells in entry order as Unicode, so that they compare directly with the result of
// LetterTexts.
std::array<std::u16string, kEntryCount> TfmAssignment::CellTexts() const {
    std::array<std::u16string, kEntryCount> texts;
    for (int index = 0; index < kEntryCount; ++index) {
        int col = 0;
        int row = 0;
        EntryCell(index, col, row);
        texts[index] = sgAssignment->Cells(col, row).toStdU16String();
    }
    return texts;
}

// Returns an entry of Systems(), or null when the list is cancelled. It changes none of the
// working state; the callers set WorkSystem and the name.
const SystemData* TfmAssignment::ChooseSystem() {
    QDialog list(this);
    list.setObjectName(QStringLiteral("fmSystems"));
    list.setWindowTitle(QStringLiteral("Системы транслитерации"));
    auto* layout = new QVBoxLayout(&list);
    auto* systems = new QListWidget(&list);
    systems->setObjectName(QStringLiteral("lbSystems"));
    for (const SystemData& system : Systems()) {
        auto* item = new QListWidgetItem(
            QString::fromUtf8(system.name.data(), static_cast<qsizetype>(system.name.size())) +
                QStringLiteral(" — ") +
                QString::fromUtf8(RussianDescription(system).data(),
                                  static_cast<qsizetype>(RussianDescription(system).size())),
            systems);
        // Compared by address, so the system in use is preselected when WorkSystem points into
        // this same list.
        if (&system == WorkSystem) {
            systems->setCurrentItem(item);
        }
    }
    // With no system in use the first row is taken, so that OK has something to return. An empty
    // list leaves the row at -1, which is turned into null below.
    if (systems->currentRow() < 0) {
        systems->setCurrentRow(0);
    }
    layout->addWidget(systems);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &list);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &list, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &list, &QDialog::reject);
    connect(systems, &QListWidget::itemActivated, &list, &QDialog::accept);
    list.resize(640, 420);
    if (list.exec() != QDialog::Accepted || systems->currentRow() < 0) {
        return nullptr;
    }
    // The rows were added in the order of Systems(), so the row is the index; sorting the list
    // widget would break this.
    return &Systems()[static_cast<std::size_t>(systems->currentRow())];
}

// Maps the order of the table's entries to grid cells. Entries 0 and 1 are Ё and ё in column 0,
// entries 2 to 33 the capitals in columns 1 to 32, and the small letters start at 34. So 2 gives
// column 1, row 1; 33 gives column 32, row 1; 34 gives column 1, row 2.
void TfmAssignment::EntryCell(int index, int& col, int& row) {
    if (index < 2) {
        col = 0;
        row = index + 1;
    } else if (index < 34) {
        col = index - 1;
        row = 1;
    } else {
        col = index - 33;
        row = 2;
    }
}

// Refills the grid from WorkSystem, or from WorkTable when there is none, replacing edits made in
// the cells. Code that changes either one has to call this afterwards. The preview comes last
// because it reads the finished grid.
void TfmAssignment::AssignmentToTable() {
    // An open editor would write its old text back over the fresh cells.
    sgAssignment->FinishEditing();
    sgAssignment->SetCells(0, 0, QString(QChar(Cp1251ToUnicode(0xA8))));
    for (int c = 1; c < kColumns; ++c) {
        sgAssignment->SetCells(
            c, 0, QString(QChar(Cp1251ToUnicode(static_cast<unsigned char>(0xBF + c)))));
    }
    // A cell shows the entry's effective text, which ends before any byte 0,
    // so OK stores the same effective text back. A system shows its letters.
    std::array<std::u16string, kEntryCount> texts;
    // LetterTexts returns the texts of all entries together, so it is called once, ahead of the
    // loop.
    if (WorkSystem != nullptr) {
        TranslitRule rule;
        rule.system = WorkSystem;
        texts = LetterTexts(rule);
    }
    for (int index = 0; index < kEntryCount; ++index) {
        int col = 0;
        int row = 0;
        EntryCell(index, col, row);
        sgAssignment->SetCells(col, row,
                               WorkSystem != nullptr ? QString::fromStdU16String(texts[index])
                                                     : EntryText(WorkTable[index]));
    }
    // SetCells can only widen a column, so columns left wide by the previous table shrink here,
    // once all cells are filled.
    sgAssignment->FitColumnsToContents();
    ShowSystemLine();
    ShowTableFile();
    UpdatePreview();
}

// Returns an empty string when the user cancels, which the callers take as no choice.
QString TfmAssignment::ChooseTableFile() {
    // Open where the table in use lives, else in the current folder; never in a
    // folder remembered from before that may be gone.
    QString folder = QDir::currentPath();
    // A built-in name is no path, so the name must belong to some other table to supply a folder.
    // For /home/user/my.vtb the dialog opens in /home/user.
    if (fmMainPage != nullptr && BuiltInTable(fmMainPage->AssignmentName) == nullptr &&
        !fmMainPage->AssignmentName.empty()) {
        const QFileInfo table(PathFromTableName(fmMainPage->AssignmentName));
        if (table.absoluteDir().exists()) {
            folder = table.absolutePath();
        }
    }
    dlLoadTable->setDirectory(folder);
    // The folders of the tables known by name, one click away.
    QList<QUrl> places;
    for (const std::string& dir : TableDirs()) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(dir));
        // Table folders that do not exist are left out of the sidebar.
        if (QFileInfo(path).isDir()) {
            places.push_back(QUrl::fromLocalFile(path));
        }
    }
    places.push_back(QUrl::fromLocalFile(QDir::homePath()));
    dlLoadTable->setSidebarUrls(places);
    if (dlLoadTable->exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList files = dlLoadTable->selectedFiles();
    if (files.isEmpty()) {
        return {};
    }
    // A name that is no file here is looked up among the tables known by name,
    // as the filter's -t does: "gost-7.79-b" finds the shipped gost-7.79-b.vtb.
    const QFileInfo chosen(files.first());
    if (!chosen.exists()) {
        // Just the last part of the typed path is looked up. When nothing is found, the typed path
        // goes back to the caller unchanged.
        if (const std::optional<std::string> found =
                FindTableFile(QFile::encodeName(chosen.fileName()).toStdString())) {
            return QFile::decodeName(QByteArray::fromStdString(*found));
        }
    }
    return files.first();
}

namespace {

// When a table file is refused, the radio group goes back to the item the
// table still belongs to, quietly: the grid and its edits stay.
class SpringBackOnThrow {
public:
    explicit SpringBackOnThrow(TRadioGroup* group) : group_(group) {}
    ~SpringBackOnThrow() {
        // More exceptions in flight than at construction means that this scope is being left by a
        // throw. Comparing with the earlier count, not with zero, keeps the guard right when it is
        // created during another unwinding.
        if (std::uncaught_exceptions() > exceptions_) {
            const bool armed = ClicksArmed;
            // Disarmed so that selecting the old item does not load its table again or open its
            // chooser.
            ClicksArmed = false;
            group_->setItemIndex(PrevIndex);
            ClicksArmed = armed;
        }
    }
    SpringBackOnThrow(const SpringBackOnThrow&) = delete;
    SpringBackOnThrow& operator=(const SpringBackOnThrow&) = delete;

private:
    TRadioGroup* group_;
    int exceptions_ = std::uncaught_exceptions();
};

}  // namespace

// Carries out the choice of a radio item by setting WorkTable or WorkSystem and then refilling the
// grid. A throw from ReadTableFromFile leaves the method before WorkSystem, WorkOwn, the grid and
// PrevIndex change.
void TfmAssignment::rgReplaceClick() {
    if (!ClicksArmed) {
        return;
    }
    switch (rgReplace->itemIndex()) {
        case 0:
            CopyTable(WorkTable, DefaultTable);
            SetAssignmentName(kDefaultAssignmentName);
            WorkSystem = nullptr;
            break;
        case 1:
            CopyTable(WorkTable, LookalikeTable);
            SetAssignmentName(kLookalikeAssignmentName);
            WorkSystem = nullptr;
            break;
        case 2: {
            const QString file = ChooseTableFile();
            if (file.isEmpty()) {
                SpringBack();
                break;
            }
            SpringBackOnThrow guard(rgReplace);
            ReadTableFromFile(file, WorkTable);
            // Cleared after the read, so that a refused file leaves the system in use.
            WorkSystem = nullptr;
            break;
        }
        case kSystemItem:
            if (const SystemData* system = ChooseSystem()) {
                WorkSystem = system;
                SetAssignmentName(system->name);
            } else {
                SpringBack();
            }
            break;
        default:
            break;
    }
    WorkOwn = false;
    AssignmentToTable();
    // The item shown now is where the next cancelled choice returns to. After a SpringBack that is
    // the old item again, so PrevIndex keeps its value.
    PrevIndex = rgReplace->itemIndex();
}

void TfmAssignment::SpringBack() {
    // A built-in table is simply taken again; an item that opens a chooser
    // (a table file, a system) must not open it again.
    const bool armed = ClicksArmed;
    // With PrevIndex at 1, the change of item runs rgReplaceClick again, nested in this call. With
    // 2 or more the flag is false and the handler returns at once.
    ClicksArmed = armed && PrevIndex < 2;
    rgReplace->setItemIndex(PrevIndex);
    ClicksArmed = armed;
}

// Serves a click on the system item when it is already chosen. A cancelled list changes nothing,
// so the cells keep their edits.
void TfmAssignment::ChooseSystemAgain() {
    if (!ClicksArmed) {
        return;
    }
    if (const SystemData* system = ChooseSystem()) {
        WorkSystem = system;
        SetAssignmentName(system->name);
        WorkOwn = false;
        AssignmentToTable();
    }
}

void TfmAssignment::bbTableLoadClick() {
    // With the file item already chosen, selecting it again would be no change, so the file is
    // read here. Otherwise selecting it makes rgReplaceClick open the chooser.
    if (rgReplace->itemIndex() == 2) {
        const QString file = ChooseTableFile();
        if (!file.isEmpty()) {
            // A throw from here skips the refill below, so the cells keep what they show.
            ReadTableFromFile(file, WorkTable);
        } else {
            SpringBack();
        }
        AssignmentToTable();
    } else {
        rgReplace->setItemIndex(2);
    }
}

// Handles a text that is already in its cell. The text of a capital is copied in lower case to the
// small letter below it, so "Sh" for Ш makes "sh" for ш. An edit in row 2 leaves row 1 alone.
void TfmAssignment::sgAssignmentSetEditText(int ACol, int ARow, const QString& Value) {
    if (ARow == 1) {
        sgAssignment->SetCells(ACol, 2,
                               WorkSystem != nullptr ? Value.toLower() : LowerCp1251(Value));
    }
    if (WorkSystem != nullptr) {
        // A system's letters that the user changed are an own table without
        // the system's context rules.
        TranslitRule rule;
        rule.system = WorkSystem;
        // The whole grid is compared, so putting every changed cell back turns the own table into
        // the plain system again, with its context rules.
        const bool own = CellTexts() != LetterTexts(rule);
        // The line below the panel depends on this state, not on the letters typed, so it is
        // rebuilt just when the state flips.
        if (own != WorkOwn) {
            WorkOwn = own;
            ShowSystemLine();
        }
    }
}

void TfmAssignment::bbCancelClick() {
    // Disarmed so that returning to the first item loads no table and opens no chooser; FormShow
    // arms the clicks again.
    ClicksArmed = false;
    rgReplace->setItemIndex(InitialIndex);
    if (fmMainPage != nullptr) {
        fmMainPage->AssignmentName = SavedName;
    }
}

std::string TfmAssignment::CellBytes(int col, int row) const {
    std::string bytes;
    EncodeCp1251(sgAssignment->Cells(col, row).toStdU16String(), bytes);
    return bytes;
}

// Builds the table from the cells rather than from WorkTable, so the user's edits are in it. The
// cells have to fit code page 1251 to be kept as typed, which accept checks before it closes the
// dialog.
AssignmentTable TfmAssignment::GridTable() const {
    AssignmentTable table{};
    for (int index = 0; index < kEntryCount; ++index) {
        int col = 0;
        int row = 0;
        EntryCell(index, col, row);
        table[index] = MakeReplacement(CellBytes(col, row));
    }
    return table;
}

void TfmAssignment::UpdatePreview() {
    // The pointer from utf16() is valid while this string lives and is unchanged, so the text is
    // held in a variable for the whole call below.
    const QString sample = edSample->text();
    // The rule Translate will follow after OK: the grid's table, the system
    // with its context rules, or the system's letters as edited.
    const std::u16string translation =
        TranslateText(WorkRule(), {reinterpret_cast<const char16_t*>(sample.utf16()),
                                   static_cast<std::size_t>(sample.size())});
    edSampleTranslation->setText(QString::fromStdU16String(translation));
    // setText leaves the cursor at the end, which would scroll a long translation to its last
    // words.
    edSampleTranslation->setCursorPosition(0);
}

// The same words appear in small letters and in whole-word capitals, so the preview shows how both
// come out, with letters such as щ, ъ and ё among them.
QString TfmAssignment::DefaultSample() {
    return QStringLiteral(
        "Эх, чужак, общий съём цен шляп (юфть) — вдрызг; "
        "ЭХ, ЧУЖАК, ОБЩИЙ СЪЁМ ЦЕН ШЛЯП (ЮФТЬ) — ВДРЫЗГ, эх!");
}

void TfmAssignment::accept() {
    // Brings the text of an open editor into its cell before the cells are checked.
    sgAssignment->FinishEditing();
    if (WorkSystem != nullptr) {
        QDialog::accept();  // a system's texts are not bound to code page 1251
        return;
    }
    // A table holds code-page-1251 bytes only: refuse what it could not keep
    // rather than store a "?" the user never typed.
    for (int index = 0; index < kEntryCount; ++index) {
        int col = 0;
        int row = 0;
        EntryCell(index, col, row);
        const QString text = sgAssignment->Cells(col, row);
        const std::u16string utf16 = text.toStdU16String();
        // Cells are checked in entry order, Ё and ё first, and the first one that does not fit
        // keeps the dialog from closing.
        if (FitsCp1251(utf16)) {
            continue;
        }
        QString foreign;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // A character beyond the 16-bit range takes two units, and both are needed or the
            // message would show half a character. Code page 1251 holds no such character, so it
            // needs no lookup.
            if (c.isHighSurrogate() && i + 1 < text.size()) {
                foreign = text.mid(i, 2);
                break;
            }
            if (UnicodeToCp1251(c.unicode()) < 0) {
                foreign = QString(c);
                break;
            }
        }
        // The table widget does not count the header, so grid row 1 is its row 0.
        sgAssignment->setCurrentCell(row - 1, col);
        sgAssignment->setFocus();
        platform::MessageBox(
            this,
            QStringLiteral("Замена для буквы «%1» содержит знак «%2», которого нет в "
                           "кодовой странице Windows-1251. Исправьте эту ячейку.")
                .arg(CellLetter(col, row), foreign),
            kAppTitle, platform::MB_OK | platform::MB_ICONWARNING);
        // The dialog stays open with its cells unchanged and the refused one current, ready to be
        // corrected.
        return;
    }
    QDialog::accept();
}

void TfmAssignment::reject() {
    // The Cancel button, Esc and the close box all leave the same way: the
    // table is not taken over, so its name goes back too.
    if (!cancelling_) {
        // Set before the restore, so that another reject arriving while it runs goes straight on
        // to closing.
        cancelling_ = true;
        RunCommand([this] { bbCancelClick(); });
    }
    QDialog::reject();
}

}  // namespace vedomix
