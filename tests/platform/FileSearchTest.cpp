/*
 * Checks the mask-driven file search against small real trees built under the temporary folder.
 * Each test makes its own tree, runs FindFiles or FindFilesWithCallback over it, and compares
 * names with the tree's root cut off. FindFiles returns a sorted list without duplicates, while
 * the callback form hands over matches as the walk meets them, mask by mask and folder by folder.
 * The walk can be ended by the callback's answer or by StopFileSearch, whose flag is cleared when
 * the next walk starts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/Streams.h"

namespace {
// A fresh folder holding the given files (paths relative to it, sub-folders made).
std::string MakeTree(const std::string& name, std::initializer_list<const char*> files) {
  // The trailing slash lets root + f form a path, and makes Relative leave "a/1.png" and not
  // "/a/1.png".
  const std::string root = TempFilePath(name) + "/";
  ForceDirectories(root);
  for (const char* f : files) {
    // ExtractFilePath keeps the part up to the last slash, so "b/c/two.PNG" gets its folder b/c
    // made before the file is written.
    ForceDirectories(ExtractFilePath(root + f));
    SaveFileBytes(root + f, "x", 1);
  }
  return root;
}

std::vector<std::string> Relative(const std::string& root, std::vector<std::string> paths) {
  // A path that does not start with root is marked, not dropped, so a search that strays elsewhere
  // fails the comparison and shows the path.
  for (std::string& p : paths) p = p.substr(0, root.size()) == root ? p.substr(root.size()) : "outside:" + p;
  return paths;
}
}  // namespace

TEST(FileSearch, MasksExtensionsCaseAndOrder) {
  const std::string root = MakeTree("search-masks", {"A.png", "a.png", "b.PNG", "c.tif", "d.tiff", "e.jpg",
                                                    "PHOTO.JPG", "f.jpeg", "noext", "g.png.txt", "sub/h.png"});
  using V = std::vector<std::string>;
  const struct {
    const char* masks;
    V expected;
  } cases[] = {
      {"*.png", {"A.png", "a.png", "b.PNG"}},  // a.png and A.png are two files; case-blind order, ties by bytes
      {"*.png; *.jpg", {"A.png", "a.png", "b.PNG", "e.jpg", "PHOTO.JPG"}},  // a blank after the semicolon
      {"*.png;*.jpg", {"A.png", "a.png", "b.PNG", "e.jpg", "PHOTO.JPG"}},
      {" * . J P G ", {"e.jpg", "PHOTO.JPG"}},          // every blank removed
      {"*.JPG", {"e.jpg", "PHOTO.JPG"}},
      {"*.tif", {"c.tif"}},                              // never ".tiff"
      {"*.tif;*.tiff", {"c.tif", "d.tiff"}},
      {"*.*", {}},                                       // no extension equals ".*"
      {"*.png;A.PNG", {"A.png", "a.png", "b.PNG"}},      // matched by both masks, listed once
      {"a*", {}},                                        // "a*" wants no extension
      {"*", {"noext"}},
      {"?.png", {"A.png", "a.png", "b.PNG"}},
      {"", {}},
      {";;", {}},
      {"*.txt", {"g.png.txt"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Relative(root, FindFiles(root, c.masks, false)), c.expected) << c.masks;
  // A folder given without its trailing delimiter; one that does not exist.
  EXPECT_EQ(Relative(root, FindFiles(ExcludeTrailingPathDelimiter(root), "*.jpeg", false)), V{"f.jpeg"});
  EXPECT_TRUE(FindFiles(root + "missing", "*.png", true).empty());
}

TEST(FileSearch, FileMatchedByTwoMasksIsListedOnceButHandedOverTwice) {
  const std::string root = MakeTree("search-twice", {"x.png", "y.png"});
  EXPECT_EQ(Relative(root, FindFiles(root, "*.png;x*.png", false)), (std::vector<std::string>{"x.png", "y.png"}));
  std::vector<std::string> seen;
  FindFilesWithCallback(root, "*.png;x*.png", false, [&](const std::string& folder, const std::string& name) {
    EXPECT_EQ(folder, root);
    seen.push_back(name);
    return true;
  });
  // Masks are walked one after the other: "*.png" hands over x and y, then "x*.png" hands over x
  // again.
  EXPECT_EQ(seen, (std::vector<std::string>{"x.png", "y.png", "x.png"}));
}

TEST(FileSearch, RecursiveWalkSkipsDotFoldersAndEndsInALinkLoop) {
  const std::string root = MakeTree("search-deep", {"top.png", ".hidden.png", "b/one.png", "b/c/two.PNG",
                                                   ".dot/never.png", "a/first.png", "b/c/skip.jpg"});
  ASSERT_EQ(symlink(root.c_str(), (root + "b/c/loop").c_str()), 0);  // a loop back to the top
  ASSERT_EQ(symlink((root + "top.png").c_str(), (root + "a/linked.png").c_str()), 0);
  // The list is sorted by whole path, so b/c/two.PNG precedes b/one.png, the reverse of the
  // callback's order below. Nothing under b/c/loop appears, while the link to a file counts as a
  // file under its own name.
  EXPECT_EQ(Relative(root, FindFiles(root, "*.png", true)),
            (std::vector<std::string>{".hidden.png", "a/first.png", "a/linked.png", "b/c/two.PNG", "b/one.png",
                                      "top.png"}));
  EXPECT_EQ(Relative(root, FindFiles(root, "*.png", false)), (std::vector<std::string>{".hidden.png", "top.png"}));
  // The callback sees each folder's files before its sub-folders, depth first.
  std::vector<std::string> order;
  FindFilesWithCallback(root, "*.png", true, [&](const std::string& folder, const std::string& name) {
    order.push_back(folder.substr(root.size()) + name);
    return true;
  });
  EXPECT_EQ(order, (std::vector<std::string>{".hidden.png", "top.png", "a/first.png", "a/linked.png", "b/one.png",
                                             "b/c/two.PNG"}));
}

TEST(FileSearch, StopKeepsWhatWasPassed) {
  const std::string root = MakeTree("search-stop", {"a/1.png", "a/2.png", "b/3.png", "c/4.png"});
  for (const bool byAnswer : {false, true}) {
    std::vector<std::string> seen;
    FindFilesWithCallback(root, "*.png", true, [&](const std::string&, const std::string& name) {
      seen.push_back(name);
      // The third file triggers the stop. In the first round the callback still returns true, so
      // only the flag from StopFileSearch can end the walk before c/4.png.
      if (seen.size() < 3) return true;
      if (byAnswer) return false;
      StopFileSearch();
      return true;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1.png", "2.png", "3.png"})) << byAnswer;
  }
  // The next walk starts with the flag cleared.
  StopFileSearch();
  EXPECT_EQ(FindFiles(root, "*.png", true).size(), 4u);
}
