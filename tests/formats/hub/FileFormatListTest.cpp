/*
 * Checks the list that maps file extensions to graphic classes, the filter strings for file
 * dialogs built from it, and the built-in format entries found by file name. Tests that register
 * or unregister do so on a list of their own, while those on the shared FileFormatList() only look
 * things up, so the order of the tests does not matter. A class entry lives as long as at least
 * one extension points to it, which is why several tests check the extension count and the class
 * entry together.
 */
#include "formats/hub/FileFormatList.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "formats/bmp/BitmapGraphic.h"
#include "formats/hub/FormatRegistrations.h"
#include "platform/Exceptions.h"

namespace {

// The tests call this anew at each comparison, so they rely on one name giving the same class
// pointer every time.
TGraphicClass Cls(const char* name) { return PendingGraphicClass(std::string("Test") + name); }

TEST(FileFormatList, ExtensionsMatchExactlyAndCaseBlind) {
  TFileFormatList& list = FileFormatList();
  const TGraphicClass psd = list.ClassOfExtension("psd");
  // This comes first because a null class here would make the rows below compare null with null
  // and pass.
  ASSERT_NE(psd, nullptr);
  EXPECT_EQ(psd->ClassName, "TPSDGraphic");
  // Matching is on the whole extension: neither the shorter "ps" nor the longer "psdx" finds psd.
  // One leading dot is skipped, and a dot alone counts as empty.
  struct {
    const char* Text;
    TGraphicClass Expected;
  } cases[] = {
      {"PSD", psd},  {"Psd", psd},   {".psd", psd}, {".PSD", psd}, {"ps", nullptr}, {"psdx", nullptr},
      {"", nullptr}, {".", nullptr}, {"j", nullptr}, {".j", nullptr}, {"jp", nullptr},
      {"bmp", GraphicClassOf<TBitmapGraphic>()}, {"DIB", GraphicClassOf<TBitmapGraphic>()},
      {"rle", GraphicClassOf<TBitmapGraphic>()},
  };
  for (const auto& c : cases) EXPECT_EQ(list.ClassOfExtension(c.Text), c.Expected) << c.Text;
  EXPECT_EQ(list.FindExtensionEntry(""), -1);
  EXPECT_EQ(list.FindExtensionEntry("nothing"), -1);
}

TEST(FileFormatList, RegisteringTwiceRaisesUnlessReplaced) {
  TFileFormatList list;
  list.RegisterExtension("abc", "Abc", "", ftRaster, false, Cls("A"));
  try {
    // The lookup ignores case, so ABC collides with abc, but the message repeats the spelling of
    // the failing call.
    list.RegisterExtension("ABC", "Other", "", ftRaster, false, Cls("B"));
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Attempt to register ABC twice.");
  }
  // The fifth argument allows replacing: the extension moves from the first class to the second
  // instead of raising.
  list.RegisterExtension("abc", "Other", "", ftRaster, true, Cls("B"));
  EXPECT_EQ(list.ClassOfExtension("abc"), Cls("B"));
  // The old class had no other extension: its entry left the list.
  EXPECT_EQ(list.FindClassEntry(Cls("A")), -1);
  ASSERT_EQ(list.Classes().size(), 1u);
  EXPECT_EQ(list.Classes()[0].ExtensionCount, 1u);
  // An empty extension does nothing.
  list.RegisterExtension("", "X", "", ftRaster, false, Cls("C"));
  // The count is still one: the refused, the replacing and the empty registration have added no
  // second extension.
  EXPECT_EQ(list.Extensions().size(), 1u);
}

TEST(FileFormatList, UnregisterKeepsCountsInStep) {
  TFileFormatList list;
  list.RegisterExtension("a1", "A", "", ftRaster, false, Cls("A"));
  // The second extension of the same class comes with an empty description and raises the count to
  // 2; removing a1 below brings it back to 1.
  list.RegisterExtension("a2", "", "", ftRaster, false, Cls("A"));
  list.RegisterExtension("b1", "B", "", ftRaster, false, Cls("B"));
  list.UnregisterExtension("a1", Cls("A"));
  ASSERT_GE(list.FindClassEntry(Cls("A")), 0);
  EXPECT_EQ(list.Classes()[size_t(list.FindClassEntry(Cls("A")))].ExtensionCount, 1u);
  list.UnregisterExtension("zz", Cls("A"));  // not registered: nothing
  EXPECT_EQ(list.Extensions().size(), 2u);
  // An empty extension means all that the class still has. Here that is a2, and with it the class
  // entry goes, while b1 of the other class stays.
  list.UnregisterExtension("", Cls("A"));
  EXPECT_EQ(list.FindClassEntry(Cls("A")), -1);
  EXPECT_EQ(list.ClassOfExtension("a2"), nullptr);
  EXPECT_EQ(list.ClassOfExtension("b1"), Cls("B"));
  // A fresh registration after the class left makes a fresh entry with the new description.
  list.RegisterExtension("a1", "New A", "", ftRaster, false, Cls("A"));
  // A class entry left behind would still say "A", so this proves that the old one was really
  // removed.
  EXPECT_EQ(list.Classes()[size_t(list.FindClassEntry(Cls("A")))].Description, "New A");
}

}  // namespace

namespace {

// Two classes registered out of order, one with two kinds of extension.
TFileFormatList SmallList() {
  // Zeta has a raster and a vector extension, so a filter by kind can split the class. The
  // lower-case alpha shows that sorting ignores case: by character code, "Zeta" would come first.
  TFileFormatList list;
  list.RegisterExtension("zz", "Zeta", "", ftRaster, false, Cls("Z"));
  list.RegisterExtension("bb", "", "Bee", ftVector, false, Cls("Z"));
  list.RegisterExtension("aa", "alpha", "", ftRaster, false, Cls("A"));
  return list;
}

TEST(FileFormatList, DialogFilterModes) {
  const TFileFormatList list = SmallList();
  // Kinds 0 lets every kind through. fstDescription orders the entries but leaves zz before bb
  // inside Zeta; fstExtension orders the extensions inside an entry but leaves Zeta first, as
  // registered; fstBoth does both. When no extension is of the wanted kind the result is empty,
  // without even the line for all pictures.
  struct {
    TFormatTypes Kinds;
    TFilterSortType Sort;
    int Options;
    const char* Expected;
  } cases[] = {
      {0, fstNone, foCompact, "Zeta|*.zz; *.bb|alpha|*.aa"},
      {0, fstBoth, foCompact, "alpha|*.aa|Zeta|*.bb; *.zz"},
      {0, fstDescription, foCompact, "alpha|*.aa|Zeta|*.zz; *.bb"},
      {0, fstExtension, foCompact, "Zeta|*.bb; *.zz|alpha|*.aa"},
      {0, fstBoth, foCompact | foIncludeExtension, "alpha (*.aa)|*.aa|Zeta (*.bb; *.zz)|*.bb; *.zz"},
      {0, fstBoth, foCompact | foIncludeAll, "Toutes les images|*.aa; *.bb; *.zz|alpha|*.aa|Zeta|*.bb; *.zz"},
      {ftRaster, fstBoth, foCompact, "alpha|*.aa|Zeta|*.zz"},
      {ftVector, fstNone, foCompact | foIncludeAll, "Toutes les images|*.bb|Zeta|*.bb"},
      // One entry per extension, its own description first.
      {0, fstNone, 0, "Zeta|*.zz|Bee|*.bb|alpha|*.aa"},
      {0, fstDescription, foIncludeExtension, "alpha (*.aa)|*.aa|Bee (*.bb)|*.bb|Zeta (*.zz)|*.zz"},
      {ftAnimation, fstBoth, foCompact | foIncludeAll, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(list.BuildDialogFilter(c.Kinds, c.Sort, c.Options), c.Expected) << c.Expected;
  // The last argument limits the filter to one class, so Zeta is missing.
  EXPECT_EQ(list.BuildDialogFilter(0, fstBoth, foCompact, Cls("A")), "alpha|*.aa");
}

TEST(FileFormatList, SortedFiltersDropEqualDescriptions) {
  TFileFormatList list;
  list.RegisterExtension("jpg", "JPEG", "JPEG", ftRaster, false, Cls("J"));
  list.RegisterExtension("jpe", "", "jpeg", ftRaster, false, Cls("J"));
  // The descriptions are compared without case, so "jpeg" counts as equal to "JPEG" and the line
  // for jpe is dropped. Unsorted, both lines stay.
  EXPECT_EQ(list.BuildDialogFilter(0, fstDescription, 0), "JPEG|*.jpg");
  EXPECT_EQ(list.BuildDialogFilter(0, fstNone, 0), "JPEG|*.jpg|jpeg|*.jpe");
}

// The built-in entries: each name goes to one entry, case-blind, by the last
// dot of the name; names without an extension go to none; each entry's
// readers are the classes the hub creates, and no two entries list the same
// extension.
TEST(FileFormatList, BuiltInEntriesClaimTheirNames) {
  const TFileFormatList& list = FileFormatList();
  // These entries are apart from the registered extensions: psd has a class in the list but no
  // entry here, and rle has an entry of its own although it shares its class with bmp. A dot in a
  // folder name, as in "dir.png/file", is not an extension.
  struct {
    const char* File;
    const char* Entry;  // nullptr: no entry
  } cases[] = {
      {"a/b.PNG", "png"},       {"x.jpeg.gif", "gif"}, {"p.JFIF", "jpeg"},    {"d.qdi", "qdi"},
      {"s.qds", "qds"},         {"v.qdv", "qdv"},      {"c.CR2", "raw"},      {"t.fax", "tiff"},
      {"w.dib", "bmp"},         {"r.rle", "rle"},      {"t.tga", "tga"},      {"i.ico", "ico"},
      {"m.emf", "metafile"},    {"p.scr", "pcx"},      {"k.cut", "cut"},      {"png", nullptr},
      {"dir.png/file", nullptr}, {"f.tf8", nullptr},   {"f.psd", nullptr},
  };
  for (const auto& c : cases) {
    const TFormatEntry* e = list.FindFormat(c.File);
    if (!c.Entry) {
      EXPECT_EQ(e, nullptr) << c.File;
      continue;
    }
    ASSERT_NE(e, nullptr) << c.File;
    EXPECT_EQ(e->Name, c.Entry) << c.File;
    EXPECT_TRUE(list.FormatClaims(c.Entry, c.File)) << c.File;
  }
  // A claim fails both for the wrong entry and for an entry name that does not exist.
  EXPECT_FALSE(list.FormatClaims("gif", "x.png"));
  EXPECT_FALSE(list.FormatClaims("nothing", "x.png"));
  EXPECT_EQ(list.FindFormatOfClass(HubClass(hcTiff))->Name, "tiff");
  EXPECT_EQ(list.FindFormatOfClass(HubClass(hcQdi))->Name, "qdi");
  EXPECT_EQ(list.FindFormatOfClass(nullptr), nullptr);
  std::vector<std::string> seen;
  for (const TFormatEntry& f : list.Formats())
    for (const std::string& ext : f.Extensions) {
      // Each extension is counted before it is added, so a repeat is reported at its second
      // appearance, even within one entry.
      EXPECT_EQ(std::count(seen.begin(), seen.end(), ext), 0) << ext;
      seen.push_back(ext);
    }
}

}  // namespace
