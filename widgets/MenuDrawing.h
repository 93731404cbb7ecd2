#pragma once
// The program's text of menu shortcuts (French key names from the word table)
// and the owner drawing of menus: a left fade band, a gradient selection, the
// icons of the menu image list and the shortcut right-aligned in maroon.
// Every menu the application shows goes through one proxy style; a menu is
// owner-drawn once one of the Install functions marked it.
#include <QEvent>
#include <QSize>
#include <string>

#include "platform/Input.h"
#include "platform/Types.h"

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;

// Shift, Ctrl, Alt words then the key name, no separator; empty when the key
// has no name.
std::string ShortCutToText(TShortCut ShortCut);
std::string ShortCutToText(const QKeySequence& Sequence);

struct TMenuDrawingState {
  bool FadeBand = true;
  bool SeparatorFade = true;
  bool SelectionGradient = true;
  bool HighlightText = true;  // selected items in the highlight-text colour
  bool HorizontalGradient = true;
  // The menu image list: the actions' icons are its images, drawn at this
  // size; an empty size means none. DisabledList: the icons' disabled pixmaps
  // stand for the disabled image list.
  QSize ImageSize;
  bool DisabledList = false;
  // Set by InstallMenuStyle.
  TColor FadeColor = clMenu;
  TColor SelectionStart = clHighlight;
  TColor SelectionEnd = clHighlight;
  TColor ShortCutColor = RGB(128, 0, 0);
};
extern TMenuDrawingState MenuDrawing;
constexpr int MenuFadeBandWidth = 133;
// The platform's menu height (one menu-bar line) at 96 dpi.
extern int SystemMenuHeight;

// Puts the menu style over the application's style, computes the colours and
// starts watching the menus for the events below; once per process, before
// the first menu is shown. Needs the QApplication.
void InstallMenuStyle();

// Sent to the active window (when there is one): a menu closed; a pop-up
// menu's loop began; it ended. Menus of the menu bar give only the first.
constexpr QEvent::Type MenuClosedEvent = QEvent::Type(QEvent::User + 2025);
constexpr QEvent::Type PopupLoopBeginEvent = QEvent::Type(QEvent::User + 2026);
constexpr QEvent::Type PopupLoopEndEvent = QEvent::Type(QEvent::User + 2027);

void InstallMainMenuDrawing(QMenuBar* MainMenu, bool IncludeTopLevel);
void InstallPopupMenuDrawing(QMenu* PopupMenu);
// An item created at run time: its sub-items are drawn too.
void InstallMenuItemDrawing(QAction* MenuItem);
// The bar itself goes back to the platform's drawing; its drop-downs stay owner-drawn.
void RestoreMenuBarItems(QMenuBar* MainMenu);
bool IsMenuOwnerDrawn(const QMenu* Menu);

// The pixel height the pop-up menu will have, to place it above a control.
int GetPopupMenuHeight(const QMenu* PopupMenu);
