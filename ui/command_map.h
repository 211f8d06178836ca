// The main window's command map as data: each menu with its items in order,
// the toolbar's own actions and its buttons. TfmMainPage builds its menus and
// toolbar from these tables and the tests read them back, so a new command is
// one row here, beside its member and handler in mainpage.h.
#pragma once

#include <span>

#include "ui/mainpage.h"

namespace vedomix {

using CommandHandler = void (TfmMainPage::*)();

// Row flags.
inline constexpr unsigned kStartsDisabled = 1;
// Checkable and checked at first; the click does not move the mark, the
// handler does.
inline constexpr unsigned kHandlerChecks = 2;
// One of the edit menu's shortcuts: shown in the menu, carried out by
// HandleEditShortcut once the enabling rule has run. The flag alone routes
// the key: no other list names these items.
inline constexpr unsigned kEditShortcut = 4;
// A tray menu item: it does nothing while the icon is suspended, since a host
// that draws the exported menu itself chooses past the callback message.
inline constexpr unsigned kTrayItem = 8;

struct CommandRow {
    QAction* TfmMainPage::*action;  // nullptr: a separator named `name`
    const char* name;               // the objectName
    const char* caption = "";       // UTF-8, "&" before the access key
    const char* shortcut = "";      // portable text: "Ctrl+N", "F2"; "; " between several
    CommandHandler handler = nullptr;
    unsigned flags = 0;
};

struct MenuRow {
    QMenu* TfmMainPage::*menu;
    const char* name;
    const char* caption;  // in the menu bar; nullptr for a pop-up menu
    CommandHandler aboutToShow;
    std::span<const CommandRow> items;
};

struct ToolbarRow {
    QToolButton* TfmMainPage::*button;  // nullptr: a bevel
    QFrame* TfmMainPage::*bevel;
    const char* name;
    int x;
    const char* hint = "";
    const char* picture = "";  // :/icons/PICTURE.svg
    QAction* TfmMainPage::*action = nullptr;
};

// The menu bar's menus in order, then the pop-up menus.
std::span<const MenuRow> MenuMap();
// The actions that only the toolbar shows.
std::span<const CommandRow> ToolbarActions();
// The toolbar from left to right.
std::span<const ToolbarRow> ToolbarMap();

}  // namespace vedomix
