// The help page beside the built program: made at build time from the menu
// tree and the palette's tool table, it names every item the menus show, each
// shortcut and each tool of the palette.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include "document/ToolNumbers.h"
#include "shell/MenuRow.h"

namespace {

constexpr TMenuRow MainRows[] = {
#define QD_MAIN_MENU_ROWS
#include "shell/MenuTrees.inc"
#undef QD_MAIN_MENU_ROWS
};

struct TTool {
  int Field;
  const char* Name;
  const char* Hint;
  const char* Icon;
  TToolNumber Number;
  int Page;
};

constexpr TTool Tools[] = {
#define QD_TOOL_FIELD(F) 0
#include "tools/PaletteTools.inc"
#undef QD_TOOL_FIELD
};

QString Page() {
  QFile f(QFileInfo(QD_PROGRAM).absolutePath() + "/Quadrivelle.html");
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString Shown(const char* caption) {
  QString s = QString::fromUtf8(caption);
  s.remove(QRegularExpression("&(?!&)"));
  return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\"", "&quot;");
}

}  // namespace

TEST(HelpPage, NamesEveryMenuItemShortcutAndTool) {
  const QString html = Page();
  ASSERT_FALSE(html.isEmpty());
  EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
  EXPECT_TRUE(html.contains("<html lang=\"fr\">"));
  int items = 0;
  for (const TMenuRow& r : MainRows) {
    if ((r.Flags & mfHidden) || QString(r.Caption) == "-") continue;
    EXPECT_TRUE(html.contains("<b>" + Shown(r.Caption) + "</b>") || html.contains(">" + Shown(r.Caption) + "</h3>"))
        << r.Name;
    ++items;
  }
  EXPECT_GT(items, 300);
  // Shortcuts in the program's key words.
  EXPECT_TRUE(html.contains("<kbd>Ctrl+O</kbd>"));
  EXPECT_TRUE(html.contains("<kbd>Maj+Ctrl+S</kbd>"));
  EXPECT_TRUE(html.contains("<kbd>F1</kbd>"));
  // Dialogs are named as such; tools with their key letters.
  EXPECT_TRUE(html.contains("ouvre la boîte de dialogue « Ouvrir » (Fichier)"));
  for (const TTool& t : Tools)
    if (ToolOffered(t.Number))
      EXPECT_TRUE(html.contains("<b>" + QString::fromUtf8(t.Hint) + "</b>")) << t.Name;
  EXPECT_TRUE(html.contains("<b>Outil Pipette</b> <kbd>K</kbd>"));
  EXPECT_FALSE(html.contains("Outil Nozzle"));
}
