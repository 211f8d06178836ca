// The table dialog's table files of its own: saving the grid as one, the
// name of the one in use, and a frame that can grow to show every column.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/codepage.h"
#include "core/errors.h"
#include "core/fileio.h"
#include "core/paths.h"
#include "core/tablefile.h"
#include "core/textfile.h"
#include "platform/messagebox.h"
#include "ui/assignment.h"
#include "ui/command.h"
#include "ui/filedialog.h"
#include "ui/mainpage.h"
#include "ui/radiogroup.h"
#include "ui/svgicon.h"
#include "ui/tablenames.h"

namespace vedomix {
namespace {

constexpr int kFileTableItem = 2;  // "Другая..."

// The path of the table file in use, or empty for a built-in table or a system.
QString TableFileInUse() {
    if (fmMainPage == nullptr || WorkSystem != nullptr || fmMainPage->AssignmentName.empty() ||
        BuiltInTable(fmMainPage->AssignmentName) != nullptr) {
        return {};
    }
    return PathFromTableName(fmMainPage->AssignmentName);
}

QString Letter(int index) { return QString(QChar(Cp1251ToUnicode(LetterByte(index)))); }

}  // namespace

void TfmAssignment::AddTableFileControls(QSize designed) {
    bbTableSave = new QPushButton(SvgIcon(QStringLiteral(":/icons/save.svg")),
                                  QStringLiteral("Сохранение таблицы в файл"), Panel1);
    bbTableSave->setObjectName(QStringLiteral("bbTableSave"));
    bbTableSave->setIconSize(QSize(16, 16));
    // Load above Save, the pair centred in the panel.
    const int top = (Panel1->height() - 2 * 27 - 4) / 2;
    bbTableLoad->setGeometry(24, top, 193, 27);
    bbTableSave->setGeometry(24, top + 27 + 4, 193, 27);
    connect(bbTableSave, &QPushButton::clicked, this,
            [this] { RunCommand([this] { bbTableSaveClick(); }); });

    lbTableFile = new QLabel(this);
    lbTableFile->setObjectName(QStringLiteral("lbTableFile"));
    lbTableFile->setTextFormat(Qt::PlainText);
    lbTableFile->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbTableFile->hide();

    dlSaveTable = new QFileDialog(this, QStringLiteral("Сохранение таблицы соответствий"));
    dlSaveTable->setObjectName(QStringLiteral("dlSaveTable"));
    dlSaveTable->setOption(QFileDialog::DontUseNativeDialog, true);
    CloseCompletionWithDialog(dlSaveTable);
    dlSaveTable->setAcceptMode(QFileDialog::AcceptSave);
    dlSaveTable->setFileMode(QFileDialog::AnyFile);
    dlSaveTable->setDefaultSuffix(QStringLiteral("vtb"));
    dlSaveTable->setNameFilter(QStringLiteral("Таблицы соответствий Vedomix (*.vtb)"));

    // The grid grows with the frame, so that all 33 columns can be seen.
    designedWidth_ = designed.width();
    okX_ = bbOK->x();
    cancelX_ = bbCancel->x();
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    setMinimumSize(designed);
    resize(designed);
    FitBottomLine();
}

bool TfmAssignment::BottomLineShown() const {
    return WorkSystem != nullptr || !TableFileInUse().isEmpty();
}

void TfmAssignment::FitBottomLine() {
    if (lbTableFile == nullptr) {
        return;  // still being built: AddTableFileControls fits it
    }
    const int least = heightWithoutSystem_ + (BottomLineShown() ? systemLineHeight_ : 0);
    const bool atLeast = height() == minimumHeight();
    setMinimumHeight(least);
    if (atLeast || height() < least) {
        resize(width(), least);
    }
    LayOut();
}

void TfmAssignment::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (lbTableFile != nullptr) {
        LayOut();
    }
}

void TfmAssignment::LayOut() {
    const int w = width();
    const int below =
        pnPreview->height() + Panel1->height() + (BottomLineShown() ? systemLineHeight_ : 0);
    const int gridHeight = std::max(95, height() - below);
    sgAssignment->setGeometry(0, 0, w, gridHeight);
    pnPreview->setGeometry(0, gridHeight, w, pnPreview->height());
    for (QLineEdit* edit : {edSample, edSampleTranslation}) {
        edit->resize(w - edit->x() - 8, edit->height());
    }
    const int panelTop = gridHeight + pnPreview->height();
    Panel1->setGeometry(0, panelTop, w, Panel1->height());
    const int dx = w - designedWidth_;
    bbOK->move(okX_ + dx, bbOK->y());
    bbCancel->move(cancelX_ + dx, bbCancel->y());
    const QRect line(6, panelTop + Panel1->height() + 2, w - 12, lbSystem->height());
    lbSystem->setGeometry(line);
    lbTableFile->setGeometry(line);
    ShowTableFile();
}

void TfmAssignment::ShowTableFile() {
    const QString path = TableFileInUse();
    lbTableFile->setVisible(!path.isEmpty());
    lbTableFile->setToolTip(path);
    const QString text = QStringLiteral("Файл таблицы: %1").arg(path);
    lbTableFile->setText(
        lbTableFile->fontMetrics().elidedText(text, Qt::ElideMiddle, lbTableFile->width()));
}

void TfmAssignment::bbTableSaveClick() {
    sgAssignment->FinishEditing();
    // Every cell has to be an entry a table file keeps exactly.
    for (int index = 0; index < kEntryCount; ++index) {
        int col = 0;
        int row = 0;
        EntryCell(index, col, row);
        const QString text = sgAssignment->Cells(col, row);
        const std::string bytes = CellBytes(col, row);
        QString fault;
        if (!FitsCp1251(text.toStdU16String())) {
            fault = QStringLiteral("содержит знаки, которых нет в кодовой странице Windows-1251");
        } else if (bytes.size() > 3) {
            fault = QStringLiteral("длиннее трёх знаков");
        } else if (!WritableEntryText(bytes)) {
            fault = QStringLiteral(
                "содержит «&» или «?», которые в файле таблицы означают "
                "пробел и пустую замену");
        }
        if (!fault.isEmpty()) {
            sgAssignment->setCurrentCell(row - 1, col);
            sgAssignment->setFocus();
            platform::MessageBox(this,
                                 QStringLiteral("Замена для буквы «%1» %2. Исправьте эту ячейку, "
                                                "чтобы сохранить таблицу в файл.")
                                     .arg(Letter(index), fault),
                                 kAppTitle, platform::MB_OK | platform::MB_ICONWARNING);
            return;
        }
    }

    // Start where the table in use lives, else in the user's own table folder.
    const QString inUse = TableFileInUse();
    QString folder = QFile::decodeName(QByteArray::fromStdString(DataHome() + "/vedomix/tables"));
    if (!inUse.isEmpty() && QFileInfo(inUse).absoluteDir().exists()) {
        folder = QFileInfo(inUse).absolutePath();
    } else if (!MakeFolders(QFile::encodeName(folder).toStdString())) {
        folder = QDir::currentPath();
    }
    dlSaveTable->setDirectory(folder);
    dlSaveTable->selectFile(inUse.isEmpty() ? QString() : QFileInfo(inUse).fileName());
    if (dlSaveTable->exec() != QDialog::Accepted || dlSaveTable->selectedFiles().isEmpty()) {
        return;
    }
    const QString path = dlSaveTable->selectedFiles().first();
    const std::optional<std::string> name = TableNameFromPath(path);
    if (!name) {
        throw std::runtime_error(TableNameRefusal(path).toStdString());
    }
    std::string title;
    EncodeCp1251(QStringLiteral("Таблица соответствий Vedomix: %1")
                     .arg(QFileInfo(path).completeBaseName())
                     .toStdU16String(),
                 title);
    const AssignmentTable table = GridTable();
    std::string data;
    MakeTableData(table, title, data);
    if (!WriteFileAtomically(QFile::encodeName(path).toStdString(), data)) {
        throw FileError::CannotCreate(path.toStdString());
    }
    // The saved file is the table in use from now on: OK takes it over and the
    // settings name it, so the next start reads these entries again.
    CopyTable(WorkTable, table);
    WorkSystem = nullptr;
    WorkOwn = false;
    if (fmMainPage != nullptr) {
        fmMainPage->AssignmentName = *name;
    }
    ClicksArmed = false;
    rgReplace->setItemIndex(kFileTableItem);
    ClicksArmed = true;
    PrevIndex = kFileTableItem;
    AssignmentToTable();
}

}  // namespace vedomix
