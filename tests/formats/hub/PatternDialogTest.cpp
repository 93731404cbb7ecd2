/*
 * Runs the pattern dialog and the pattern loader against a test host that passes file reading on
 * to the real hub. The fixture's Ui supplies the user's answers and records what the dialog was
 * asked to show. HubDialogSettings is shared state, so each case sets it before calling
 * ChoosePatternFile and reads the preview box back afterwards.
 */
#include <gtest/gtest.h>

#include <utility>

#include "HubTestSupport.h"
#include "formats/hub/BmpOE2.h"
#include "document/PatternFiles.h"

using namespace hubtest;

namespace {

struct TFolderHost : TPatternFileHost {
  int OpenImageFile(std::string& FileName, TBitmap& Target, const std::string& InitialDir) override {
    TReadRequest Request;
    // Reads and clears the flag in one step, so a suppression covers the next file only and later
    // errors are reported again.
    Request.SkipErrorMessage = std::exchange(Skip, false);
    TPictureFacts Facts;
    return ReadImageFile(FileName, Target, Facts, Request, InitialDir);
  }
  std::string PatternsFolder() override { return "/data/Patterns"; }
  void SuppressNextFileError() override { Skip = true; }
  bool Skip = false;
  // Declared last, so it is built once Skip has its value and destroyed before it.
  TScopedPatternFileHost Install{this};
};

}  // namespace

TEST(PatternDialog, ChoosesAFileFromThePatternsFolder) {
  struct TCase {
    std::string Answer, Title;
    bool NewStyle, PreviewIn, PreviewOut;
    int Options;
  } Cases[] = {
      {"/data/Patterns/bois.png", "", true, true, false, fdHideReadOnly | fdFileMustExist | fdEnableSizing},
      {"", "Motif", false, false, true, fdHideReadOnly | fdFileMustExist | fdNoPlacesBar},  // cancelled
  };
  for (const TCase& C : Cases) {
    THubFixture F;
    TFolderHost Host;
    F.Ui.Answer = C.Answer;
    F.Ui.PreviewAnswer = C.PreviewOut;
    HubDialogSettings.OpenTitle = C.Title;
    HubDialogSettings.NewStyleDialogs = C.NewStyle;
    HubDialogSettings.PreviewChecked = C.PreviewIn;
    // Filled beforehand to show that cancelling empties the name and does not keep the old one.
    std::string Name = "left over";
    ChoosePatternFile(Name);
    EXPECT_EQ(Name, C.Answer);
    EXPECT_EQ(F.Ui.LastOpen.Title, C.Title);
    EXPECT_EQ(F.Ui.LastOpen.InitialDir, "/data/Patterns");
    EXPECT_EQ(F.Ui.LastOpen.Options, C.Options);
    EXPECT_EQ(F.Ui.LastOpen.Filter, BuildOpenFilter(true, false, true, false));
    EXPECT_TRUE(F.Ui.LastOpen.ShowPreview);
    EXPECT_EQ(F.Ui.LastOpen.PreviewChecked, C.PreviewIn);
    EXPECT_EQ(HubDialogSettings.PreviewChecked, C.PreviewOut);  // written back either way
    EXPECT_EQ(F.Ui.Pumps, 1);
  }
}

TEST(PatternDialog, AFileTheHubCannotReadKeepsThePattern) {
  THubFixture F;
  TFolderHost Host;
  TPattern32 P;
  P.PatternColour = TBitmap(2, 2, pf24bit);
  EXPECT_FALSE(LoadPatternFromFile(P, "/nonexistent/motif.png"));
  EXPECT_EQ(P.PatternColour.Width(), 2);
  EXPECT_EQ(F.Ui.Messages.size(), 1u);  // the hub reports it
}
