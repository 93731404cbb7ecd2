/*
 * Builds the text dialog and turns its fields into a text layer or a selection. The constructor
 * creates both pages and connects the handlers; after that, settings travel between the controls
 * and a TTextData through ReadData and WriteData. A set of interlock methods enables and disables
 * options that exclude one another, and FRestoring tells the handlers that values are being loaded
 * rather than clicked. ShowTextForm sets its flags first and then shows the form, because DoShow
 * reads NewText to choose between the remembered lines and the active layer's data. Ok ends the
 * work in one of three ways: a selection, a new layer, or a change to the existing layer.
 */
#include "tools/dialogs/TextForm.h"

#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/TextData.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoRoad.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "shell/ActiveEditContext.h"
#include "shell/LangLoader.h"
#include "tools/OutilsForm.h"
#include "tools/dialogs/LayerDialogs.h"
#include "widgets/ColorEdit.h"
#include "widgets/FontCombo.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"
#include "widgets/ThemeIcons.h"

namespace {

// A QPointer turns null by itself when its object is deleted, for example along with its parent,
// so TextForm() then builds a new form instead of returning a dangling one.
QPointer<TTextForm> TheForm;

TLabel* Label(QWidget* Parent, const char* Name, int Left, int Top, const std::string& Caption) {
  auto* L = new TLabel(Parent, Name);
  SetBounds(L, Left, Top, 90, 13);
  L->SetCaption(Caption);
  return L;
}

TSpinEdit2* Spin(QWidget* Parent, const char* Name, int Left, int Top, int Min, int Max, int Value) {
  auto* S = new TSpinEdit2(Parent, Name);
  S->MinValue = Min;
  S->MaxValue = Max;
  S->SetValue(Value);
  SetBounds(S, Left, Top, 57, 21);
  return S;
}

TCheckBox* Check(QWidget* Parent, const char* Name, int Left, int Top, const char* Caption) {
  auto* C = new TCheckBox(Parent, Name);
  SetBounds(C, Left, Top, 130, 17);
  C->setText(QString::fromUtf8(Caption));
  return C;
}

TSpeedButton* Speed(QWidget* Parent, const char* Name, int Left, int Top, const char* Caption) {
  auto* S = new TSpeedButton(Parent, Name);
  SetBounds(S, Left, Top, 23, 22);
  S->setText(QString::fromUtf8(Caption));
  return S;
}

// The desktop entries of the usual character map programs.
constexpr const char* CharmapEntries[] = {"gucharmap.desktop", "org.gnome.Characters.desktop",
                                          "org.kde.kcharselect.desktop", "kcharselect.desktop"};

// "Plat", "Lissé", "Diffusion".
int ShadowStyleBlur(int Index) { return Index == 0 ? 0 : Index == 2 ? 4 : 6; }

}  // namespace

// Handlers are connected near the end, once all widgets exist and hold their starting values, so
// none can run on a half-built form. The closing calls then do by hand what those handlers would
// have done for the starting values.
TTextForm::TTextForm(QWidget* Parent) : TPipetteForm(Parent) {
  setObjectName("TextForm");
  setWindowTitle("Texte");
  SetClientSize(480, 370);
  Pages = new TPageControl(this, "_Pages");
  SetBounds(Pages, 8, 8, 464, 315);
  TshTexte = new QWidget;
  TshTexte->setObjectName("TshTexte");
  TshEffets = new QWidget;
  TshEffets->setObjectName("TshEffets");
  Pages->addTab(TshTexte, "Texte");
  Pages->addTab(TshEffets, "Effets");

  // --- page "Texte" ---
  QWidget* P = TshTexte;
  LblSaisie = Label(P, "LblSaisie", 8, 6, "Saisie :");
  Memo = new TMemo(P, "Memo");
  SetBounds(Memo, 8, 22, 385, 105);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LblPolice = Label(P, "LblPolice", 8, 138, "Police :");
  CmbPolices = new TComboBox(P, "CmbPolices");
  SetBounds(CmbPolices, 80, 134, 180, 21);
  FillFontCombo(CmbPolices);
  LblTaille = Label(P, "LblTaille", 8, 164, "Taille :");
  SETaille = Spin(P, "SETaille", 80, 160, 6, 999, 12);
  SizeMenu = new QMenu(this);
  for (int Size : {8, 10, 12, 14, 18, 24, 30, 36, 48, 60, 72, 100, 150, 200, 300})
    SizeMenu->addAction(QString::number(Size));
  SETaille->DropDownMenu = SizeMenu;
  SETaille->SetShowDropButton(true);
  LblAngle = Label(P, "LblAngle", 150, 164, "Angle :");
  SEAngle = Spin(P, "SEAngle", 200, 160, -180, 180, 0);
  CBGras = Check(P, "CBGras", 280, 134, "Gras");
  CBItalique = Check(P, "CBItalique", 280, 152, "Italique");
  CBSouligne = Check(P, "CBSouligne", 280, 170, "Souligné");
  CBBarre = Check(P, "CBBarre", 280, 188, "Barré");
  LblCouleur = Label(P, "LblCouleur", 8, 192, "Couleur :");
  ColorText = new TColorEdit(P, "ColorText");
  SetBounds(ColorText, 80, 188, 113, 21);
  ColorText->SetColor(clBlack);
  LblAlignement = Label(P, "LblAlignement", 8, 220, "Alignement :");
  SBGauche = Speed(P, "SBGauche", 80, 216, "⯇");
  SBCentre = Speed(P, "SBCentre", 104, 216, "≡");
  SBDroite = Speed(P, "SBDroite", 128, 216, "⯈");
  SetButtonIcon(SBGauche, {"format-justify-left", "qd-align-left"});
  SetButtonIcon(SBCentre, {"format-justify-center", "qd-align-center"});
  SetButtonIcon(SBDroite, {"format-justify-right", "qd-align-right"});
  // The exclusive group releases the other two buttons when one goes down, so ReadData and
  // BResetClick press a single button and WriteData can take "neither centre nor right" as left.
  auto* Align = new QButtonGroup(this);
  Align->setExclusive(true);
  for (TSpeedButton* B : {SBGauche, SBCentre, SBDroite}) Align->addButton(B);
  SBGauche->SetDown(true);
  CBLisser = Check(P, "CBLisser", 280, 216, "Lisser");
  CBLisser->SetChecked(true);
  LblApercu = Label(P, "LblApercu", 8, 246, "Aperçu :");
  PnlApercu = new TLabel(P, "PnlApercu");
  SetBounds(PnlApercu, 80, 242, 313, 40);
  PnlApercu->setFrameShape(QFrame::Panel);
  PnlApercu->setAlignment(Qt::AlignCenter);
  PnlApercu->setText("AbYz");
  // The fields start right of the widest caption at the font in use; the
  // preview keeps its right edge.
  int Shift = 0;
  for (TLabel* L : {LblPolice, LblTaille, LblCouleur, LblAlignement, LblApercu})
    Shift = std::max(Shift, L->x() + L->sizeHint().width() + Scaled(this, 4) - SETaille->x());
  // Shift starts at 0, so fields only move right. At scale 1, a caption at 8 that needs 90 pixels
  // plus the gap of 4 ends at 102; with the fields at 80, Shift is 22, and the preview shrinks
  // from 313 to 291.
  if (Shift > 0) {
    for (QWidget* W : std::initializer_list<QWidget*>{CmbPolices, SETaille, LblAngle, SEAngle, ColorText, SBGauche,
                                                      SBCentre, SBDroite})
      W->move(W->x() + Shift, W->y());
    PnlApercu->setGeometry(PnlApercu->x() + Shift, PnlApercu->y(), PnlApercu->width() - Shift, PnlApercu->height());
  }

  // --- page "Effets" ---
  P = TshEffets;
  // The caption is left empty here because the OnChange handler of TBOpacite writes it, percentage
  // included.
  LblOpacite = Label(P, "LblOpacite", 8, 8, "");
  LblOpacite->resize(180, 13);
  TBOpacite = new TTrackBar(P, "TBOpacite");
  TBOpacite->setOrientation(Qt::Horizontal);
  TBOpacite->setRange(10, 100);
  TBOpacite->SetPosition(100);
  SetBounds(TBOpacite, 8, 24, 180, 24);
  LblSpacingX = Label(P, "LblSpacingX", 200, 8, "Espacement :");
  SESpacingX = Spin(P, "SESpacingX", 290, 4, -50, 50, 0);
  LblSpacingY = Label(P, "LblSpacingY", 200, 34, "Interligne :");
  SESpacingY = Spin(P, "SESpacingY", 290, 30, -50, 50, 0);
  CBOmbre = Check(P, "CBOmbre", 8, 60, "Ombre portée");
  LblDX = Label(P, "LblDX", 24, 84, "Delta X :");
  SEDX = Spin(P, "SEDX", 90, 80, -50, 50, 7);
  LblDY = Label(P, "LblDY", 160, 84, "Delta Y :");
  SEDY = Spin(P, "SEDY", 220, 80, -50, 50, 7);
  LblCouleurOmbre = Label(P, "LblCouleurOmbre", 24, 110, "Couleur :");
  ColorOmbre = new TColorEdit(P, "ColorOmbre");
  SetBounds(ColorOmbre, 90, 106, 113, 21);
  ColorOmbre->SetColor(clBlack);
  SB1 = Speed(P, "SB1", 206, 106, "✎");
  LblAlphaShadow = Label(P, "LblAlphaShadow", 24, 136, "Opacité :");
  SEAlphaShadow = Spin(P, "SEAlphaShadow", 90, 132, 10, 100, 80);
  LblStyle = Label(P, "LblStyle", 160, 136, "Style :");
  CmbStyle = new TComboBox(P, "CmbStyle");
  SetBounds(CmbStyle, 220, 132, 110, 21);
  CmbStyle->SetItems({"Plat", "Lissé", "Diffusion"});
  CmbStyle->SetItemIndex(1);
  CBContour = Check(P, "CBContour", 8, 164, "Contour");
  LblCouleurContour = Label(P, "LblCouleurContour", 24, 188, "Couleur :");
  ColorContour = new TColorEdit(P, "ColorContour");
  SetBounds(ColorContour, 90, 184, 113, 21);
  ColorContour->SetColor(clWhite);
  SB2 = Speed(P, "SB2", 206, 184, "✎");
  CBFlou = Check(P, "CBFlou", 8, 216, "Flou");
  RBFlouLeger = new TRadioButton(P, "RBFlouLeger");
  SetBounds(RBFlouLeger, 90, 216, 70, 17);
  RBFlouLeger->setText("Léger");
  RBFlouFort = new TRadioButton(P, "RBFlouFort");
  SetBounds(RBFlouFort, 160, 216, 70, 17);
  RBFlouFort->setText("Elevé");
  RBFlouLeger->SetChecked(true);
  CB3D = Check(P, "CB3D", 240, 164, "Biseau externe");
  CBInverser = Check(P, "CBInverser", 240, 216, "Mode négatif");
  CBMotif = Check(P, "CBMotif", 8, 244, "Motif de remplissage :");
  CBMotif->resize(170, 17);
  EdiMotif = new TEdit(P, "EdiMotif");
  SetBounds(EdiMotif, 24, 264, 330, 21);
  EdiMotif->setReadOnly(true);
  // A read-only edit has no click handler of its own here; eventFilter watches it so that a click
  // on the field opens the pattern chooser.
  EdiMotif->installEventFilter(this);
  SBMotif = Speed(P, "SBMotif", 358, 263, "…");
  SBMotif->setCheckable(false);

  // --- buttons ---
  BOk = new TButton(this, "BOk");
  SetBounds(BOk, 8, 332, 70, 25);
  BOk->SetCaption(UiTextTable.GetTrBtnOk.empty() ? "Ok" : UiTextTable.GetTrBtnOk);
  BAnnuler = new TButton(this, "BAnnuler");
  SetBounds(BAnnuler, 82, 332, 70, 25);
  BAnnuler->SetCaption(UiTextTable.GetTrBtnCancel.empty() ? "Annuler" : UiTextTable.GetTrBtnCancel);
  BReset = new TButton(this, "BReset");
  SetBounds(BReset, 156, 332, 84, 25);
  BReset->SetCaption(UiTextTable.GetTrBtnReset.empty() ? "Réinitialiser" : UiTextTable.GetTrBtnReset);
  BSel = new TButton(this, "BSel");
  SetBounds(BSel, 244, 332, 150, 25);
  BSel->SetCaption("Transformer en sélection");
  BCharmap = new TButton(this, "BCharmap");
  SetBounds(BCharmap, 398, 332, 74, 25);
  BCharmap->SetCaption("Charmap");
  // A wider font widens "Transformer en sélection" into the last button's room.
  const int SelText = BSel->fontMetrics().horizontalAdvance(BSel->text()) + Scaled(this, 8);
  // What BSel gains is taken from BCharmap, whose right edge stays put: at scale 1, a text needing
  // 170 pixels gives a Grow of 20, and BCharmap goes from 74 to 54 wide.
  if (const int Grow = SelText - BSel->width(); Grow > 0) {
    BSel->resize(BSel->width() + Grow, BSel->height());
    BCharmap->setGeometry(BCharmap->x() + Grow, BCharmap->y(), BCharmap->width() - Grow, BCharmap->height());
  }
  std::string CharmapCaption;
  // Without a usable program the button is hidden, and both strings stay empty because FindCharmap
  // writes them only on success.
  BCharmap->setVisible(FindCharmap(CharmapCaption, FCharmapCommand));
  if (!CharmapCaption.empty()) BCharmap->SetCaption(CharmapCaption);

  if (LanguageLoaded) {
    // The language's texts where it has them; the others stay.
    const TUiTextTable& T = UiTextTable;
    // An empty entry leaves the built-in caption alone. The tail is added only to texts that are
    // replaced, so the built-in captions, which already end in a colon, don't get a second one.
    auto Put = [](TLabel* L, const std::string& Text, const char* Tail = "") {
      if (!Text.empty()) L->SetCaption(Text + Tail);
    };
    for (TLabel* L : {LblCouleur, LblCouleurOmbre, LblCouleurContour}) Put(L, T.GetTrLblColor);
    Put(LblStyle, T.GetTrLblStyle);
    Put(LblAlphaShadow, T.GetTrLblOpacity);
    Put(LblDX, T.GetTrLblDeltaX, " :");
    Put(LblDY, T.GetTrLblDeltaY, " :");
    Put(LblApercu, GetDlgPicturePreview, " :");
    Put(LblSaisie, GetDlgInput, " :");
    if (!T.GetTrLblLow.empty()) RBFlouLeger->setText(QStr(T.GetTrLblLow));
    if (!T.GetTrLblHigh.empty()) RBFlouFort->setText(QStr(T.GetTrLblHigh));
    // Items are renamed in place: ReadData, WriteData and ShadowStyleBlur work by index, so the
    // order of the styles must not change.
    if (!T.GetTrLblFlat.empty()) CmbStyle->setItemText(0, QStr(T.GetTrLblFlat));
    if (!T.GetTrLblDiffusion.empty()) CmbStyle->setItemText(2, QStr(T.GetTrLblDiffusion));
  }
  OkButton = BOk;
  CancelButton = BAnnuler;
  BOk->Default = true;
  BAnnuler->Cancel = true;
  DialogMode = 3;
  // The font list is remembered by the face's name.
  SetTag(CmbPolices, -771);

  BOk->OnClick = [this] { BOkClick(); };
  BSel->OnClick = [this] { BSelClick(); };
  BReset->OnClick = [this] { BResetClick(); };
  BCharmap->OnClick = [this] { BCharmapClick(); };
  CmbPolices->OnChange = [this] { FontChanged(); };
  SETaille->OnChange = [this] { PreviewChanged(); };
  for (TCheckBox* C : {CBGras, CBItalique, CBSouligne, CBBarre}) C->OnClick = [this] { PreviewChanged(); };
  // A real click may clear the options that negative mode excludes; while values are being
  // restored, only the enabled states are updated and the loaded check marks survive.
  CBInverser->OnClick = [this] { NegativeInterlock(!FRestoring); };
  CB3D->OnClick = [this] { BevelInterlock(!FRestoring); };
  CBOmbre->OnClick = [this] { ShadowInterlock(); };
  CBContour->OnClick = [this] { OutlineInterlock(); };
  CBFlou->OnClick = [this] { BlurInterlock(); };
  // Ticking the box without a file opens the chooser at once. If no file is chosen, the tick is
  // taken back with signals blocked, so this handler isn't entered again, and PatternInterlock
  // then sees the final state.
  CBMotif->OnClick = [this] {
    if (!FRestoring && CBMotif->Checked() && EdiMotif->Text().empty() && !ChoosePattern()) {
      const QSignalBlocker Quiet(CBMotif);
      CBMotif->SetChecked(false);
    }
    PatternInterlock();
  };
  SBMotif->OnClick = [this] { ChoosePattern(); };
  // At most one of the two pick buttons is down.
  SB1->OnClick = [this] {
    if (SB1->Down()) SB2->SetDown(false);
  };
  SB2->OnClick = [this] {
    if (SB2->Down()) SB1->SetDown(false);
  };
  TBOpacite->OnChange = [this] {
    std::string Text;
    // The translated format is used only if it exists and TryFormat accepts it; otherwise the
    // built-in one applies, giving "Opacité : 80%" at position 80.
    if (UiTextTable.GetTrFmtOpacity.empty() || !TryFormat(UiTextTable.GetTrFmtOpacity, {TBOpacite->Position()}, Text))
      Text = Format("Opacité : %d%%", {TBOpacite->Position()});
    LblOpacite->SetCaption(Text);
  };
  // The position was set before this handler was attached, so it is run once by hand to fill the
  // caption.
  TBOpacite->OnChange();
  FontChanged();
  RunInterlocks();
}

TTextForm::~TTextForm() = default;

// Tries the entries in the order of CharmapEntries and takes the first whose file can be read, has
// a name and a command, and whose program is found on this machine. Caption and Command are left
// untouched when it returns false.
bool TTextForm::FindCharmap(std::string& Caption, std::string& Command) {
  for (const char* Entry : CharmapEntries) {
    const QString Path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, Entry);
    if (Path.isEmpty()) continue;
    QFile F(Path);
    if (!F.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    QString Name, Exec;
    bool Main = false;
    QTextStream In(&F);
    while (!In.atEnd()) {
      const QString Line = In.readLine().trimmed();
      // A desktop file may hold further groups, such as actions, with Name and Exec keys of their
      // own; only those of the main group may count.
      if (Line.startsWith('[')) Main = Line == "[Desktop Entry]";
      if (!Main) continue;
      // The first match wins. Localized keys such as "Name[fr]=" don't start with "Name=" and are
      // passed over.
      if (Name.isEmpty() && Line.startsWith("Name=")) Name = Line.mid(5);
      if (Exec.isEmpty() && Line.startsWith("Exec=")) Exec = Line.mid(5);
    }
    // Only the program itself; field codes (%U...) are dropped.
    const QString Program = Exec.section(' ', 0, 0);
    // Exec was cut at its first space, so "gucharmap %U" is looked up as "gucharmap". An entry
    // left over from a removed program fails here and the search goes on.
    if (Name.isEmpty() || Program.isEmpty() || QStandardPaths::findExecutable(Program).isEmpty()) continue;
    Caption = StdStr(Name);
    Command = StdStr(QStandardPaths::findExecutable(Program));
    return true;
  }
  return false;
}

void TTextForm::BCharmapClick() {
  // The program is started detached, so it goes on running independently of this dialog and of the
  // application.
  if (!FCharmapCommand.empty()) QProcess::startDetached(QStr(FCharmapCommand), {});
}

// The input box takes the chosen face at a fixed 12 points, whatever the size field says; only the
// preview follows the size. Smoothing is offered for scalable fonts only and is switched to match
// the font, except during a restore, when the loaded choice must stay.
void TTextForm::FontChanged() {
  QFont F(CmbPolices->currentText());
  Memo->setFont(QFont(F.family(), 12));
  const bool TrueType = CmbPolices->currentData(FontTypeRole).toInt() == FontTypeScalable;
  CBLisser->setEnabled(TrueType);
  if (!FRestoring) CBLisser->SetChecked(TrueType);
  PreviewChanged();
}

void TTextForm::PreviewChanged() {
  QFont F(CmbPolices->currentText());
  // The limits repeat the range of SETaille; Qt requires a point size above zero.
  F.setPointSize(std::clamp(SETaille->Value(), 6, 999));
  F.setBold(CBGras->Checked());
  F.setItalic(CBItalique->Checked());
  F.setUnderline(CBSouligne->Checked());
  F.setStrikeOut(CBBarre->Checked());
  PnlApercu->setFont(F);
}

// Negative mode excludes bevel, shadow and outline. With Checks false, only enabled states change,
// never check marks. ShadowInterlock runs last on purpose or not, but with effect: when shadow and
// outline are both on, the shadow's pick button ends up down.
void TTextForm::NegativeInterlock(bool Checks) {
  const bool Negative = CBInverser->Checked();
  if (Negative && Checks)
    for (TCheckBox* C : {CB3D, CBOmbre, CBContour}) C->SetChecked(false);
  CB3D->setEnabled(!Negative);
  CBOmbre->setEnabled(!Negative);
  BevelInterlock(Checks);
  ShadowInterlock();
}

// Bevel and outline exclude each other, and negative mode rules out the outline too, so both boxes
// are consulted before CBContour is enabled. OutlineInterlock must follow, since it reads that
// enabled state.
void TTextForm::BevelInterlock(bool Checks) {
  const bool Bevel = CB3D->Checked();
  if (Bevel && Checks) CBContour->SetChecked(false);
  CBContour->setEnabled(!Bevel && !CBInverser->Checked());
  OutlineInterlock();
}

void TTextForm::ShadowInterlock() {
  // A tick left on a disabled box counts as off, which is how a shadow that is checked but blocked
  // by negative mode keeps its fields disabled.
  const bool On = CBOmbre->Checked() && CBOmbre->isEnabled();
  for (QWidget* W : std::initializer_list<QWidget*>{LblDX, SEDX, LblDY, SEDY, LblCouleurOmbre, ColorOmbre,
                                                    LblAlphaShadow, SEAlphaShadow, LblStyle, CmbStyle, SB1})
    W->setEnabled(On);
  // The pick button of the effect just switched on takes over. When the shadow goes off, the
  // outline's button takes over if it is enabled; if it isn't, the down states stay as they are,
  // and PipetteColor tests isEnabled for that reason.
  if (On) {
    SB1->SetDown(true);
    SB2->SetDown(false);
  } else if (SB2->isEnabled()) {
    SB2->SetDown(true);
    SB1->SetDown(false);
  }
}

// Mirror of ShadowInterlock for the outline: it too needs its box both checked and enabled, and
// hands the pick role back to SB1 when it goes off.
void TTextForm::OutlineInterlock() {
  const bool On = CBContour->Checked() && CBContour->isEnabled();
  for (QWidget* W : std::initializer_list<QWidget*>{LblCouleurContour, ColorContour, SB2}) W->setEnabled(On);
  if (On) {
    SB2->SetDown(true);
    SB1->SetDown(false);
  } else if (SB1->isEnabled()) {
    SB1->SetDown(true);
    SB2->SetDown(false);
  }
}

void TTextForm::BlurInterlock() {
  RBFlouLeger->setEnabled(CBFlou->Checked());
  RBFlouFort->setEnabled(CBFlou->Checked());
}

void TTextForm::PatternInterlock() {
  EdiMotif->setEnabled(CBMotif->Checked());
  SBMotif->setEnabled(CBMotif->Checked());
}

// Brings all enabled states in line with the check marks without clearing any of the excluded
// options. FontChanged still resets the smoothing box unless FRestoring is set, so callers that
// must keep a loaded value set it first.
void TTextForm::RunInterlocks() {
  FontChanged();
  NegativeInterlock(false);
  BlurInterlock();
  PatternInterlock();
}

// Offers the current file as the starting point. An empty name afterwards returns false and leaves
// the field unchanged, which the handler of CBMotif uses to take its tick back.
bool TTextForm::ChoosePattern() {
  std::string Name = FolderMacroToPath(EdiMotif->Text());
  ChoosePatternFile(Name);
  if (Name.empty()) return false;
  EdiMotif->SetText(Name);
  return true;
}

bool TTextForm::eventFilter(QObject* Watched, QEvent* Event) {
  // The field is disabled while CBMotif is unchecked, so a click then does nothing. The event is
  // still passed on to the base class afterwards.
  if (Watched == EdiMotif && Event->type() == QEvent::MouseButtonRelease && EdiMotif->isEnabled()) ChoosePattern();
  return TPipetteForm::eventFilter(Watched, Event);
}

// Decides which controls take part in the stored values: the speed buttons do, for their down
// state, but SBMotif only triggers an action. The memo is left out because its text is kept in
// RememberedLines.
void TTextForm::IncludeControl(QWidget* Control, bool& Include) {
  if (qobject_cast<TSpeedButton*>(Control)) Include = Control != SBMotif;
  if (Control == Memo) Include = false;
}

// Loads a layer's settings into the controls. FRestoring keeps the handlers from clearing options
// or opening the pattern chooser meanwhile; the enabled states are settled later by RunInterlocks,
// which AfterShow calls.
void TTextForm::ReadData(const TTextData& Data) {
  FRestoring = true;
  Memo->clear();
  std::string Text;
  for (size_t i = 0; i < Data.Lines.size(); ++i) Text += (i ? "\n" : "") + Data.Lines[i];
  Memo->SetText(Text);
  {
    const QSignalBlocker Quiet(CmbPolices);
    // The name is matched whole but without regard to case. A font that isn't installed gives -1
    // and so no selection, which AfterShow deals with through EnsureFontSelected.
    CmbPolices->setCurrentIndex(CmbPolices->findText(QStr(Data.FontName), Qt::MatchFixedString));
  }
  SETaille->SetValue(Data.FontSize);
  // The style is a bit set, the same one WriteData builds: 5, for instance, is bold (1) plus
  // underlined (4).
  CBGras->SetChecked(Data.FontStyle & 1);
  CBItalique->SetChecked(Data.FontStyle & 2);
  CBSouligne->SetChecked(Data.FontStyle & 4);
  CBBarre->SetChecked(Data.FontStyle & 8);
  ColorText->SetColor(Data.TextColor);
  (Data.Alignment == 1 ? SBCentre : Data.Alignment == 2 ? SBDroite : SBGauche)->SetDown(true);
  SEAngle->SetValue(Data.Angle);
  CBLisser->SetChecked(Data.Smooth != 0);
  TBOpacite->SetPosition(Data.Opacity);
  SESpacingX->SetValue(Data.SpacingX);
  SESpacingY->SetValue(Data.SpacingY);
  CBOmbre->SetChecked(Data.Shadow != 0);
  SEDX->SetValue(Data.ShadowDX);
  SEDY->SetValue(Data.ShadowDY);
  ColorOmbre->SetColor(Data.ShadowColor);
  SEAlphaShadow->SetValue(Data.ShadowOpacity);
  // Any non-zero blur without diffusion shows as the middle style. The exact amount isn't kept: a
  // stored blur of 10 selects item 1, and WriteData would then store 6.
  CmbStyle->SetItemIndex(Data.ShadowBlur == 0 ? 0 : Data.ShadowDiffusion == 1 ? 2 : 1);
  CBContour->SetChecked(Data.Outline != 0);
  ColorContour->SetColor(Data.OutlineColor);
  CBFlou->SetChecked(Data.Blur > 0);
  (Data.Blur == 2 ? RBFlouFort : RBFlouLeger)->SetChecked(true);
  CB3D->SetChecked(Data.Bevel != 0);
  CBInverser->SetChecked(Data.Negative != 0);
  CBMotif->SetChecked(Data.UsePattern != 0);
  EdiMotif->SetText(FolderMacroToPath(Data.PatternFile));
  FRestoring = false;
}

// Inverse of ReadData, reading every setting from the controls. It overwrites the given data in
// place, so anything needed for undo must be recorded before the call.
void TTextForm::WriteData(TTextData& Data) const {
  Data.Lines.clear();
  const QStringList Lines = Memo->toPlainText().split('\n');
  for (const QString& L : Lines) Data.Lines.push_back(StdStr(L));
  // Splitting an empty string yields one empty string, so an empty memo would otherwise be stored
  // as one blank line instead of none.
  if (Memo->toPlainText().isEmpty()) Data.Lines.clear();
  Data.FontName = CmbPolices->Text();
  Data.FontType = int16_t(CmbPolices->currentData(FontTypeRole).toInt());
  Data.FontSize = int16_t(SETaille->Value());
  Data.FontStyle = uint8_t((CBGras->Checked() ? 1 : 0) | (CBItalique->Checked() ? 2 : 0) |
                           (CBSouligne->Checked() ? 4 : 0) | (CBBarre->Checked() ? 8 : 0));
  Data.TextColor = ColorText->Color();
  Data.Alignment = int16_t(SBCentre->Down() ? 1 : SBDroite->Down() ? 2 : 0);
  Data.Angle = int16_t(SEAngle->Value());
  Data.Smooth = CBLisser->Checked();
  Data.Opacity = TBOpacite->Position();
  Data.SpacingX = int16_t(SESpacingX->Value());
  Data.SpacingY = int16_t(SESpacingY->Value());
  Data.Shadow = CBOmbre->Checked();
  Data.ShadowDX = SEDX->Value();
  Data.ShadowDY = SEDY->Value();
  Data.ShadowColor = ColorOmbre->Color();
  Data.ShadowOpacity = SEAlphaShadow->Value();
  // Style and blur travel together: item 0 gives blur 0, item 1 gives 6, and item 2 gives 4 with
  // the diffusion flag set, which is what lets ReadData tell the last two apart.
  Data.ShadowBlur = ShadowStyleBlur(CmbStyle->ItemIndex());
  Data.ShadowDiffusion = CmbStyle->ItemIndex() == 2;
  Data.Outline = CBContour->Checked();
  Data.OutlineColor = ColorContour->Color();
  Data.Blur = CBFlou->Checked() ? (RBFlouFort->Checked() ? 2 : 1) : 0;
  Data.Bevel = CB3D->Checked();
  Data.Negative = CBInverser->Checked();
  Data.UsePattern = CBMotif->Checked();
  Data.PatternFile = PathToFolderMacro(EdiMotif->Text());
}

// Returns the fields to the constructor's starting values. The smoothing box isn't listed because
// RunInterlocks, through FontChanged, sets it according to the font selected.
void TTextForm::BResetClick() {
  Memo->clear();
  {
    // The cleared index is only a passing state before EnsureFontSelected runs, so FontChanged
    // must not react to it.
    const QSignalBlocker Quiet(CmbPolices);
    CmbPolices->setCurrentIndex(-1);
  }
  EnsureFontSelected(CmbPolices);
  SETaille->SetValue(12);
  for (TCheckBox* C : {CBGras, CBItalique, CBSouligne, CBBarre, CBOmbre, CBContour, CBFlou, CB3D, CBInverser, CBMotif})
    C->SetChecked(false);
  ColorText->SetColor(clBlack);
  SBGauche->SetDown(true);
  SEAngle->SetValue(0);
  TBOpacite->SetPosition(100);
  SESpacingX->SetValue(0);
  SESpacingY->SetValue(0);
  SEDX->SetValue(7);
  SEDY->SetValue(7);
  ColorOmbre->SetColor(clBlack);
  SEAlphaShadow->SetValue(80);
  CmbStyle->SetItemIndex(1);
  ColorContour->SetColor(clWhite);
  RBFlouLeger->SetChecked(true);
  EdiMotif->SetText("");
  RunInterlocks();
}

void TTextForm::PipetteColor(TColor Color) {
  // ShowTextForm sets this flag when an existing text is opened from the image. One colour is then
  // dropped and the focus goes to the memo, so the text's own colour isn't replaced.
  if (IgnoreFirstColor) {
    IgnoreFirstColor = false;
    Memo->setFocus();
    return;
  }
  // The page in view decides the target: the text colour on the first page, otherwise the effect
  // whose pick button is both enabled and down. With neither, the colour is ignored.
  if (Pages->currentWidget() == TshTexte)
    ColorText->SetColor(Color);
  else if (SB1->isEnabled() && SB1->Down())
    ColorOmbre->SetColor(Color);
  else if (SB2->isEnabled() && SB2->Down())
    ColorContour->SetColor(Color);
}

void TTextForm::DoShow() {
  // During a suspended show, the fields are left as they stand and nothing is reloaded, so unsaved
  // input survives.
  if (SuspendShowHide) {
    TPipetteForm::DoShow();
    return;
  }
  Pages->setCurrentWidget(TshTexte);
  const std::string Pattern = EdiMotif->Text();
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  const TTextData* Edited =
      !NewText && Ctx && Ctx->Layer() ? dynamic_cast<const TTextData*>(Ctx->Layer()->LayerData.get()) : nullptr;
  if (NewText) {
    std::string Text;
    for (size_t i = 0; i < RememberedLines.size(); ++i) Text += (i ? "\n" : "") + RememberedLines[i];
    Memo->SetText(Text);
  } else if (Edited) {
    ReadData(*Edited);
  }
  // Remembered values come back for a new text only.
  const TDialogFlags Kept = DialogFlags;
  // Limits the base class to restoring the position; with the full flags, remembered values could
  // replace what ReadData has just loaded. The flags are put back right after the call.
  if (!NewText) DialogFlags = dfPosition;
  // Set again because ReadData clears it on its way out, and the base class may now change
  // controls whose handlers test it.
  FRestoring = true;
  TPipetteForm::DoShow();
  FRestoring = false;
  DialogFlags = Kept;
  // A remembered pattern whose file went away is not taken.
  if (NewText && EdiMotif->Text() != Pattern && !FileExists(FolderMacroToPath(EdiMotif->Text())))
    EdiMotif->SetText(Pattern);
  Memo->setFocus();
}

void TTextForm::AfterShow() {
  {
    const QSignalBlocker Quiet(CmbPolices);
    EnsureFontSelected(CmbPolices);
  }
  // Keeps the rule that the pattern box is ticked only with a file named, whether the values came
  // from a layer or from memory.
  if (EdiMotif->Text().empty()) {
    FRestoring = true;
    CBMotif->SetChecked(false);
    FRestoring = false;
  }
  // Without the flag, FontChanged would replace the smoothing choice just loaded by the default
  // for the font.
  FRestoring = true;
  RunInterlocks();
  FRestoring = false;
}

void TTextForm::BOkClick() { Ok(false); }

void TTextForm::BSelClick() { Ok(true); }

// Checks the input, closes the form and then applies the text to the active image. The fields
// remain readable after closing, since the form is kept, and WriteData is called only then.
void TTextForm::Ok(bool ToSelection) {
  // The dialog stays open after the message, so the user can fill in the field.
  if (SEAngle->IsTextEmpty() || SEDX->IsTextEmpty() || SEDY->IsTextEmpty() || SETaille->IsTextEmpty()) {
    ShowMessageBox(UiTextTable.GetTrDldGlb1.empty() ? "Renseignez tous les champs avant de continuer !" : UiTextTable.GetTrDldGlb1,
                   mtWarning, mbOK);
    return;
  }
  // Trailing blank lines are cut, while leading and inner ones stay: "a", "", "b", " " becomes
  // "a", "", "b". The result goes back into the memo because WriteData reads the text from there.
  QStringList Lines = Memo->toPlainText().split('\n');
  while (!Lines.isEmpty() && Lines.last().trimmed().isEmpty()) Lines.removeLast();
  {
    const QSignalBlocker Quiet(Memo);
    Memo->setPlainText(Lines.join('\n'));
  }
  // With no text left, the form closes and neither the image nor the remembered lines change.
  if (Lines.isEmpty()) {
    close();
    return;
  }
  // The settings are not remembered after a conversion to a selection.
  const bool KeptAutoSave = AutoSaveOnHide;
  // Both flags must be off before CloseOk hides the form; the automatic one is put back straight
  // after for the next use.
  if (ToSelection) {
    AutoSaveOnHide = false;
    SaveOnHide = false;
  }
  CloseOk();
  AutoSaveOnHide = KeptAutoSave;
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx) return;
  TBusy Busy(Ctx->Window);
  TToolPaletteHost* Tools = CurrentToolPaletteHost();
  if (ToSelection) {
    TTextData Data;
    WriteData(Data);
    // Blur and bevel are dropped for a selection. Data is a local copy, so converting an existing
    // text leaves its layer's settings as they were.
    Data.Blur = 0;
    Data.Bevel = 0;
    TextToSelection(*Ctx, Data, NewText);
    if (Tools) Tools->SelectTool(ToolSelection);
    return;
  }
  if (NewText) {
    // Only a new text updates these lines; DoShow puts them into the memo the next time a new text
    // is started.
    RememberedLines.clear();
    for (const QString& L : Lines) RememberedLines.push_back(StdStr(L));
    auto Data = std::make_unique<TTextData>();
    WriteData(*Data);
    ApplyTextLayer(*Ctx, NewLayerName(*Ctx), std::move(Data), true, PlaceRect);
    BeginUndoableAction(*Ctx, ukCreateLayer, NewLayerUndoName("MenuTexte", "Texte..."));
    if (Ctx->Window) {
      Ctx->Window->InvalidateImage();
      Ctx->Window->AfterCommandRefresh();
    }
  } else {
    TLayerItem* L = Ctx->Layer();
    auto* Data = L ? dynamic_cast<TTextData*>(L->LayerData.get()) : nullptr;
    // Leaves before any undo entry is made if the active layer holds no text.
    if (!Data) return;
    // The undo entry comes first here, because WriteData overwrites the layer's own data. For a
    // new text the order is reversed: the layer is made, then its creation recorded.
    AddTextOptionsUndo(*Ctx, TextOptionsUndoName());
    WriteData(*Data);
    // No name or data is handed over, since the layer already holds the settings just written.
    ApplyTextLayer(*Ctx, "", nullptr, false, PlaceRect);
  }
  if (Tools) Tools->SelectTool(ToolLayer);
  if (Ctx->Window) Ctx->Window->UpdateCommandStates();
}

TTextForm& TextForm() {
  if (!TheForm) TheForm = new TTextForm(DialogParent());
  return *TheForm;
}

TTextForm* TextFormMade() { return TheForm; }

// Both flags are set on every call, so no value lingers from the last use, and before show(),
// since DoShow reads NewText. raise() brings forward a form that was already open.
void ShowTextForm(bool New, bool FromImage) {
  TTextForm& F = TextForm();
  F.NewText = New;
  F.IgnoreFirstColor = !New && FromImage;
  F.show();
  F.raise();
}
