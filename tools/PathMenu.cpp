/*
 * Runs the vector path editor as one session at a time. StartPathEditing fills State with the
 * editor, the window beneath it and the document settings to restore; the works in PathRows then
 * act on State.Editor, and the rules read the same State to tell what can run. ClosePathEditing
 * leads out: it closes the editor's dialogs, releases the dialog host, then lets EndPathEditing
 * remember the path, destroy the editor and put the document's settings back. Since dialogs and
 * callbacks can outlast a session, most functions test State.Editor afresh instead of relying on
 * an earlier test. InstallPathCommands has to come first, because nothing starts without Main.
 */
#include "tools/PathMenu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <memory>

#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "document/ToolPaletteHost.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/FileWords.h"
#include "platform/Text.h"
#include "shell/MainForm.h"
#include "shell/MainRules.h"
#include "tools/OutilsForm.h"
#include "tools/dialogs/CRPathForm.h"
#include "tools/dialogs/TransformDialogs.h"
#include "widgets/DialogHost.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

namespace {

// Items read besides their rows: the file dialogs' titles, the caption
// "Nouveau" changes to, the pop-up whose states the editor sets.
constexpr const char* kNewItem = "MenuOutilsPathNew";
constexpr const char* kOpenItem = "PopPathOpen";
constexpr const char* kSaveItem = "PopPathSave";
constexpr const char* kPopup = "PopPath";

// Turns null by itself when the form is destroyed, hence the tests of Main before use.
QPointer<TMainForm> Main;

// The one path editor.
struct TPathState {
  // A guarded pointer, as the window may be destroyed first; EndPathEditing then has no document
  // to restore.
  QPointer<TNewImgForm> Window;
  // Non-null exactly while a session is open: the rules, the works and the callbacks all take this
  // as the sign.
  std::unique_ptr<TPathControl> Editor;
  // The document's ShowGrid and GridAlign as they were at the start. The toggles change the
  // document, not these copies.
  bool Grid = false, Magnet = false;
  // The document's own pop-up handler, replaced during the session.
  TImageContextPopupEvent SavedPopup;
};
TPathState State;

// The editor's cursors: "MOVEADD", "MOVEDEL", "MOV1" and "MOV3".
constexpr TCursor CursorAdd = TCursor(23), CursorDelete = TCursor(24), CursorModify = TCursor(13),
                  CursorMove = TCursor(15);

// Main holds the image for the length of a session and null releases it. The pop-up handler
// compares the holder with Main before it opens the menu.
void SetHolder(QWidget* Holder) {
  if (TDialogHost* Host = CurrentDialogHost()) Host->SetActiveToolDialog(Holder);
}

// Zero without an editor, so the rules and works that ask for a minimum count need no separate
// test for an open session.
int Count() { return State.Editor ? State.Editor->GetVertexCount() : 0; }

// Also handed to the main window as the overlay's bounds callback, so it must answer without an
// editor too, with a default rectangle.
TRect PathBounds() {
  TRect R;
  if (State.Editor) State.Editor->GetPathBounds(2, R);
  return R;
}

void ShowBounds() {
  if (Main) Main->ShowRectStatus(PathBounds());
}

// The item's caption as the menu shows it, else its row's.
std::string ItemCaption(const char* Name) {
  // The live item comes first because its text may differ from the row's. A name found in neither
  // place gives an empty title.
  if (const QAction* A = Main ? Main->MenuItem(Name) : nullptr) return Main->GetCommandCaption(A);
  const TCommand* Row = FindCommand(Name);
  return Row ? CleanMenuCaption(Row->Caption) : std::string();
}

// The path file dialogs; the reader's message waits while their preview reads files.
std::string PathFileDialog(bool Open) {
  // An empty result stands for a cancelled dialog as well, and callers treat both alike.
  if (!Main) return "";
  const bool Errors = ShowPathFileErrors;
  ShowPathFileErrors = false;
  // The destructor puts the flag back on either return, and also when the dialog throws.
  struct TRestore {
    bool V;
    ~TRestore() { ShowPathFileErrors = V; }
  } Restore{Errors};
  const std::string Title = ItemCaption(Open ? kOpenItem : kSaveItem);
  return Open ? OpenDialogForExtension(".qdv", FileKindPath, Main->DataFolders().Paths, Title)
              : SaveDialogForExtension(".qdv", FileKindPath, Main->DataFolders().Paths, Title);
}

// The area a path file is read into: a picture of 800 by 600 gives (0, 0, 800, 600).
TRect CanvasRect(const TMyImageLayered& Doc) { return TRect(0, 0, Doc.Picture.Width(), Doc.Picture.Height()); }

// --- rules ---

bool Open(const TEditContext&) { return State.Editor != nullptr; }
bool Closed(const TEditContext&) { return State.Editor == nullptr; }
bool Bezier() { return State.Editor && State.Editor->BezierMode; }
template <int N>
bool MoreThan(const TEditContext&) {
  // N itself is not enough: MoreThan<2> on "Fermer la boucle" needs three vertices, MoreThan<0>
  // needs one.
  return Count() > N;
}
template <int N>
bool BezierAndMoreThan(const TEditContext&) {
  return Bezier() && Count() > N;
}
bool BezierOnly(const TEditContext&) { return Bezier(); }
bool SelectionConvertible(const TEditContext& Ctx) {
  const TSelectionControl* S = Ctx.Selection();
  // Refused while a session is open, like Closed, and for a bitmap selection or a hidden one.
  return State.Editor == nullptr && S && S->Visible() && S->Shape() != ssBitmap;
}
template <int Mode>
bool InMode(const TEditContext&) {
  // Reads the live mode, so the check marks also follow modes set by code: after a file is loaded,
  // mode 5 checks "Déplacer tous les points".
  return State.Editor && State.Editor->EditMode == Mode;
}
bool LoopClosed(const TEditContext&) { return State.Editor && State.Editor->LoopClosed; }
bool BezierChecked(const TEditContext&) { return Bezier(); }
bool Symmetric(const TEditContext&) { return State.Editor && State.Editor->SymmetricHandles; }
// Read from the document, not from State.Grid, which keeps the value to restore.
bool GridShown(const TEditContext& Ctx) { return Ctx.Document.ShowGrid; }
bool GridMagnet(const TEditContext& Ctx) { return Ctx.Document.GridAlign; }

// --- the works ---

void StopUnless(TCommandWork& Work, bool Done) {
  // Raises Stop but does not clear it, so a stop set earlier stands.
  if (!Done) Work.Stop = true;
}

void MenuNew(TCommandWork& Work) { StopUnless(Work, StartPathEditing("", false)); }
void MenuConvertSel(TCommandWork& Work) { StopUnless(Work, StartPathEditing("", true)); }
void MenuOpen(TCommandWork& Work) {
  const std::string Name = PathFileDialog(true);
  // The empty name must be caught here: passed on, it would start a new or remembered path instead
  // of cancelling.
  StopUnless(Work, !Name.empty() && StartPathEditing(Name, false));
}

template <int Mode>
void SetMode(TCommandWork&) {
  // By the rows below: 1 adds points, 2 deletes, 3 modifies, 4 resets, 5 moves the whole path.
  if (State.Editor) State.Editor->SetEditMode(Mode);
}

// Edits that leave a path of several vertices in modification mode.
void ModifyAfter() {
  // The count is 0 without an editor, so passing this test also proves that the pointer is not
  // null.
  if (Count() > 1) State.Editor->SetEditMode(3);
}

void ToggleClosed(TCommandWork&) {
  if (State.Editor) State.Editor->SetClosed(!State.Editor->LoopClosed);
}
void ToggleBezier(TCommandWork&) {
  if (!State.Editor) return;
  // The editor switches to modification; a path of one vertex or none keeps
  // its mode, or the next click could not add a vertex.
  const TPathEditMode Mode = State.Editor->EditMode;
  State.Editor->SetBezierMode(!State.Editor->BezierMode);
  // Both branches set the mode again. With one vertex in mode 1, mode 1 comes back and the next
  // click can add a point; with two vertices, mode 3 stands.
  if (Count() > 1)
    State.Editor->SetEditMode(3);
  else
    State.Editor->SetEditMode(Mode);
}
void ToggleSymmetric(TCommandWork&) {
  if (State.Editor) State.Editor->SymmetricHandles = !State.Editor->SymmetricHandles;
}
void ToggleGrid(TCommandWork& Work) {
  Work.Ctx.Document.ShowGrid = !Work.Ctx.Document.ShowGrid;
  // Showing or hiding the grid changes what is on screen; the magnet below alters just the flag
  // and does without a repaint.
  Work.Ctx.Document.Repaint();
}
void ToggleMagnet(TCommandWork& Work) { Work.Ctx.Document.GridAlign = !Work.Ctx.Document.GridAlign; }
void ResetAll(TCommandWork&) {
  if (!State.Editor) return;
  State.Editor->ResetAllVertices();
  ModifyAfter();
}
void SmoothAll(TCommandWork&) {
  if (!State.Editor) return;
  State.Editor->SmoothAllVertices();
  ModifyAfter();
}
template <int Kind>
void FlipRotate(TCommandWork&) {
  // The rows bind 2 to the clockwise quarter turn, 3 to the opposite one and 4 to the half turn; 0
  // and 1 are the two flips.
  if (State.Editor) State.Editor->FlipRotate(Kind);
}
void TransformFree(TCommandWork&) {
  // The dialog works on the editor itself, so it has to be closed before the editor goes;
  // CloseEditorDialogs sees to that.
  if (State.Editor) ShowRotPathForm(*State.Editor);
}
void StrokeFill(TCommandWork& Work) {
  if (State.Editor) ShowCRPathForm(*State.Editor, Work.Name);
}
void ToSelection(TCommandWork& Work) {
  // Asked before anything changes: on a cancelled question or a save that did not succeed, the
  // session goes on untouched.
  if (!State.Editor || !AskSavePath()) return;
  TSelectionControl* S = Work.Ctx.Selection();
  // The conversion reads the path, so it comes before ClosePathEditing destroys the editor. The
  // selection, hidden since the start of the session, is shown once the overlay mode has ended.
  if (S) State.Editor->ConvertToSelection(*S);
  ClosePathEditing();
  if (S && Main) Main->ShowSelection();
}
void Clear(TCommandWork&) {
  // Empties the path but keeps the session open, unlike "Fermer".
  if (State.Editor && AskSavePath()) State.Editor->ClearPath();
}
void PopOpen(TCommandWork& Work) {
  if (!State.Editor || !Main) return;
  const std::string Name = PathFileDialog(true);
  // The editor is tested a second time because the session may end while the dialog is up.
  if (Name.empty() || !State.Editor) return;
  // A damaged file leaves the path as it was, with the reader's message.
  if (State.Editor->LoadFromFile(Name, CanvasRect(Work.Ctx.Document))) State.Editor->SetEditMode(5);
}
void PopSave(TCommandWork&) { SavePathAs(); }
void Close(TCommandWork&) {
  if (!State.Editor) return;
  // A path of one vertex or none closes without the question; EndPathEditing is still asked to
  // remember it.
  if (Count() > 1 && !AskSavePath()) return;
  ClosePathEditing();
}

constexpr TCommandRoad D = TCommandRoad::Dialog;
constexpr TCommandNaming I = TCommandNaming::Item;

// Name, caption, -, naming, button, guard, undo kind, work, rule, road, record, Repeat, check.
const TCommand PathRows[] = {
    {kNewItem, "Nouveau", nullptr, I, nullptr, true, ukImage, MenuNew, Closed, D, nullptr, -1},
    {"MenuOutilsPathConvertSel", "Convertir la sélection", nullptr, I, nullptr, true, ukImage, MenuConvertSel,
     SelectionConvertible, D, nullptr, -1},
    {"MenuOutilsPathOpen", "Ouvrir...", nullptr, I, nullptr, true, ukImage, MenuOpen, Closed, D, nullptr, -1},
    {"PopPathAjouter", "Ajouter", nullptr, I, nullptr, false, ukImage, SetMode<1>, Open, D, nullptr, -1, InMode<1>},
    {"PopPathSupprimer", "Supprimer", nullptr, I, nullptr, false, ukImage, SetMode<2>, MoreThan<0>, D, nullptr, -1,
     InMode<2>},
    {"PopPathModif", "Modifier", nullptr, I, nullptr, false, ukImage, SetMode<3>, MoreThan<0>, D, nullptr, -1,
     InMode<3>},
    {"PopPathReset", "Réinitialiser", nullptr, I, nullptr, false, ukImage, SetMode<4>, BezierAndMoreThan<1>, D,
     nullptr, -1, InMode<4>},
    {"PopPathDeplacer", "Déplacer tous les points", nullptr, I, nullptr, false, ukImage, SetMode<5>, MoreThan<0>, D,
     nullptr, -1, InMode<5>},
    {"PopPathClosed", "Fermer la boucle", nullptr, I, nullptr, false, ukImage, ToggleClosed, MoreThan<2>, D, nullptr,
     -1, LoopClosed},
    {"PopPathBezier", "Mode Bézier", nullptr, I, nullptr, false, ukImage, ToggleBezier, Open, D, nullptr, -1,
     BezierChecked},
    {"PopPathSymetric", "Points de contrôle symétriques", nullptr, I, nullptr, false, ukImage, ToggleSymmetric,
     BezierOnly, D, nullptr, -1, Symmetric},
    {"PopPathGrid", "Grille de repérage", nullptr, I, nullptr, false, ukImage, ToggleGrid, Open, D, nullptr, -1,
     GridShown},
    {"PopPathGridMagnet", "Magnétisme de la grille", nullptr, I, nullptr, false, ukImage, ToggleMagnet, Open, D,
     nullptr, -1, GridMagnet},
    {"PopPathResetAll", "Réinitialiser tous les points", nullptr, I, nullptr, false, ukImage, ResetAll,
     BezierAndMoreThan<1>, D, nullptr, -1},
    {"PopPathAntialias", "Lisser tous les points", nullptr, I, nullptr, false, ukImage, SmoothAll,
     BezierAndMoreThan<2>, D, nullptr, -1},
    {"PopPathFlipV", "Symétrie verticale", nullptr, I, nullptr, false, ukImage, FlipRotate<1>, MoreThan<1>, D,
     nullptr, -1},
    {"PopPathFlipH", "Symétrie horizontale", nullptr, I, nullptr, false, ukImage, FlipRotate<0>, MoreThan<1>, D,
     nullptr, -1},
    {"PopPathRotate90", "Rotation 90° horaire", nullptr, I, nullptr, false, ukImage, FlipRotate<2>, MoreThan<1>, D,
     nullptr, -1},
    {"PopPathRotate90a", "Rotation 90° antihoraire", nullptr, I, nullptr, false, ukImage, FlipRotate<3>,
     MoreThan<1>, D, nullptr, -1},
    {"PopPathRotate180", "Rotation 180°", nullptr, I, nullptr, false, ukImage, FlipRotate<4>, MoreThan<1>, D,
     nullptr, -1},
    {"PopPathTransformFree", "Transformation paramétrée...", nullptr, I, nullptr, false, ukImage, TransformFree,
     MoreThan<1>, D, nullptr, -1},
    {"PopPathContourRemplir", "Contour et remplissage...", nullptr, I, nullptr, false, ukImageMaskGrown, StrokeFill,
     MoreThan<1>, D, nullptr, -1},
    {"PopPathToSel", "Transformer en sélection", nullptr, I, nullptr, false, ukImage, ToSelection, MoreThan<2>, D,
     nullptr, -1},
    {"PopPathClear", "Nouveau", nullptr, I, nullptr, false, ukImage, Clear, MoreThan<1>, D, nullptr, -1},
    {kOpenItem, "Ouvrir...", nullptr, I, nullptr, false, ukImage, PopOpen, Open, D, nullptr, -1},
    {kSaveItem, "Enregistrer sous...", nullptr, I, nullptr, false, ukImage, PopSave, MoreThan<1>, D, nullptr, -1},
    {"PopPathFermer", "Fermer", nullptr, I, nullptr, false, ukImage, Close, Open, D, nullptr, -1},
};

QMenu* PathMenu() { return Main ? Main->PopupMenu(kPopup) : nullptr; }

// "Nouveau" or "Rétablir" as a remembered path fits the active image.
void PathMenuOpening() {
  if (!Main) return;
  QAction* New = Main->MenuItem(kNewItem);
  const TNewImgForm* W = Main->GetActiveImageWindow();
  // Without an active image there is nothing to compare with, and the caption stays as it was.
  if (!New || !W) return;
  const TUiTextTable& T = UiTextTable;
  // StartPathEditing uses the same test before it recalls a path, so the caption tells what the
  // command will do.
  New->setText(QString::fromStdString(HasRememberedPath(W->Image()) ? T.GetTrMnuRevert : T.GetTrMnuNew));
}

}  // namespace

// State keeps the ownership: the pointer is dead after EndPathEditing and must not be stored
// beyond the session.
TPathControl* PathEditor() { return State.Editor.get(); }

// State is filled before any content is read, so that a failure can be undone by the ordinary
// ClosePathEditing. The content then comes from the selection, the file or the remembered path,
// and the pop-up and overlay mode are hooked up last.
bool StartPathEditing(const std::string& FileName, bool FromSelection) {
  if (!Main || State.Editor) return false;
  TNewImgForm* W = Main->GetActiveImageWindow();
  if (!W) return false;
  Main->UpdateImageViews();
  TMyImageLayered& Doc = W->Image();
  auto Editor = std::make_unique<TPathControl>(Doc);
  Editor->ForwardMouse = true;
  // Adding points suits an empty path; the branches below that bring in a path switch to mode 3 or
  // 5.
  Editor->EditMode = 1;
  Editor->OnChange = PathChange;
  Editor->CursorAdd = CursorAdd;
  Editor->CursorDelete = CursorDelete;
  Editor->CursorModify = CursorModify;
  Editor->CursorReset = CursorMove;
  Editor->CursorMoveAll = CursorMove;
  State.Window = W;
  State.Editor = std::move(Editor);
  // Kept first: a file that cannot be opened ends the editor at once.
  State.Grid = Doc.ShowGrid;
  State.Magnet = Doc.GridAlign;
  // Must be copied before the handler further down replaces it, or the image would lose its own
  // pop-up for good.
  State.SavedPopup = Doc.OnContextPopup;
  TPathControl& P = *State.Editor;
  TSelectionControl& Sel = W->Selection();
  // With FromSelection but no visible selection, the start counts as a plain one and may recall
  // the remembered path.
  const bool UseSelection = FromSelection && Sel.Visible();
  if (UseSelection) {
    P.LoadFromSelection(Sel, 33);
    P.SetEditMode(3);
  }
  // After LoadFromSelection, which needs the selection; from here on the editor's overlay takes
  // its place.
  Main->HideSelection();
  SetHolder(Main);
  if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(ToolSelection);
  if (!FileName.empty()) {
    try {
      // A plain false leaves an empty path in mode 1 with the session open; an exception ends the
      // session below.
      if (P.LoadFromFile(FileName, CanvasRect(Doc))) P.SetEditMode(5);
    } catch (...) {
      // Destroys the editor, so P must not be touched after this call.
      ClosePathEditing();
      throw;
    }
  }
  if (!FileName.empty() || UseSelection) {
    FreeRememberedPath();
  } else if (HasRememberedPath(Doc)) {
    // The mode changes only if vertices came back; otherwise the path stays empty in mode 1.
    P.RecallPath();
    if (P.GetVertexCount() > 0) P.SetEditMode(3);
  }
  // The pop-up only while the main window itself holds the image (not
  // while one of the editor's dialogs does).
  Doc.OnContextPopup = [](TMyCustomImage&, TPoint, bool& Handled) {
    // Set even when no menu opens, so the click counts as dealt with while a dialog holds the
    // image.
    Handled = true;
    TDialogHost* Host = CurrentDialogHost();
    if (QMenu* Menu = PathMenu(); Menu && Host && Host->ActiveToolDialog() == Main)
      Menu->popup(QCursor::pos());
  };
  // Mode 2 lasts until EndPathEditing sets 0. The callbacks test State.Editor themselves and do
  // nothing harmful if they are called after the session.
  Main->SetOverlayEditMode(2, PathBounds, PathKey, [] {
    if (State.Editor) State.Editor->UpdateBounds();
  });
  P.SetVisible(true);
  ShowBounds();
  return true;
}

void PathChange(TPathControl&, TOverlayChangeKind Kind) {
  if (!Main) return;
  // Kinds 0 and 2 frame a drag, switching the interface's hints off and on again; 1 and 3 report
  // changed bounds.
  switch (Kind) {
    case 0: Main->SetInterfaceEnabled(false, false); break;
    case 2: Main->SetInterfaceEnabled(true, false); break;
    case 1:
    case 3: ShowBounds(); break;
    default: break;
  }
}

namespace {

// The editor's dialogs go first, cancelled: they hold it.
void CloseEditorDialogs() {
  // Compared with each dialog's Path below, so that a dialog working on another path stays open.
  TPathControl* P = State.Editor.get();
  if (!P) return;
  if (TCRPathForm* F = CRPathForm(); F && F->isVisible() && F->Path == P) F->close();
  if (TRotPathForm* F = RotPathForm(); F && F->isVisible() && F->Path == P) F->close();
}

}  // namespace

// The order matters: the dialogs close while the editor they point to still exists, then the
// holder is released, then the editor goes.
void ClosePathEditing() {
  CloseEditorDialogs();
  SetHolder(nullptr);
  EndPathEditing();
}

void EndPathEditing() {
  // Makes a second call harmless, for instance when closing follows an end that has already taken
  // place.
  if (!State.Editor) return;
  // Repeated for callers that come here without ClosePathEditing; after it, no open dialog is left
  // to close.
  CloseEditorDialogs();
  State.Editor->SetVisible(false);
  // Has to precede the reset, which destroys the vertices along with the editor.
  State.Editor->RememberPath();
  State.Editor.reset();
  if (State.Window) {
    TMyImageLayered& Doc = State.Window->Image();
    Doc.OnContextPopup = State.SavedPopup;
    Doc.ShowGrid = State.Grid;
    Doc.GridAlign = State.Magnet;
    Doc.Repaint();
  }
  State.SavedPopup = nullptr;
  State.Window = nullptr;
  if (Main) {
    // By now State.Editor is null, so a callback that the main window still makes finds no editor
    // and returns at once.
    Main->SetOverlayEditMode(0);
    Main->UpdateStatusInfo();
  }
}

bool SavePathAs() {
  if (!State.Editor) return false;
  const std::string Name = PathFileDialog(false);
  // False for a cancelled dialog, a session ended meanwhile or a failed write; AskSavePath passes
  // it on to stop its caller.
  return !Name.empty() && State.Editor && State.Editor->SaveToFile(Name);
}

bool AskSavePath() {
  // An unchanged path, or no editor at all, lets the command go on without a question.
  if (!State.Editor || !State.Editor->Modified) return true;
  switch (ShowMessageBox(UiTextTable.GetTrDlgPath2, mtConfirmation, mbYes | mbNo | mbCancel)) {
    // 6 is the answer Yes, 7 is No. Yes followed by a cancelled file dialog still stops the
    // command, so the path is not lost; Cancel falls to the default.
    case 6: return SavePathAs();
    case 7: return true;
    default: return false;
  }
}

void PathKey(uint16_t Key, TShiftState Shift, bool Down) {
  // A key released just after the session ended may still arrive here.
  if (!State.Editor) return;
  if (Down)
    State.Editor->ProcessKeyDown(Key, Shift);
  else
    State.Editor->ProcessKeyUp(Key, Shift);
}

void InstallPathCommands(TMainForm& Form) {
  Main = &Form;
  AddCommands(PathRows);
  // Runs as the sub-menu opens, so the caption of its first command is brought up to date for the
  // active image each time.
  Form.SetCommand("MenuOutilsPath", [] { PathMenuOpening(); });
  Form.SetCommand(kPopup, [&Form] {
    if (QMenu* Menu = PathMenu()) Form.ApplyMenuStates(Menu, TMenuStates{});
  });
}
