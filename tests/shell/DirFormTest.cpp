// The copy-folder dialog and the folder browser on a real main window: the
// folder it proposes, what OK and Cancel do to "CopyTo", and browsing.
#include "shell/DirForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "FileText.h"
#include "FolderBrowserAnswer.h"
#include "QtTestSupport.h"
#include "StartFolders.h"
#include "platform/IniFile.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "shell/SelDir.h"
#include "widgets/SpecialEdit.h"

namespace {

// Shortens the comparisons below, where the expected folders are std::string but Qt reports titles
// and paths as QString.
std::string Std(const QString& s) { return s.toStdString(); }

struct DirFormTest : ::testing::Test, TStartFolders {
  // Runs SelectCopyFolder; Act sees the shown dialog and closes it.
  bool Select(std::string& folder, const std::function<void(TDirForm&)>& act) {
    bool seen = false;
    // The timer is queued before the dialog opens, so it fires inside the event loop that runs
    // while SelectCopyFolder has the dialog up. Act has to close the dialog, or the call does not
    // return.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TDirForm*>(w); d && d->isVisible()) {
          seen = true;
          act(*d);
          return;
        }
    });
    const bool ok = SelectCopyFolder("Copier l'image", "Dossier de destination :", folder);
    // Without this, a call that returned without showing a dialog would pass, because none of the
    // checks inside act would have run.
    EXPECT_TRUE(seen);
    return ok;
  }
};

TEST_F(DirFormTest, ProposesTheStoredFolderElseTheSaveElseTheOpenFolder) {
  const std::string copy = Folder("copy"), save = Folder("save"), open = Folder("open");
  const std::string gone = Std(Root.path()) + "/deleted";
  // For the ini file only null or not null matters in stored; its words are the trace label, and
  // storedValue is what gets written. The third row, for example, stores a path that was never
  // created and has no SaveDir, so OpenDir is expected.
  const struct {
    const char* stored;  // nullptr: no key
    std::string storedValue, saveDir, expected;
  } cases[] = {
      {"copy", copy, save, copy},
      {"deleted folder, save set", gone, save, save},
      {"deleted folder, no save folder", gone, "", open},
      {"sentinel", "ERR", save, save},
      {nullptr, "", "", open},
  };
  TMainForm main(Env());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "absent");
    // Rewritten in each round under the same main window, so the dialog has to read "CopyTo" at
    // every call and not once at start.
    WriteAll(Ini, c.stored ? "[Params]\nCopyTo=" + c.storedValue + "\n" : std::string());
    main.MainSettings().SaveDir = c.saveDir;
    main.MainSettings().OpenDir = open;
    std::string proposed;
    // A non-empty start value shows that Cancel empties the result instead of leaving it alone.
    std::string folder = "before";
    const bool ok = Select(folder, [&](TDirForm& d) {
      proposed = d.EdiDir->Text();
      EXPECT_EQ(d.LblCaption->Caption(), "Copier l'image");
      EXPECT_TRUE(d.LblCaption->font().bold());
      EXPECT_EQ(d.LblMsg->Caption(), "Dossier de destination :");
      EXPECT_EQ(Std(d.windowTitle()), "Quadrivelle 7");
      EXPECT_FALSE(d.SBDir->icon().isNull());
      d.BAnnuler->Click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(proposed, c.expected);
  }
}

TEST_F(DirFormTest, OkStoresTheFolderAndCancelKeepsTheStoredOne) {
  const std::string copy = Folder("copy"), other = Folder("other");
  WriteAll(Ini, "[Params]\nCopyTo=" + copy + "\n");
  TMainForm main(Env());
  std::string folder;
  // Cancel after browsing elsewhere: "CopyTo" stays.
  EXPECT_FALSE(Select(folder, [&](TDirForm& d) {
    // Has to exist before the click, which returns only once the browser has been closed.
    TFolderBrowserAnswer answer(QString::fromStdString(other));
    QTest::mouseClick(d.SBDir, Qt::LeftButton);
    EXPECT_TRUE(answer.Seen);
    EXPECT_EQ(Std(answer.Title), "Dossier de destination :");
    EXPECT_EQ(Std(answer.StartFolder), copy);
    EXPECT_EQ(d.EdiDir->Text(), other);
    SaveScreen(&d, "DirForm");
    d.BAnnuler->Click();
  }));
  EXPECT_EQ(folder, "");
  EXPECT_EQ(TIniFile(Ini).ReadString("Params", "CopyTo", ""), copy);
  // A cancelled browse leaves the field; OK stores it.
  EXPECT_TRUE(Select(folder, [&](TDirForm& d) {
    EXPECT_EQ(d.EdiDir->Text(), copy);
    {
      // The empty folder makes this answer reject the browser. The block ends before the next
      // answer starts, so two timers never wait for the same browser.
      TFolderBrowserAnswer cancel("");
      QTest::mouseClick(d.SBDir, Qt::LeftButton);
      EXPECT_TRUE(cancel.Seen);
    }
    EXPECT_EQ(d.EdiDir->Text(), copy);
    TFolderBrowserAnswer answer(QString::fromStdString(other));
    QTest::mouseClick(d.SBDir, Qt::LeftButton);
    d.BOk->Click();
  }));
  EXPECT_EQ(folder, other);
  EXPECT_EQ(TIniFile(Ini).ReadString("Params", "CopyTo", ""), other);
}

TEST_F(DirFormTest, TheBrowserOpensAtItsStartFolderAndAnswersEmptyWhenCancelled) {
  // The chosen folder lies below the start folder, so a browser that merely handed back where it
  // opened would not pass.
  const std::string start = Folder("start"), chosen = Folder("start/inner");
  {
    TFolderBrowserAnswer answer(QString::fromStdString(chosen));
    EXPECT_EQ(BrowseForFolder("Choisir", start), chosen);
    EXPECT_EQ(Std(answer.StartFolder), start);
    EXPECT_EQ(Std(answer.Title), "Choisir");
  }
  {
    TFolderBrowserAnswer answer("");
    // A cancelled browse clears the output instead of keeping the caller's value, so this text
    // must be gone afterwards.
    std::string folder = "unchanged?";
    BrowseForFolderOwned(nullptr, "Choisir", start, folder);
    EXPECT_TRUE(answer.Seen);
    EXPECT_EQ(folder, "");
  }
}

}  // namespace
