// The stamp's macros: each replaced everywhere, whatever its case, "<#ne>"
// after "<#n>", the file name cut at its folder and extension.
#include "raster/effects/TextStamp24.h"

#include <gtest/gtest.h>

TEST(ExpandCopyrightMacros, ReplacesEveryMacroWhateverItsCase) {
  const struct {
    const char* Text;
    const char* File;
    const char* Expected;
  } Cases[] = {
      {"<#n>|<#ne>", "/photos/été/Plage.2024.jpg", "Plage.2024|Plage.2024.jpg"},
      {"<#N> <#NE> <#nE>", "/a/b.png", "b b.png b.png"},
      {"<#d>, <#D>", "", "18/12/2026, 18/12/2026"},
      {"<#w> x <#h> (<#W>x<#H>)", "", "640 x 480 (640x480)"},
      {"© <#n><#n>", "/x/y/Nom.tif", "© NomNom"},
      {"<#n>", "", ""},
      {"<#ne>", "", ""},
      {"<#x> <# n> <#n", "/a/b.png", "<#x> <# n> <#n"},
      {"", "/a/b.png", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(ExpandCopyrightMacros(C.Text, C.File, "18/12/2026", 640, 480), C.Expected);
  }
}
