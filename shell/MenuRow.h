#pragma once
// One row of the menu trees of MenuTrees.inc: depth (0 a menu of the bar or a
// pop-up menu), component name, caption ("-" a separator), shortcut, tag,
// flags. The main window builds its menus from the rows; the help page's
// generator writes them out.

enum : unsigned {
  mfCheck = 1,    // a check item
  mfChecked = 2,  // ticked at start (implies a check item)
  mfRadio = 4,    // consecutive radio siblings are one exclusive group
  mfHidden = 8,
  mfSub = 16,  // a sub-menu even without rows under it (filled at run time)
};

struct TMenuRow {
  int Depth;
  const char* Name;
  const char* Caption;
  const char* Shortcut = "";
  int Tag = 0;
  unsigned Flags = 0;
};
