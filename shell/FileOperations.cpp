/*
 * Checks what saving a picture would lose, finds its neighbours in the folder, carries out the
 * file commands and composes the information text. ImageFileOperation is the centre: it gathers
 * input and confirmation first, touches the disk next, and only after success updates the image
 * window and the explorer's list, so a refusal or failure leaves both as they were. The trash
 * command relies on GetSiblingImageFile to choose the picture shown afterwards. The explorer link
 * is optional and tested at each use.
 */
#include "shell/FileOperations.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QLocale>
#include <QMdiSubWindow>
#include <QUrl>
#include <algorithm>

#include "document/DocumentChecks.h"
#include "document/MyImageLayered.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/GraphicUtils.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "shell/DirForm.h"
#include "shell/ExplorerLink.h"
#include "shell/LangLoader.h"
#include "shell/MainForm.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"
#include "widgets/MyMsgDlg.h"

namespace {

bool Ask(const std::string& text) {
  // 6 is the Yes answer; anything else, including a dismissed box, counts as no.
  return ShowMessageBox(text, mtConfirmation, mbYes | mbNo, GetDlgConfirmation) == 6;
}

void Warn(const std::string& text) { ShowMessageBox(text, mtWarning, mbOK); }

// A move that also crosses file systems; never replaces an existing file.
bool MoveImageFile(const std::string& From, const std::string& To) {
  if (RenameFile(From, To)) return true;
  // Renaming fails between file systems, so the move falls back to a copy, which is refused when
  // the target exists.
  if (FileExists(To) || !CopyFileNoOverwrite(From, To)) return false;
  if (DeleteFile(From)) return true;
  // The original could not be deleted, so the copy is withdrawn; a failed move should not leave
  // the picture in two places.
  DeleteFile(To);
  return false;
}

// The window that shows a moved or renamed file takes its new name.
void FollowFile(TMainForm& Main, TNewImgForm* Shown, const std::string& NewName) {
  if (!Shown) return;
  // SetActiveFileName takes no window and acts on the active one, so the right window has to be
  // activated first.
  Shown->ActivateChild();
  Main.SetActiveFileName(NewName);
}

std::string DateText(const QDateTime& Date) {
  const std::string& Format = UiTextTable.GetTrFmtFileDate;
  return QLocale::system().toString(Date, QString::fromStdString(Format.empty() ? SystemFileDateFormat() : Format)).toStdString();
}

}  // namespace

TSaveLoss SaveFormatLoss(const TMyImageLayered& Doc, const std::string& FileName) {
  // The tests run in order and the first hit is returned: a two-layer picture with alpha, saved to
  // a format that keeps neither, reports Layers. A single layer loses nothing here, hence the 2.
  if (Doc.Layers.GetCount() >= 2 && !FormatKeepsLayers(FileName)) return TSaveLoss::Layers;
  if (IsBackgroundTransparent(Doc) && !FormatKeepsAlpha(FileName)) return TSaveLoss::Alpha;
  // The count is tested first because GetItem(0) needs at least one layer.
  if (Doc.Layers.GetCount() > 0 && Doc.Layers.GetItem(0).Image.Transparent() && !FormatKeepsTransparency(FileName))
    return TSaveLoss::Transparency;
  return TSaveLoss::None;
}

bool CheckSaveFormat(const TMyImageLayered& Doc, const std::string& FileName) {
  const std::string* question = nullptr;
  switch (SaveFormatLoss(Doc, FileName)) {
    case TSaveLoss::None: return true;
    case TSaveLoss::Layers: question = &UiTextTable.GetTrDlgMain8; break;
    case TSaveLoss::Alpha: question = &UiTextTable.GetTrDlgMain11; break;
    case TSaveLoss::Transparency: question = &UiTextTable.GetTrDlgMain10; break;
  }
  // question is set by now, since the None case has already returned.
  return ShowMessageBox(*question, mtConfirmation, mbYes | mbNo) == 6;
}

std::string GetSiblingImageFile(const std::string& FileName, int Which) {
  // The file search serves one walk at a time.
  if (TExplorerLink* explorer = CurrentExplorerLink(); explorer && explorer->IsExplorerScanning()) {
    Warn(UiTextTable.GetTrDlgImage12);
    return "";
  }
  const std::string Folder = ExtractFilePath(FileName);
  const std::vector<std::string> Files = FindFiles(Folder, GetAllImagesMask(), false);
  if (Files.size() < 2) return "";
  const auto It = std::find(Files.begin(), Files.end(), FileName);
  // Names are compared exactly, and an unlisted file gets -1. First and previous then return
  // nothing, while next returns the first file. Among a, b and c, b has index 1 and Last is 2, so
  // both directions are open.
  const int I = It == Files.end() ? -1 : int(It - Files.begin());
  const int Last = int(Files.size()) - 1;
  switch (Which) {
    case 0: return I > 0 ? Files.front() : "";
    case 1: return I > 0 ? Files[size_t(I - 1)] : "";
    case 2: return I < Last ? Files[size_t(I + 1)] : "";
    case 3: return I < Last ? Files.back() : "";
    default: return "";
  }
}

void ImageFileOperation(TMainForm& Main, const std::string& Caption, const std::string& FileName, int Operation,
                        std::string& Result) {
  // Cleared first so that every early return below reports that nothing was done.
  Result.clear();
  // Searched before any operation, while the window still carries the old name.
  TNewImgForm* Shown = FindImageWindow(FileName);
  switch (Operation) {
    case ifoOpenWith:
      if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QStr(FileName))))
        ShowMessageBox(UiTextTable.GetTrDlgImage3, mtInformation, mbOK);
      else
        Result = FileName;
      return;
    case ifoCopy:
    case ifoMove: {
      std::string Folder;
      // The dialog can be confirmed with an empty folder, so that is tested besides the cancel.
      if (!SelectCopyFolder(GetDlgConfirmation, Caption + " :", Folder) || Folder.empty()) return;
      const std::string Target = ChangeFileFolder(FileName, Folder);
      if (Target == FileName) {
        Warn(UiTextTable.GetTrDlgImage2);
        return;
      }
      const bool Copy = Operation == ifoCopy;
      const std::string Question = FormatOr(Copy ? UiTextTable.GetTrDlgImage11 : UiTextTable.GetTrDlgImage9,
                                            {EscapeAmpersands(FileName), EscapeAmpersands(Target)});
      if (!Ask(Question)) return;
      if (Copy) {
        if (!CopyFileNoOverwrite(FileName, Target)) {
          Warn(UiTextTable.GetTrDlgImage10);
          return;
        }
      } else {
        if (!MoveImageFile(FileName, Target)) {
          Warn(UiTextTable.GetTrDlgImage8);
          return;
        }
        // Only a move reaches this: the window follows the file to its new path, and the explorer
        // drops the item at the old one. A copy changes neither.
        FollowFile(Main, Shown, Target);
        if (TExplorerLink* explorer = CurrentExplorerLink()) explorer->RemoveFileItem(FileName);
      }
      Result = Target;
      return;
    }
    case ifoRename: {
      // Only the stem is offered for editing, and the old extension is added again below:
      // "/p/a.jpg" renamed to "b" becomes "/p/b.jpg", and typing "b.png" gives "/p/b.png.jpg".
      std::string Name = ChangeFileExt(ExtractFileName(FileName), "");
      if (!ShowInputBox(Caption, MenuTextToCaption(UiTextTable.GetTrDlgImage5, 2), Name)) return;
      // A name is one path component: no separator, not empty.
      if (Name.empty() || Name.find('/') != std::string::npos) {
        Warn(UiTextTable.GetTrDlgImage6);
        return;
      }
      const std::string Target = ExtractFilePath(FileName) + Name + ExtractFileExt(FileName);
      if (Target == FileName) {
        Warn(UiTextTable.GetTrDlgImage2);
        return;
      }
      if (!Ask(FormatOr(UiTextTable.GetTrDlgImage7, {EscapeAmpersands(FileName), EscapeAmpersands(Target)}))) return;
      if (!RenameFile(FileName, Target)) {
        Warn(UiTextTable.GetTrDlgImage6);
        return;
      }
      FollowFile(Main, Shown, Target);
      if (TExplorerLink* explorer = CurrentExplorerLink()) explorer->RenameFileItem(FileName, Target);
      Result = Target;
      return;
    }
    case ifoTrash: {
      // Unsaved changes of the picture go with its file unless saved first.
      if (Shown && !Shown->AskSaveChanges()) return;
      if (!Ask(UiTextTable.GetTrDlgImage4)) return;
      // Looked up before the deletion, because afterwards the file is no longer listed and its
      // position would be lost.
      const std::string Next = GetSiblingImageFile(FileName, 2);
      if (!DeleteToRecycleBin(FileName)) return;
      if (TExplorerLink* explorer = CurrentExplorerLink()) explorer->RemoveFileItem(FileName);
      // Searched again because the save question and the dialogs ran since the first search, and
      // the window may have been closed or renamed meanwhile.
      Shown = FindImageWindow(FileName);
      if (Shown) {
        Shown->ActivateChild();
        if (!Next.empty()) {
          // The navigating state covers just this one call to OpenImage and is switched off
          // directly after it.
          Main.SetNavigating(true);
          Main.OpenImage(Next, false, false);
          Main.SetNavigating(false);
        } else {
          // Marked as saved before close(), so that closing does not ask about changes to a file
          // that is already gone.
          Shown->SetSavedState();
          Main.RemoveRecentFile(FileName);
          Shown->SubWindow()->close();
        }
      }
      Result = FileName;
      return;
    }
    default:
      return;
  }
}

std::string ImageInfoText(TMyImageLayered& Doc, int64_t HistoryMemory, const std::string& FileName, bool HasFile,
                          int PrintUnit) {
  const TImageInfoFacts Info = ImageInfoFacts(Doc);
  const TUiTextTable& t = UiTextTable;
  std::string Folder = t.GetTrLblNoSaved, Size = t.GetTrLblNoSaved, Date = DateText(QDateTime::currentDateTime());
  if (HasFile) {
    Folder = ExtractFileDir(FileName);
    Size = ByteSizeText(FileSize64(FileName), false);
    const int64_t Age = FileAge(FileName);
    // A negative age means the file's time could not be read, and the date is left blank.
    Date = Age < 0 ? std::string() : DateText(QDateTime::fromSecsSinceEpoch(Age));
  }
  // A resolution of 0 or less would print an infinite size.
  const double Inches = Info.Resolution > 0 ? 1 / Info.Resolution : 0;
  // At 300 dpi one pixel is 1/300 inch, so 3000 pixels print as 10.00 inches or 25.40 centimetres.
  // A resolution of 0 gives 0.00.
  const double Unit = PrintUnit == 1 ? Inches : Inches * 2.54;
  const std::string Dimensions =
      Format("%d x %d %s", {Info.Width, Info.Height, t.GetTrLblPixels}) + " ==> " +
      Format("%.2f x %.2f %s  (%s)", {Info.Width * Unit, Info.Height * Unit,
                                      PrintUnit == 1 ? t.GetTrLblInches : t.GetTrLblCm,
                                      Format("%.2f dpi", {Info.Resolution})});
  return FormatOr(t.GetTrFmtImageProperties,
                  {ExtractFileName(FileName), Folder, Dimensions, Info.ColorCount, Size, Date,
                   ByteSizeText(Info.MemorySize, false),
                   ByteSizeText(Info.MemorySize + HistoryMemory, false) + std::string(33, ' ')}) +
         "\r";
}
