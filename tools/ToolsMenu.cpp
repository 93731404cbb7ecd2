/*
 * Registers the Tools menu's commands and works out which items of two pop-up menus are enabled.
 * Each row's function is a small template instance that forwards to a shared routine, with the
 * mode, direction or operation fixed at compile time. The navigation and file rows reach the
 * window through one file-level pointer, set at installation, while the wallpaper rows use the
 * context carried by the command. Navigation and file operations both start from the active file's
 * path and do nothing without a folder. The pop-up rules only read a snapshot of the window's
 * state.
 */
#include "tools/ToolsMenu.h"

#include <QMenu>
#include <QPointer>

#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/ui/NewImgForm.h"
#include "platform/Files.h"
#include "shell/FileOperations.h"
#include "shell/MainForm.h"
#include "tools/Wallpaper.h"
#include "widgets/LangEntries.h"

namespace {

// The main window the rows act on; they do nothing once it is gone.
QPointer<TMainForm> Main;

template <TWallpaperMode Mode>
void Wallpaper(TCommandWork& Work) {
  if (!SetImageAsWallpaper(Work.Ctx, Mode)) Work.Stop = true;
}

// Stop is set whenever no picture was opened: the window is gone, the file has no folder, there is
// no neighbour, or the save question was cancelled. Loop is off here, so the menu halts at both
// ends of the folder.
template <int Which>
void Navigate(TCommandWork& Work) {
  if (!Main || !NavigateFolder(*Main, Which, false)) Work.Stop = true;
}

// Unlike the other rows, this one never sets Stop, as the operation's outcome is not passed back.
template <int Operation>
void FileOperation(TCommandWork& Work) {
  if (Main) ActiveImageFileOperation(*Main, Operation, Work.Name);
}

constexpr const char* WallpaperMenu = "Définir comme papier peint";

// Behind the guard; no undo item, no busy state: they hand over to a question, a dialog or a file.
constexpr TCommand Rows[] = {
    {"MenuPapierPeintCentrer", "Centrer", WallpaperMenu, TCommandNaming::Item, nullptr, true, ukImage,
     Wallpaper<TWallpaperMode::Centre>, nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuPapierPeintMosaique", "Mosaïque", WallpaperMenu, TCommandNaming::Item, nullptr, true, ukImage,
     Wallpaper<TWallpaperMode::Tile>, nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuPapierPeintAjuster", "Ajuster à l'écran", WallpaperMenu, TCommandNaming::Item, nullptr, true, ukImage,
     Wallpaper<TWallpaperMode::Fit>, nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuCopierImage", "Copier l'image vers...", nullptr, TCommandNaming::Item, nullptr, true, ukImage,
     FileOperation<ifoCopy>, nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuDeplacerImage", "Déplacer l'image vers...", nullptr, TCommandNaming::Item, nullptr, true, ukImage,
     FileOperation<ifoMove>, nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuRenommerImage", "Renommer l'image...", nullptr, TCommandNaming::Item, nullptr, true, ukImage,
     FileOperation<ifoRename>, nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuSupprimerImage", "Supprimer l'image", nullptr, TCommandNaming::Item, nullptr, true, ukImage,
     FileOperation<ifoTrash>, nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuShell", "Ouvrir avec le programme associé", nullptr, TCommandNaming::Item, nullptr, true, ukImage,
     FileOperation<ifoOpenWith>, nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuNaviguerPremier", "Première image", nullptr, TCommandNaming::Item, nullptr, true, ukImage, Navigate<0>,
     nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuNaviguerPrecedent", "Image précédente", nullptr, TCommandNaming::Item, nullptr, true, ukImage,
     Navigate<1>, nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuNaviguerSuivant", "Image suivante", nullptr, TCommandNaming::Item, nullptr, true, ukImage, Navigate<2>,
     nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuNaviguerDernier", "Dernière image", nullptr, TCommandNaming::Item, nullptr, true, ukImage, Navigate<3>,
     nullptr, TCommandRoad::Dialog, nullptr, -1},
};

// Without a Caption the state carries an empty optional rather than an empty text.
void AddState(TMenuStates& S, const char* Name, bool Enabled, std::optional<std::string> Caption = {}) {
  TItemState I;
  I.Name = Name;
  I.Enabled = Enabled;
  I.Caption = std::move(Caption);
  S.Items.push_back(std::move(I));
}

// The undo and redo buttons' hint: the word, then the step's name when there is one.
std::string StepCaption(const std::string& Word, bool Has, const std::string& Name) {
  return Has ? Word + " " + Name : Word;
}

// The active file lives in a folder: an untitled picture has nothing to act on.
std::string ActiveFile(TMainForm& M) {
  const std::string F = M.GetActiveFileName();
  return ExtractFileDir(F).empty() ? std::string() : F;
}

}  // namespace

void InstallToolsMenuCommands(TMainForm& Form) {
  // The row functions capture nothing, so this pointer must be set for them to find their window;
  // it holds one window at a time.
  Main = &Form;
  AddCommands(Rows);
  // The handlers copy Name, a pointer to a string literal that outlives the loop, but hold Form by
  // reference, so the window must outlive them.
  for (const char* Name : {"PopImg", "PopForm"})
    Form.SetCommand(Name, [&Form, Name] {
      QMenu* Menu = Form.PopupMenu(Name);
      if (!Menu) return;
      // The context is read at each opening, so the states follow the picture active at that
      // moment.
      const TMenuContext C = Form.MenuContext();
      Form.ApplyMenuStates(Menu, std::string(Name) == "PopImg" ? ImagePopupStates(C) : FormPopupStates(C));
    });
}

bool NavigateFolder(TMainForm& M, int Which, bool Loop) {
  const std::string Current = ActiveFile(M);
  if (Current.empty()) return false;
  M.UpdateImageViews();
  std::string Next = GetSiblingImageFile(Current, Which);
  // Wrapping applies only to previous and next: a failed 1 is retried as 3 (last), and a failed 2
  // as 0 (first).
  if (Next.empty() && Loop && (Which == 1 || Which == 2)) Next = GetSiblingImageFile(Current, Which == 1 ? 3 : 0);
  if (Next.empty()) return false;
  // Asked only once a target is known, so reaching the end of the folder raises no question.
  // Without an active image window nothing is asked and the opening goes ahead.
  if (TNewImgForm* W = M.GetActiveImageWindow(); W && !W->AskSaveChanges()) return false;
  struct TNavigating {
    TMainForm& M;
    explicit TNavigating(TMainForm& Form) : M(Form) { M.SetNavigating(true); }
    ~TNavigating() { M.SetNavigating(false); }
  } Flag(M);
  // Flag's destructor runs after OpenImage returns, so the navigating state covers the whole
  // opening and is cleared whether it succeeds or fails.
  return M.OpenImage(Next, false, false);
}

// The path is read before the save question, and the operation works on that path even if the
// active file changes meanwhile.
void ActiveImageFileOperation(TMainForm& M, int Operation, const std::string& Caption) {
  const std::string File = ActiveFile(M);
  if (File.empty()) return;
  // The trash asks about unsaved changes itself, as the picture goes with its file.
  if (Operation != ifoTrash)
    if (TNewImgForm* W = M.GetActiveImageWindow(); W && !W->AskSaveChanges()) return;
  M.UpdateImageViewsIfAlphaBlend();
  std::string Result;
  ImageFileOperation(M, Caption, File, Operation, Result);
}

// Depends on the context alone, so the rules can be checked without a window.
TMenuStates ImagePopupStates(const TMenuContext& C) {
  TMenuStates S;
  const TUiTextTable& T = UiTextTable;
  AddState(S, "PopImgEnregistrer", C.Image && C.Modified);
  AddState(S, "PopImgCopier", C.Image && C.PictureLayer && C.ActiveLayerVisible);
  AddState(S, "PopImgCopierFusion", C.Image && C.LayerCount > 1);
  // All four conditions must hold; a clipboard picture alone does not enable pasting into the
  // image.
  AddState(S, "PopImgColler", C.Image && C.ClipboardImage && C.TrueColor && C.NoTransparentColor);
  // The step's name joins the caption only while there is a step to undo; otherwise the bare word
  // is shown on a disabled item.
  AddState(S, "PopImgUndo", C.HasUndo, StepCaption(T.GetTrMnuUndo, C.HasUndo, C.UndoName));
  AddState(S, "PopImgRedo", C.HasRedo, StepCaption(T.GetTrMnuRedo, C.HasRedo, C.RedoName));
  return S;
}

// Pasting needs just a clipboard picture here, with none of the colour conditions PopImgColler
// puts on the active image.
TMenuStates FormPopupStates(const TMenuContext& C) {
  TMenuStates S;
  AddState(S, "PopFormColler", C.ClipboardImage);
  AddState(S, "PopFormFermer", C.AnyImageWindow);
  AddState(S, "PopFormReorganiser", C.AnyImageWindow);
  AddState(S, "PopFormTwain", C.ScanningPossible);
  return S;
}
