// Writes the program's help page, Quadrivelle.html, at build time: every menu
// and pop-up menu with its items (a dialog for the items ending in "..."),
// the tools of the palette with their key letters and the table of shortcuts,
// read from the tables the program itself is built from, so that the page
// never drifts from them.
#include <QKeySequence>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "document/ToolNumbers.h"
#include "shell/MainRules.h"
#include "shell/MenuRow.h"
#include "widgets/MenuDrawing.h"

namespace {

// Turns two menu tables and the palette's tool table into one HTML page. main runs WriteTree once
// for the menu bar and once for the pop-up menus, each into its own TPage, and lists the offered
// tools in between. WriteTree escapes what it puts in a page's Body but leaves the shortcut paths
// as plain text, which main escapes when it builds the last table. Nothing is written to disk
// until all the parts exist as strings, so the order of sections on the page is set by the final
// output statement alone.
constexpr TMenuRow MainRows[] = {
#define QD_MAIN_MENU_ROWS
#include "shell/MenuTrees.inc"
#undef QD_MAIN_MENU_ROWS
};

// The same include file as for MainRows; the macro defined around it chooses which rows it yields.
constexpr TMenuRow PopupRows[] = {
#define QD_POPUP_MENU_ROWS
#include "shell/MenuTrees.inc"
#undef QD_POPUP_MENU_ROWS
};

// Filled by position from PaletteTools.inc, so the order and types of the fields must match the
// entries there. The page itself uses Hint and Number.
struct TTool {
  int Field;
  const char* Name;
  const char* Hint;
  const char* Icon;
  TToolNumber Number;
  int Page;
};

// QD_TOOL_FIELD expands to 0 whatever its argument, so the field an entry names need not be known
// here.
constexpr TTool Tools[] = {
#define QD_TOOL_FIELD(F) 0
#include "tools/PaletteTools.inc"
#undef QD_TOOL_FIELD
};

// Works in one pass over the input, so the "&" of an entity it has just written is not escaped
// again. Call it once per text: a second call would turn "&lt;" into "&amp;lt;". Bytes of accented
// UTF-8 letters match none of the tests and pass through unchanged.
std::string Html(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// A caption as the menu shows it: the accelerator marks go, "&&" stays one "&".
std::string Shown(const std::string& caption) {
  std::string out;
  // A "&" is skipped and the character after it is copied unseen: "&Fichier" gives "Fichier", and
  // "A && B" gives "A & B" because the second "&" is the one copied. A single "&" at the very end
  // has nothing after it and is dropped.
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    else if (caption[i] == '&') continue;
    out += caption[i];
  }
  return out;
}

// The headings of the pop-up menus, which have no caption of their own.
std::string PopupHeading(const std::string& name) {
  static const std::pair<const char*, const char*> headings[] = {
      {"PopImg", "Menu contextuel de l'image"},          {"PopSel", "Menu contextuel de la sélection"},
      {"PopForm", "Menu contextuel de la zone de travail"}, {"PopZoom", "Liste du zoom"},
      {"PopCalque", "Menu contextuel des calques"},      {"PopTortion", "Menu de la transformation libre"},
      {"PopPath", "Menu du tracé vectoriel"}};
  for (const auto& [n, h] : headings)
    if (name == n) return h;
  // A menu missing from the table is headed by its internal name, so a new pop-up menu still gets
  // a section.
  return name;
}

// The length test must come first: on a shorter string, size() - 3 would wrap round to a huge
// position and compare would throw.
bool EndsWithDots(const std::string& s) { return s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0; }

// The key in the program's French words.
std::string Keys(const char* shortcut) {
  // A null or empty shortcut means the item has no key; the callers test for the empty result.
  if (!shortcut || !*shortcut) return {};
  const std::string text = ShortCutToText(QKeySequence::fromString(QString::fromUtf8(shortcut)));
  // When no text comes back for the key, the shortcut is shown as the table spells it rather than
  // lost.
  return text.empty() ? shortcut : text;
}

// Body is finished HTML, while both strings of a Shortcuts pair are unescaped and must go through
// Html before they are output.
struct TPage {
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Shortcuts;  // path, keys
};

// The rows of one tree: a section per menu, an entry per item.
void WriteTree(const TMenuRow* rows, size_t count, bool popups, TPage& page) {
  // path[d] holds the caption at depth d of the current row; the rows must therefore come parent
  // first, followed by its children.
  std::vector<std::string> path;
  // True while a list is waiting for its closing tag, which comes before the next heading or after
  // the last row.
  bool open = false;
  for (size_t i = 0; i < count; ++i) {
    const TMenuRow& r = rows[i];
    const std::string caption = Shown(r.Caption);
    if (r.Depth == 0) {
      if (open) page.Body += "</ul>\n";
      path.assign(1, caption.empty() ? PopupHeading(r.Name) : caption);
      page.Body += "<h3 id=\"" + std::string(r.Name) + "\">" + Html(path[0]) + "</h3>\n<ul>\n";
      open = true;
      continue;
    }
    if ((r.Flags & mfHidden) || std::string(r.Caption) == "-") continue;
    // Cuts the path back to the row's ancestors before adding the row. After {"A", "B", "C"}, a
    // row "D" of depth 1 leaves {"A"} and then makes {"A", "D"}.
    path.resize(size_t(r.Depth));
    path.push_back(caption);
    // A row counts as a submenu by its flag or because the next row lies deeper. The flag is
    // needed for submenus that have no rows in the table.
    const bool sub = (r.Flags & mfSub) || (i + 1 < count && rows[i + 1].Depth > r.Depth);
    std::string line = "<li><b>" + Html(caption) + "</b>";
    const std::string keys = Keys(r.Shortcut);
    if (!keys.empty()) line += " <kbd>" + Html(keys) + "</kbd>";
    std::string where;
    // Stops before the last element, so it names the menus leading to the item and not the item.
    // The separator is already escaped here, as the result goes straight into the HTML.
    for (size_t d = 0; d + 1 < path.size(); ++d) where += (d ? " &gt; " : "") + Html(path[d]);
    if (sub) {
      std::string entries;
      // Runs to the first row that is no deeper than this one, which is the end of the submenu.
      // Deeper descendants are passed over, and get their own lines when the outer loop reaches
      // them.
      for (size_t j = i + 1; j < count && rows[j].Depth > r.Depth; ++j)
        if (rows[j].Depth == r.Depth + 1 && !(rows[j].Flags & mfHidden) && std::string(rows[j].Caption) != "-")
          entries += (entries.empty() ? "" : ", ") + Html(Shown(rows[j].Caption));
      line += entries.empty() ? " : sous-menu rempli selon les fichiers et modules présents."
                              : " : sous-menu de " + where + " (" + entries + ").";
    } else if (EndsWithDots(caption)) {
      // The submenu test comes before this one, so a submenu whose caption ends in dots is not
      // described as a dialog. The three dots are cut from the dialog's name.
      line += " : ouvre la boîte de dialogue « " + Html(caption.substr(0, caption.size() - 3)) + " » (" + where + ").";
    } else if (r.Flags & (mfCheck | mfChecked | mfRadio)) {
      line += " : option à cocher de " + where + ".";
    } else {
      line += " : commande de " + where + ".";
    }
    page.Body += line + "</li>\n";
    // Keys of pop-up items appear beside the item but stay out of the shortcut table.
    if (!keys.empty() && !popups) {
      // Unlike where, this path includes the item itself and is left unescaped for main.
      std::string full;
      for (size_t d = 0; d < path.size(); ++d) full += (d ? " > " : "") + path[d];
      page.Shortcuts.emplace_back(full, keys);
    }
  }
  if (open) page.Body += "</ul>\n";
}

// Looks the key up backwards, by asking KeyPressAction what each candidate does until one selects
// the tool. With two keys for one tool, the first in the string wins; a tool with none gives an
// empty string.
std::string ToolKey(int number) {
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0")) {
    const std::optional<TKeyAction> a = KeyPressAction(char32_t(c), false);
    if (a && a->Tool == number) return std::string(1, c);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qd_helppage OUTPUT.html\n";
    return 2;
  }
  TPage page;
  WriteTree(MainRows, std::size(MainRows), false, page);
  std::string tools;
  for (const TTool& t : Tools) {
    // Tools that ToolOffered refuses are left out of the page.
    if (!ToolOffered(t.Number)) continue;
    const std::string key = ToolKey(t.Number);
    tools += "<li><b>" + Html(t.Hint) + "</b>" + (key.empty() ? "" : " <kbd>" + key + "</kbd>") +
             " : choisi dans la palette d'outils (Affichage &gt; Palette d'outils), ses réglages s'affichent sous les "
             "couleurs.</li>\n";
  }
  TPage popups;
  WriteTree(PopupRows, std::size(PopupRows), true, popups);
  std::string shortcuts;
  for (const auto& [path, keys] : page.Shortcuts)
    shortcuts += "<tr><td><kbd>" + Html(keys) + "</kbd></td><td>" + Html(path) + "</td></tr>\n";

  // Binary mode keeps the line ends as "\n" on every platform.
  std::ofstream out(argv[1], std::ios::binary);
  out << "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<title>Quadrivelle 7 - Aide</title>\n"
         "<style>body{font-family:sans-serif;max-width:60em;margin:1em auto;line-height:1.4}"
         "kbd{background:#eee;border:1px solid #bbb;border-radius:3px;padding:0 .3em}"
         "td{padding:.1em .6em}h3{margin-bottom:.2em}</style>\n</head>\n<body>\n"
         "<h1>Quadrivelle 7 - Aide</h1>\n"
         "<p>Quadrivelle est un éditeur d'images en calques. Cette page décrit chaque menu, chaque outil et "
         "chaque boîte de dialogue en une ligne, puis les raccourcis clavier.</p>\n"
         "<h2 id=\"menus\">Les menus</h2>\n"
      << page.Body << "<h2 id=\"outils\">Les outils</h2>\n<ul>\n"
      << tools << "</ul>\n<h2 id=\"contextuels\">Les menus contextuels</h2>\n"
      << popups.Body << "<h2 id=\"raccourcis\">Les raccourcis clavier</h2>\n<table>\n"
      << shortcuts << "</table>\n</body>\n</html>\n";
  // A file that could not be opened leaves the stream failed, and the exit code 1 tells the
  // caller; a wrong argument count gives 2.
  return out ? 0 : 1;
}
