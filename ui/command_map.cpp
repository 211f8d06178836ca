/*
 * Describes the window's menus, popup menus and toolbar as constant tables that tie members of
 * TfmMainPage to captions, shortcuts and click handlers. Rows hold pointers to members, not
 * objects, so the tables need no window to exist and a renamed member stops the build here. kMenus
 * gathers the command tables; kToolbar names actions described either there or in kToolbarActions.
 * Several rows may share one handler, as New1 and miCloseDocument share New1Click, so a change to
 * a handler reaches each of them. A row with a null member has just a name and no command.
 */
#include "ui/command_map.h"

namespace vedomix {
namespace {

using M = TfmMainPage;

// clang-format off
constexpr CommandRow kFile[] = {
    {&M::New1,    "New1",    "Созд&ать",          "Ctrl+N", &M::New1Click},
    {&M::Open1,   "Open1",   "&Открыть...",       "Ctrl+O", &M::Open1Click},
    {&M::Save1,   "Save1",   "&Сохранить",        "Ctrl+S", &M::Save1Click},
    {&M::SaveAs1, "SaveAs1", "Сохранить &как...", "Ctrl+Shift+S", &M::SaveAs1Click},
    {&M::miCloseDocument, "miCloseDocument", "&Закрыть", "Ctrl+W", &M::New1Click},
    {nullptr,     "N2"},
    {&M::Print1,  "Print1",  "&Печать...",        "Ctrl+P", &M::Print1Click},
    {nullptr,     "N1"},
    {&M::N10,     "N10",     "&Фоновый режим",    "",       &M::sbTaskBarClick},
    {&M::Exit1,   "Exit1",   "В&ыход",            "Ctrl+Q", &M::Exit1Click},
};

// kEditShortcut marks undo, redo, cut, copy, paste and select all; find and replace have shortcuts
// without it. Redo has two key sequences, parted by "; " as in Qt's text form of a shortcut list.
// The letters after & differ from row to row, so a new caption needs one still free.
constexpr CommandRow kEdit[] = {
    {&M::miUndomm,      "miUndomm",      "&Отменить",          "Ctrl+Z", &M::miUndoClick, kEditShortcut},
    {&M::miRedomm,      "miRedomm",      "Пов&торить",         "Ctrl+Shift+Z; Ctrl+Y", &M::miRedoClick, kEditShortcut},
    {nullptr,           "N5"},
    {&M::miCutmm,       "miCutmm",       "&Вырезать",          "Ctrl+X", &M::miCutClick, kEditShortcut},
    {&M::miCopymm,      "miCopymm",      "&Копировать",        "Ctrl+C", &M::miCopyClick, kEditShortcut},
    {&M::miPastemm,     "miPastemm",     "Вст&авить",          "Ctrl+V", &M::miPasteClick, kEditShortcut},
    {&M::miDeletemm,    "miDeletemm",    "&Удалить",           "",       &M::miDeleteClick},
    {nullptr,           "N3"},
    {&M::miSelectAllmm, "miSelectAllmm", "Выделить вс&е",      "Ctrl+A", &M::miSelectAllClick, kEditShortcut},
    {nullptr,           "N20"},
    {&M::miFind,        "miFind",        "&Найти...",          "Ctrl+F", &M::miFindClick},
    {&M::miReplace,     "miReplace",     "За&менить...",       "Ctrl+H", &M::miReplaceClick},
    {nullptr,           "N6"},
    {&M::miWrap,        "miWrap",        "&Перенос по словам", "",       &M::miWrapClick, kHandlerChecks},
    {&M::miFont,        "miFont",        "&Шрифт...",          "",       &M::miFontClick},
};

// miTranslate and miTransUndo start disabled, and the toolbar rows sbTranslate and sbTransUndo
// name these same actions instead of having their own.
constexpr CommandRow kActions[] = {
    {&M::miAssignment, "miAssignment", "Настройка &соответствий...", "Ctrl+E", &M::sbAssignmentClick},
    {&M::miTranslate,  "miTranslate",  "&Перевод",                   "Ctrl+T", &M::sbTranslateClick, kStartsDisabled},
    {&M::miTransUndo,  "miTransUndo",  "&Отмена перевода",           "Ctrl+U", &M::sbTransUndoClick, kStartsDisabled},
    {&M::miReverse,    "miReverse",    "Обратный перево&д",          "Ctrl+R", &M::miReverseClick},
    {&M::miNextReading, "miNextReading", "Друго&е прочтение слова",  "Alt+Down", &M::miNextReadingClick},
    {nullptr,          "N4"},
    {&M::miVisiblemm,  "miVisiblemm",  "Панель операций",            "F2",     &M::miVisibleClick, kHandlerChecks},
    {nullptr,          "N9"},
    {&M::N17,          "N17",          "&Параметры...",              "F3",     &M::sbOptionsClick},
};

constexpr CommandRow kHelp[] = {
    {&M::miAbout, "miAbout", "&О программе...", "F1", &M::miAboutClick},
};

// Shortcuts stay empty here because the main menu's rows already hold them: in Qt, one key
// sequence on two enabled actions of a window is ambiguous and triggers neither. The handlers are
// those of the main menu, so both ways to a command do the same.
constexpr CommandRow kEditPopup[] = {
    {&M::miNextReadingEdit, "miNextReadingEdit", "Другое прочтение", "", &M::miNextReadingClick},
    {nullptr,           "N21"},
    {&M::miUndo,        "miUndo",        "Отменить",        "", &M::miUndoClick},
    {nullptr,           "N8"},
    {&M::miCut,         "miCut",         "Вырезать",        "", &M::miCutClick},
    {&M::miCopy,        "miCopy",        "Копировать",      "", &M::miCopyClick},
    {&M::miPaste,       "miPaste",       "Вставить",        "", &M::miPasteClick},
    {&M::miDelete,      "miDelete",      "Удалить",         "", &M::miDeleteClick},
    {nullptr,           "N14"},
    {&M::miSelectAll,   "miSelectAll",   "Выделить все",    "", &M::miSelectAllClick},
    {nullptr,           "N7"},
    {&M::miVisibleEdit, "miVisibleEdit", "Панель операций", "", &M::miVisibleClick, kHandlerChecks},
};

// Runs the same handler as miVisiblemm and miVisibleEdit, but under a fixed caption and without
// their kHandlerChecks.
constexpr CommandRow kToolbarPopup[] = {
    {&M::miVisible, "miVisible", "Убрать панель", "", &M::miVisibleClick},
};

// Each command row carries kTrayItem, so a new one here needs it too. Settings, options, about and
// exit reuse the main menu's handlers; the first four rows have handlers that no other table
// names.
constexpr CommandRow kTray[] = {
    {&M::miMaximize,                "miMaximize",                "Открыть...",                       "", &M::miMaximizeClick, kTrayItem},
    {&M::miTranslateClpbrdToEdit,   "miTranslateClpbrdToEdit",   "Перевести буфер в окно редактора", "", &M::miTranslateClpbrdToEditClick, kTrayItem},
    {&M::miTranslateClpbrdToClpbrd, "miTranslateClpbrdToClpbrd", "Перевести буфер в самого себя",    "", &M::miTranslateClpbrdToClpbrdClick, kTrayItem},
    {&M::miTranslateClpbrdReverse,  "miTranslateClpbrdReverse",  "Обратный перевод буфера обмена",   "", &M::miTranslateClpbrdReverseClick, kTrayItem},
    {nullptr,                       "N19"},
    {&M::N16,                       "N16",                       "Настройка соответствий...",        "", &M::sbAssignmentClick, kTrayItem},
    {&M::N18,                       "N18",                       "Параметры...",                     "", &M::sbOptionsClick, kTrayItem},
    {nullptr,                       "N11"},
    {&M::N13,                       "N13",                       "О программе...",                   "", &M::miAboutClick, kTrayItem},
    {nullptr,                       "N12"},
    {&M::N15,                       "N15",                       "Выход",                            "", &M::Exit1Click, kTrayItem},
};

// The command tables must be defined above this one, which refers to them. A null title marks the
// three popup menus, which have no caption of their own. The fourth column names a handler for the
// menu as a whole, set just for Edit1 and pmTaskBar.
constexpr MenuRow kMenus[] = {
    {&M::File1,          "File1",          "&Файл",     nullptr,          kFile},
    {&M::Edit1,          "Edit1",          "&Правка",   &M::pmEditPopup,  kEdit},
    {&M::miActions,      "miActions",      "&Действия", nullptr,          kActions},
    {&M::miHelp,         "miHelp",         "&Справка",  nullptr,          kHelp},
    {&M::pmEdit,         "pmEdit",         nullptr,     nullptr,          kEditPopup},
    {&M::pmActionsExist, "pmActionsExist", nullptr,     nullptr,          kToolbarPopup},
    {&M::pmTaskBar,      "pmTaskBar",      nullptr,     &M::pmTaskBarPopup, kTray},
};

// Actions for buttons that cannot share a menu row's action. Saving here runs SaveAs1Click, not
// Save1Click; printing has the menu's handler but starts disabled, which Print1 does not; the
// character set has no menu row at all. The names equal those of the buttons in kToolbar, so a
// name alone does not tell action from button.
constexpr CommandRow kToolbarActions[] = {
    {&M::sbSaveFileAction,   "sbSaveFile",   "Сохранение файла",         "", &M::SaveAs1Click, kStartsDisabled},
    {&M::sbPrintAction,      "sbPrint",      "Печать",                   "", &M::Print1Click, kStartsDisabled},
    {&M::sbRusCharSetAction, "sbRusCharSet", "Набор символов кириллицы", "", &M::sbRusCharSetClick},
};

// A row fills one of the first two columns, button or bevel, and a bevel row ends after its
// number. The numbers rise by 25 from button to button, by 48 from a button to the next bevel and
// by 25 from there on: 77, 125, 150. A button put in between shifts all later rows.
constexpr ToolbarRow kToolbar[] = {
    {&M::sbNew,        nullptr,     "sbNew",        2,   "Новый файл / Очистка", "new",        &M::New1},
    {&M::sbOpenFile,   nullptr,     "sbOpenFile",   27,  "Открытие файла",       "open",       &M::Open1},
    {&M::sbSaveFile,   nullptr,     "sbSaveFile",   52,  "Сохранение файла",     "save",       &M::sbSaveFileAction},
    {&M::sbPrint,      nullptr,     "sbPrint",      77,  "Печать",               "print",      &M::sbPrintAction},
    {nullptr,          &M::Bevel1,  "Bevel1",       125},
    {&M::sbTranslate,  nullptr,     "sbTranslate",  150, "Перевод в латинницу",  "translate",  &M::miTranslate},
    {&M::sbTransUndo,  nullptr,     "sbTransUndo",  175, "Отмена перевода",      "transundo",  &M::miTransUndo},
    {&M::sbAssignment, nullptr,     "sbAssignment", 200, "Таблица соответствий", "assignment", &M::miAssignment},
    {nullptr,          &M::Bevel2,  "Bevel2",       248},
    {&M::sbFont,       nullptr,     "sbFont",       273, "Шрифт...",             "font",       &M::miFont},
    {&M::sbRusCharSet, nullptr,     "sbRusCharSet", 298, "Набор символов кириллицы (RUSSIAN_CHARSET)", "ruscharset", &M::sbRusCharSetAction},
    {nullptr,          &M::Bevel3,  "Bevel3",       346},
    {&M::sbTaskBar,    nullptr,     "sbTaskBar",    371, "Фоновый режим",        "taskbar",    &M::N10},
    {nullptr,          &M::Bevel4,  "Bevel4",       419},
    {&M::sbOptions,    nullptr,     "sbOptions",    444, "Настройка параметров", "options",    &M::N17},
};
// clang-format on

}  // namespace

// The spans view arrays that live as long as the program, so a caller may keep them.
std::span<const MenuRow> MenuMap() { return kMenus; }
// No menu refers to these rows: a walk over MenuMap() alone misses the actions that sbSaveFile,
// sbPrint and sbRusCharSet name.
std::span<const CommandRow> ToolbarActions() { return kToolbarActions; }
// Reading a button's row takes the other two tables as well: New1 is described in kFile,
// sbPrintAction in kToolbarActions.
std::span<const ToolbarRow> ToolbarMap() { return kToolbar; }

}  // namespace vedomix
