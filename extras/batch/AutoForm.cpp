/*
 * Builds the tabbed dialog that sets up and runs a batch over the pictures of one folder, and
 * keeps a single instance of it. The controls hold the state: the folder and mask fill the file
 * list, tab changes pass through a check, and opening the last tab turns the current choices into
 * a text summary. Starting the run copies the controls into a settings record, hides the dialog
 * while a run object works through the files, then shows it again with a closing line. Showing the
 * dialog installs a handler for opening and saving files and hiding it removes it, so the two must
 * stay paired.
 */
#include "extras/batch/AutoForm.h"

#include <QApplication>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "shell/SelDir.h"
#include "widgets/AnchorBar.h"
#include "widgets/ColorEdit.h"
#include "widgets/FoncUtils.h"
#include "widgets/Glyphs.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpecialEdit.h"
#include "widgets/SpinEdits.h"

namespace {

// The smallest page size in pixels. The client area adds 8 on each side, so the window starts at
// 496 x 346; the constructor may widen it later.
constexpr int PageW = 480, PageH = 330;

// The table's text, or the French default where the language leaves it empty.
std::string Tr(const std::string& Text, const char* Default) { return Text.empty() ? Default : Text; }

// Takes one integer, so Format may hold a single %d. The result is cut at 63 bytes, which is
// enough for the short slider captions built here.
std::string Printf(const char* Format, int Value) {
  char Text[64];
  std::snprintf(Text, sizeof Text, Format, Value);
  return Text;
}

// The order matters: Settings passes the chosen index on as the channel, and BuildBatchSummary
// treats index 0, all channels, as needing no mention.
std::vector<std::string> ChannelItems() {
  return {UiTextTable.GetTrLblChannelAlls,    UiTextTable.GetTrLblChannelRed,  UiTextTable.GetTrLblChannelGreen,
          UiTextTable.GetTrLblChannelBlue,    UiTextTable.GetTrLblChannelCyan, UiTextTable.GetTrLblChannelMagenta,
          UiTextTable.GetTrLblChannelYellow};
}

// Links, "..", doubled and trailing separators resolved; case counts.
std::string CanonicalFolder(const std::string& Folder) {
  if (Folder.empty()) return Folder;
  std::error_code E;
  std::filesystem::path P = std::filesystem::weakly_canonical(std::filesystem::path(Folder), E);
  // When the disk can't be consulted, the path is only tidied as text: ".." and doubled separators
  // go, links stay unresolved.
  if (E) P = std::filesystem::path(Folder).lexically_normal();
  // The loop below turns "/photos/" into "/photos", so the two spellings compare equal; the size
  // test keeps the root "/" from becoming empty.
  std::string S = P.string();
  while (S.size() > 1 && S.back() == '/') S.pop_back();
  return S;
}

// A QPointer turns null when the dialog is deleted, so BatchDialog and ExistingBatchDialog don't
// hand out a dangling pointer.
QPointer<TAutoForm> Kept;

}  // namespace

// Creates the pages with their starting values first, attaches the handlers next and runs the
// update methods last. Keep that order: the handlers touch controls from several pages, so all of
// them must exist before a change can call one.
TAutoForm::TAutoForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("AutoForm");
  setWindowTitle(QStr(Tr(UiTextTable.GetTrStaAutomation, "Automatisation")));
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);
  SetClientSize(PageW + 16, PageH + 16);

  auto Label = [](QWidget* P, const char* Name, const std::string& Text, int X, int Y) {
    auto* L = new TLabel(P, Name);
    L->SetCaption(Text);
    L->move(X, Y);
    return L;
  };
  auto Check = [](QWidget* P, const char* Name, const std::string& Text, int X, int Y, int W = 200) {
    auto* C = new TCheckBox(P, Name);
    C->setText(QStr(Text));
    C->setGeometry(X, Y, W, 20);
    return C;
  };
  // Selects the first entry, so index 0 is the starting choice of every list made here. CmbFilter
  // is created without entries and gets them from SetSourceFilter.
  auto Combo = [](QWidget* P, const char* Name, const std::vector<std::string>& Items, int X, int Y, int W) {
    auto* C = new TComboBox(P, Name);
    C->SetItems(Items);
    C->SetItemIndex(0);
    C->setGeometry(X, Y, W, 22);
    return C;
  };
  // The range goes in before the position, because a Qt slider clamps its value to the range in
  // force at that moment.
  auto Track = [](QWidget* P, const char* Name, int Min, int Max, int Pos, int Page, int X, int Y, int W) {
    auto* T = new TTrackBar(P, Name);
    T->setOrientation(Qt::Horizontal);
    T->setRange(Min, Max);
    T->setPageStep(Page);
    T->SetPosition(Pos);
    T->setGeometry(X, Y, W, 24);
    return T;
  };
  auto Spin = [](QWidget* P, const char* Name, int Min, int Max, int Value, int X, int Y, int W = 70) {
    auto* S = new TSpinEdit2(P, Name);
    S->MinValue = Min;
    S->MaxValue = Max;
    S->SetValue(Value);
    S->setGeometry(X, Y, W, 22);
    return S;
  };
  auto FloatSpin = [](QWidget* P, const char* Name, double Min, double Max, double Value, const char* Format, int X,
                      int Y) {
    auto* S = new TFloatSpinEdit(P, Name);
    S->MinValue = Min;
    S->MaxValue = Max;
    S->SetFormat(Format);
    S->SetValue(Value);
    S->setGeometry(X, Y, 80, 22);
    return S;
  };
  auto Colour = [](QWidget* P, const char* Name, TColor C, int X, int Y) {
    auto* E = new TColorEdit(P, Name);
    E->SetColor(C);
    E->SetCustomText("Autres couleurs...");
    E->setGeometry(X, Y, 110, 22);
    return E;
  };
  auto Path = [](QWidget* P, const char* Name, int X, int Y, int W) {
    auto* E = new TSpecialEdit(P, Name);
    E->SetMinimizeText(true);
    E->setGeometry(X, Y, W, 22);
    return E;
  };
  auto Speed = [](QWidget* P, const char* Name, int X, int Y) {
    auto* B = new TSpeedButton(P, Name);
    B->setGeometry(X, Y, 24, 22);
    return B;
  };

  PageControl = new TPageControl(this, "PageControl");
  PageControl->setGeometry(8, 8, PageW, PageH);
  // The names and captions run in parallel and in the order of the pg constants that index Pages.
  // A new page needs an entry in both arrays and a higher loop bound.
  const char* PageNames[] = {"TshFichiers", "TshImage", "TshReglages", "TshFiltres",
                             "TshTransform", "TshTube", "TshCopyright", "TshActions"};
  const char* PageCaptions[] = {"Fichier", "Image", "Réglage", "Filtre", "Transformation", "Sorbelin", "Copyright",
                                "Action"};
  for (int I = 0; I < 8; ++I) {
    // Created without a parent because addTab hands the page over to the tab control, which then
    // owns it.
    auto* P = new QWidget();
    P->setObjectName(PageNames[I]);
    PageControl->addTab(P, QStr(PageCaptions[I]));
    Pages.push_back(P);
  }

  // "Fichier"
  QWidget* F = Pages[pgFichiers];
  Label6 = Label(F, "Label6", "Images :", 8, 6);
  FileListBox = new QListWidget(F);
  FileListBox->setObjectName("FileListBox");
  FileListBox->setGeometry(8, 24, 150, 240);
  FileListBox->setSelectionMode(QAbstractItemView::SingleSelection);
  LblDirSrc = Label(F, "LblDirSrc", "Dossier source :", 168, 6);
  EdiDirSrc = Path(F, "EdiDirSrc", 168, 24, 260);
  SetTag(EdiDirSrc, tagRememberedFolder);
  SBSrc = Speed(F, "SBSrc", 432, 24);
  LblFormatSrc = Label(F, "LblFormatSrc", "Format source :", 168, 52);
  CmbFilter = Combo(F, "CmbFilter", {}, 168, 70, 260);
  SBFiltre = Speed(F, "SBFiltre", 432, 70);
  CBSelPerso = Check(F, "CBSelPerso", Tr(UiTextTable.GetTrLblCustomSelection, "Sélection personnalisée"), 168, 96);
  LblDirExport = Label(F, "LblDirExport", "Dossier d'export :", 168, 122);
  EdiDossierExport = Path(F, "EdiDossierExport", 168, 140, 260);
  SetTag(EdiDossierExport, tagRememberedFolder);
  SBExport = Speed(F, "SBExport", 432, 140);
  LblFormatExport = Label(F, "LblFormatExport", "Format d'export :", 168, 168);
  // The index is the format code: Settings and BatchExportExtension receive it as it is, and 0 is
  // tested as JPEG in FormatExportChange and BuildBatchSummary. Reordering the entries changes the
  // format that gets exported.
  CmbFormatExport = Combo(F, "CmbFormatExport",
                          {"JPEG (*.jpg)", "Bitmap (*.bmp)", "GIF (*.gif)", "Targa (*.tga)", "PNG (*.png)",
                           "TIFF (*.tif)"},
                          168, 186, 130);
  ChkSequence = Check(F, "ChkSequence", "Séquence", 306, 168, 120);
  EdiSequence = new TEdit(F, "EdiSequence");
  EdiSequence->setGeometry(306, 186, 122, 22);
  EdiSequence->SetText("Image");
  LblExemple = Label(F, "LblExemple", "", 306, 212);
  TrbCompress = Track(F, "TrbCompress", 10, 100, 90, 10, 168, 236, 200);
  TrbCompress->setTickInterval(5);
  TrbCompress->setTickPosition(QSlider::TicksBelow);
  LblQual1 = Label(F, "LblQual1", "Qualité inférieure", 168, 262);
  LblQual2 = Label(F, "LblQual2", "Qualité supérieure", 290, 262);
  LblCompress = Label(F, "LblCompress", "90", 376, 238);
  // The colour count takes the quality's place: only one of the two shows.
  LblNbCouleurs = Label(F, "LblNbCouleurs", "Nombre de couleurs :", 168, 214);
  // Shares its place with the quality slider, both at y = 236; FormatExportChange decides which
  // one is visible. The index goes to the run as ColorIndex.
  CmbNbCouleurs = Combo(F, "CmbNbCouleurs",
                        {Tr(UiTextTable.GetTrLblMaxColors, "Nombre maximum de couleurs"), "256 couleurs", "16 couleurs",
                         Tr(UiTextTable.GetTrLblMonoDuotone, "Noir et Blanc (2 couleurs, bichromie)"),
                         Tr(UiTextTable.GetTrLblMonoDithering, "Noir et Blanc (2 couleurs, tramage)")},
                        168, 236, 260);

  // "Image"
  QWidget* I = Pages[pgImage];
  ChkRedim = Check(I, "ChkRedim", "Taille de l'image", 8, 6);
  LblLargeurImage = Label(I, "LblLargeurImage", "Largeur :", 24, 32);
  SELargeurImage = FloatSpin(I, "SELargeurImage", 10, 10000, 800, "0", 90, 30);
  LblHauteurImage = Label(I, "LblHauteurImage", "Hauteur :", 24, 58);
  SEHauteurImage = FloatSpin(I, "SEHauteurImage", 10, 10000, 600, "0", 90, 56);
  LblUniteImage = Label(I, "LblUniteImage", "Unité :", 24, 84);
  // Index 1 means percent wherever the unit is tested: UnitChange, SizeValueChange,
  // BuildBatchSummary and AfterShow.
  CmbUnite = Combo(I, "CmbUnite", {UiTextTable.GetTrLblPixels, "%"}, 90, 82, 80);
  ChkRedimProportions = Check(I, "ChkRedimProportions", "Conserver les proportions", 24, 108);
  ChkRedimProportions->SetChecked(true);
  ChkRedimOptimiser = Check(I, "ChkRedimOptimiser", "Optimiser", 24, 130);
  ChkRedimOptimiser->SetChecked(true);
  ChkCadre = Check(I, "ChkCadre", "Encadrement", 8, 158);
  LblCouleurCadre = Label(I, "LblCouleurCadre", "Couleur :", 24, 184);
  ColorEditCadre = Colour(I, "ColorEditCadre", clWhite, 90, 182);
  LblLargeurCadre = Label(I, "LblLargeurCadre", "Largeur :", 24, 210);
  SELargeurCadre = Spin(I, "SELargeurCadre", 1, 500, 15, 90, 208);
  ChkExterieur = Check(I, "ChkExterieur", "Extérieur", 24, 234);
  ChkDpi = Check(I, "ChkDpi", "Forcer DPI", 8, 258, 100);
  SEDpi = FloatSpin(I, "SEDpi", 10, 20000, 72, "0.00", 110, 256);
  ChkZoneTravail = Check(I, "ChkZoneTravail", "Taille de la zone de travail", 220, 6, 240);
  LblLargeurZone = Label(I, "LblLargeurZone", "Largeur :", 236, 32);
  SELargeurZone = Spin(I, "SELargeurZone", 0, 10000, 0, 300, 30);
  LblHauteurZone = Label(I, "LblHauteurZone", "Hauteur :", 236, 58);
  SEHauteurZone = Spin(I, "SEHauteurZone", 0, 10000, 0, 300, 56);
  LblCouleurFond = Label(I, "LblCouleurFond", "Fond :", 236, 84);
  ColorEditFond = Colour(I, "ColorEditFond", clWhite, 300, 82);
  LblMotif = Label(I, "LblMotif", "Motif de fond :", 236, 110);
  EdiMotif = Path(I, "EdiMotif", 236, 128, 170);
  SetTag(EdiMotif, tagRememberedFile);
  SBMotif = Speed(I, "SBMotif", 408, 128);
  SBMotif2 = Speed(I, "SBMotif2", 434, 128);
  LblPosition = Label(I, "LblPosition", "Position :", 236, 156);
  ToolBar = new TAnchorBar(I, "ToolBar");
  ToolBar->move(LblPosition->x() - 4, LblPosition->y() + LblPosition->height() + 4);
  ChkOmbre = Check(I, "ChkOmbre", "Ombre portée", 340, 178, 120);
  SELargeurOmbre = Spin(I, "SELargeurOmbre", 5, 50, 7, 356, 202, 60);

  // "Réglage"
  QWidget* R = Pages[pgReglages];
  // Adds one slider with its channel list and stores the three controls in the members passed by
  // reference. The label starts empty because TrackBarLabels writes its text. Rows are 66 pixels
  // apart: 6, 72, 138, 204.
  auto Row = [&](int Y, const char* LName, const char* TName, int Min, int Max, int Pos, int Page, const char* CName,
                 TLabel*& L, TTrackBar*& T, TComboBox*& C) {
    L = Label(R, LName, "", 8, Y);
    T = Track(R, TName, Min, Max, Pos, Page, 8, Y + 18, 280);
    Label(R, "", Tr(UiTextTable.GetTrLblChannel, "Couche :"), 300, Y + 20);
    C = Combo(R, CName, ChannelItems(), 360, Y + 18, 100);
  };
  Row(6, "LblLuminosite", "TrbLuminosite", -100, 100, 0, 10, "CmbCoucheLum", LblLuminosite, TrbLuminosite,
      CmbCoucheLum);
  Row(72, "LblContraste", "TrbContraste", -100, 100, 0, 10, "CmbCoucheCtr", LblContraste, TrbContraste, CmbCoucheCtr);
  Row(138, "LblSaturation", "TrbSaturation", -100, 100, 0, 10, "CmbCoucheSat", LblSaturation, TrbSaturation,
      CmbCoucheSat);
  // The slider counts tenths: 1 to 30 stands for a gamma of 0.10 to 3.00, and the starting
  // position 10 is 1.00, which leaves the picture unchanged.
  Row(204, "LblGamma", "TrbGamma", 1, 30, 10, 1, "CmbCoucheGam", LblGamma, TrbGamma, CmbCoucheGam);

  // "Filtre": three columns.
  QWidget* Fi = Pages[pgFiltres];
  // Entry K here belongs to entry K of Targets, so both lists must keep the same order and length.
  // A new filter also needs the bound 12 raised in the loops below, a place in BuildBatchSummary's
  // FilterOrder and a line in Settings.
  const std::pair<const char*, const char*> Boxes[] = {
      {"ChkAdoucir", "Adoucir"},       {"ChkFlouInt", "Flou intérieur"},        {"ChkFlou", "Flou"},
      {"ChkContoursNet", "Contours plus nets"}, {"ChkDurcir", "Plus net"},      {"ChkNegatif", "Négatif"},
      {"ChkBruit", "Ajouter du bruit"}, {"ChkRelief", "Relief"},                {"ChkScanlines", "Lignes de balayage"},
      {"ChkAutoLevels", "Niveaux automatiques"}, {"ChkAutoCtr", "Contraste automatique"}, {"ChkSepia", "Sépia"}};
  TCheckBox** Targets[] = {&ChkAdoucir, &ChkFlouInt, &ChkFlou,    &ChkContoursNet, &ChkDurcir,    &ChkNegatif,
                           &ChkBruit,   &ChkRelief,  &ChkScanlines, &ChkAutoLevels, &ChkAutoCtr, &ChkSepia};
  // Lays the boxes out row by row: K = 4 lands in column 1, row 1, at x = 160 and y = 34. The
  // widths are provisional until the loop below measures the captions.
  for (int K = 0; K < 12; ++K)
    *Targets[K] = Check(Fi, Boxes[K].first, Boxes[K].second, 8 + (K % 3) * 152, 8 + (K / 3) * 26, 150);
  // A column is as wide as its widest caption at the font in use, 150 at
  // least; the window grows when the three no longer fit its pages.
  int ColumnX = 8;
  // Starting at Column and stepping by 3 visits the boxes of one column. The first pass finds the
  // widest caption and the second applies it, keeping each box's y.
  for (int Column = 0; Column < 3; ++Column) {
    int Width = 150;
    for (int K = Column; K < 12; K += 3) Width = std::max(Width, (*Targets[K])->sizeHint().width());
    for (int K = Column; K < 12; K += 3) (*Targets[K])->setGeometry(ColumnX, (*Targets[K])->y(), Width, 20);
    ColumnX += Width + 2;
  }
  // The last gap of 2 is taken off and a margin of 12 added. With three columns of 150, ColumnX
  // ends at 464 and the sum is 474, so 480 stays; with one column of 190 it ends at 504 and the
  // page becomes 514 wide.
  const int PageWidth = std::max(PageW, ColumnX - 2 + 12);
  ChkFiltre = Check(Fi, "ChkFiltre", "Filtre coloré", 8, 130);
  ColorEditFiltre = Colour(Fi, "ColorEditFiltre", 0x000080, 24, 156);
  LblOpaciteFiltre = Label(Fi, "LblOpaciteFiltre", "", 150, 158);
  TrbOpaciteFiltre = Track(Fi, "TrbOpaciteFiltre", 0, 100, 30, 5, 150, 176, 200);
  ChkInverser = Check(Fi, "ChkInverser", "Inverser", 24, 186, 110);

  // "Transformation"
  QWidget* T = Pages[pgTransform];
  ChkRotation = Check(T, "ChkRotation", "Rotation", 8, 8);
  auto Radio = [](QWidget* P, const char* Name, const char* Text, int X, int Y) {
    auto* B = new TRadioButton(P, Name);
    B->setText(QStr(Text));
    B->setGeometry(X, Y, 220, 20);
    return B;
  };
  // Each group is exclusive on its own.
  auto* RotationGroup = new QWidget(T);
  // Qt makes radio buttons with the same parent exclude one another. Without a parent per group,
  // choosing a symmetry would clear the chosen rotation.
  RotationGroup->setObjectName("RotationGroup");
  RotationGroup->setGeometry(24, 30, 240, 70);
  RdbRotation1 = Radio(RotationGroup, "RdbRotation1", "Rotation 90° horaire", 0, 0);
  RdbRotation2 = Radio(RotationGroup, "RdbRotation2", "Rotation 90° antihoraire", 0, 22);
  RdbRotation3 = Radio(RotationGroup, "RdbRotation3", "Rotation 180°", 0, 44);
  RdbRotation1->SetChecked(true);
  ChkSymetrie = Check(T, "ChkSymetrie", Tr(UiTextTable.GetTrLblSymmetry, "Symétrie"), 8, 110);
  auto* SymmetryGroup = new QWidget(T);
  SymmetryGroup->setObjectName("SymmetryGroup");
  SymmetryGroup->setGeometry(24, 132, 240, 48);
  RdbSymetrie1 = Radio(SymmetryGroup, "RdbSymetrie1", "Symétrie verticale", 0, 0);
  RdbSymetrie2 = Radio(SymmetryGroup, "RdbSymetrie2", "Symétrie horizontale", 0, 22);
  RdbSymetrie1->SetChecked(true);

  ChkTube = Check(Pages[pgTube], "ChkTube", "Sorbelin", 8, 8);
  ChkCopyright = Check(Pages[pgCopyright], "ChkCopyright", "Copyright", 8, 8);

  // "Action"
  QWidget* A = Pages[pgActions];
  MemRapport = new TMemo(A, "MemRapport");
  MemRapport->setReadOnly(true);
  MemRapport->setLineWrapMode(QPlainTextEdit::NoWrap);
  // This page is laid out with the measured PageWidth, so it has to come after the filter page.
  MemRapport->setGeometry(8, 8, PageWidth - 20, PageH - 80);
  BtnParams = new TButton(A, "BtnParams");
  BtnParams->SetCaption("Enregistrer les paramètres");
  BtnParams->setGeometry(8, PageH - 62, 180, 26);
  BtnAction = new TButton(A, "BtnAction");
  BtnAction->SetCaption("Ok");
  BtnAction->setGeometry(PageWidth - 190, PageH - 62, 85, 26);
  BtnFermer = new TButton(A, "BtnFermer");
  BtnFermer->SetCaption("Fermer");
  BtnFermer->setGeometry(PageWidth - 100, PageH - 62, 85, 26);
  BtnFermer->Cancel = true;
  CancelButton = BtnFermer;
  // Replaces the first client size now that the real page width is known; the tab control is
  // resized to match.
  SetClientSize(PageWidth + 16, PageH + 16);
  PageControl->resize(PageWidth, PageH);

  SetFolderGlyph(SBSrc);
  SetFolderGlyph(SBExport);
  SetOpenGlyph(SBMotif);
  SetSpeedButtonGlyph(58, SBFiltre);
  SetSpeedButtonGlyph(59, SBMotif2);
  // Without those images in the list the buttons must still show.
  if (SBFiltre->icon().isNull()) SBFiltre->setText("...");
  if (SBMotif2->icon().isNull()) SBMotif2->setText("X");
  SBFiltre->setToolTip(QStr(Tr(UiTextTable.GetTrLblFilter1, "Filtre personnalisé")));

  // Handlers.
  EdiDirSrc->OnClick = [this] { BrowseSource(); };
  SBSrc->OnClick = [this] { BrowseSource(); };
  EdiDossierExport->OnClick = [this] { BrowseExport(); };
  SBExport->OnClick = [this] { BrowseExport(); };
  SBFiltre->OnClick = [this] { SetSourceFilter(true); };
  CmbFilter->OnChange = [this] { ReadFileList(); };
  CBSelPerso->OnClick = [this] { SelPersoClick(); };
  QObject::connect(FileListBox, &QListWidget::itemSelectionChanged, this, [this] {
    // Without a custom selection the list only shows what the run takes.
    if (CBSelPerso->Checked() || FileListBox->selectedItems().isEmpty()) return;
    // The blocker keeps clearSelection from calling this handler again. Moving the focus away
    // takes the keyboard out of a list that accepts no choice in this mode.
    QSignalBlocker B(FileListBox);
    FileListBox->clearSelection();
    EdiDirSrc->setFocus();
  });
  CmbFormatExport->OnChange = [this] { FormatExportChange(); };
  EdiSequence->OnChange = [this] { SequenceChange(); };
  ChkSequence->OnClick = [this] { UpdateEnabled(); };
  TrbCompress->OnChange = [this] { TrackBarLabels(); };
  CmbUnite->OnChange = [this] { UnitChange(); };
  SELargeurImage->OnChange = [this] { SizeValueChange(true); };
  SEHauteurImage->OnChange = [this] { SizeValueChange(false); };
  for (TCheckBox* C : {ChkRedim, ChkCadre, ChkZoneTravail, ChkOmbre, ChkDpi, ChkFiltre, ChkRotation, ChkSymetrie})
    C->OnClick = [this] { UpdateEnabled(); };
  SBMotif->OnClick = [this] {
    // The current pattern is passed in as the starting value. An empty result leaves the field
    // alone, so removing a pattern is the job of SBMotif2.
    std::string File = EdiMotif->Text();
    ChoosePatternFile(File);
    if (!File.empty()) EdiMotif->SetText(File);
  };
  // Reuses the handler assigned just above, so this line must stay after that assignment.
  EdiMotif->OnClick = SBMotif->OnClick;
  SBMotif2->OnClick = [this] { EdiMotif->SetText(""); };
  ToolBar->OnChange = [this] { AnchorClick(); };
  for (TTrackBar* Tb : {TrbLuminosite, TrbContraste, TrbSaturation, TrbGamma, TrbOpaciteFiltre})
    Tb->OnChange = [this] { TrackBarLabels(); };
  BtnAction->OnClick = [this] { BtnActionClick(); };
  BtnParams->OnClick = [this] { BtnParamsClick(); };
  BtnFermer->OnClick = [this] { close(); };
  QObject::connect(PageControl, &QTabWidget::currentChanged, this, [this](int Index) { PageChanged(Index); });

  // The two pages are hidden rather than left out, so the indexes of the pages around them still
  // match the pg constants.
  PageControl->setTabVisible(pgTube, false);
  PageControl->setTabVisible(pgCopyright, false);
  PageControl->SetActivePageIndex(pgFichiers);
  // The pixel sizes that UnitChange puts back when the unit returns from percent to pixels.
  RememberedWidth = SELargeurImage->Value();
  RememberedHeight = SEHauteurImage->Value();
  // Fills the filter list with the standard entries. The folder is still empty here, so the file
  // list it refreshes stays empty too.
  SetSourceFilter(false);
  TrackBarLabels();
  FormatExportChange();
  UpdateEnabled();
  // Two values have no control of their own to be stored with: index 0 is the anchor and index 1
  // the custom mask, as GetExtraParam and SetExtraParam number them.
  ExtraParamCount = 2;
  // The resting state of the flags is position only. DoShow and BtnParamsClick change them for the
  // length of one call and then return to this value.
  DialogFlags = dfPosition;
  AutoSaveOnHide = false;
}

TAutoForm::~TAutoForm() = default;

// --- files ---

void TAutoForm::ReadFileList() {
  // Clearing comes first, so a missing folder leaves an empty list instead of the previous
  // folder's files. Any custom selection is lost with the items, whatever caused the refresh.
  FileListBox->clear();
  if (FSourceFolder.empty()) return;
  const int Index = CmbFilter->ItemIndex();
  // Each filter entry carries its mask as item data. With no entry chosen, or one without data,
  // the next line falls back on "*.*".
  const QVariant Mask = Index >= 0 ? CmbFilter->itemData(Index) : QVariant();
  const std::string M = Mask.isValid() ? Mask.toString().toStdString() : "*.*";
  std::vector<std::string> Names;
  std::error_code E;
  // Lists the folder itself without its subfolders. With the error code, a folder that can't be
  // opened yields no entries instead of an exception.
  for (const auto& Entry : std::filesystem::directory_iterator(FSourceFolder, E)) {
    // An entry whose type can't be read answers false and is skipped, like a folder.
    std::error_code F;
    if (!Entry.is_regular_file(F)) continue;
    const std::string Name = Entry.path().filename().string();
    if (MatchesMask(Name, M)) Names.push_back(Name);
  }
  // The order of a directory walk is unspecified. Sorting here fixes the order in which
  // NextBatchFile hands out the names, and so the order of the files in the settings.
  std::sort(Names.begin(), Names.end(), [](const std::string& A, const std::string& B) {
    return CompareText(A, B) < 0;
  });
  for (const std::string& N : Names) FileListBox->addItem(QStr(N));
}

// Uses the same rule as NextBatchFile: the selected items with a custom selection, the whole list
// without one. Change both together, or the count in the summary no longer matches the files of
// the run.
int TAutoForm::CountBatchFiles() const {
  return CBSelPerso->Checked() ? int(FileListBox->selectedItems().size()) : FileListBox->count();
}

// Walks the list through NextIndex, which the caller sets to 0 first; an empty string means the
// end. With three files and only the second selected, the first call skips item 0, returns item 1
// and leaves NextIndex at 2; the next call finds nothing and returns "".
std::string TAutoForm::NextBatchFile() {
  while (NextIndex < FileListBox->count()) {
    QListWidgetItem* Item = FileListBox->item(NextIndex++);
    if (!CBSelPerso->Checked() || Item->isSelected()) return Item->text().toStdString();
  }
  return "";
}

// FSourceFolder is the folder that gets listed and run, the edit field its display, so both are
// set together. Clearing the flag lets PageChangeAllowed warn again if the new folder equals the
// export folder.
void TAutoForm::ChooseSourceFolder(const std::string& Folder) {
  EdiDirSrc->SetText(Folder);
  FSourceFolder = Folder;
  FolderWarningShown = false;
  ReadFileList();
}

void TAutoForm::ChooseExportFolder(const std::string& Folder) {
  EdiDossierExport->SetText(Folder);
  FolderWarningShown = false;
}

void TAutoForm::BrowseSource() {
  const std::string F = BrowseForFolder(LblDirSrc->Caption(), EdiDirSrc->Text());
  // An empty answer means no folder was chosen, so the present folder and its list stay as they
  // are.
  if (!F.empty()) ChooseSourceFolder(F);
}

void TAutoForm::BrowseExport() {
  const std::string F = BrowseForFolder(LblDirExport->Caption(), EdiDossierExport->Text());
  if (!F.empty()) ChooseExportFolder(F);
}

// With Custom set, asks for a mask and makes it the only entry. Without it, or when the answer is
// cancelled or blank, the standard entries come back and the custom mask is forgotten. Either way
// the first entry is selected and the file list is read again.
void TAutoForm::SetSourceFilter(bool Custom) {
  const std::string Title = Tr(UiTextTable.GetTrLblFilter1, "Filtre personnalisé");
  std::string Answer;
  if (Custom) {
    // The prefix test tells whether a custom entry such as "Title (*.jpg)" is showing. If so its
    // mask is offered for editing, otherwise the box opens blank.
    const std::string Def = CmbFilter->Text().rfind(Title, 0) == 0 ? FCustomMask : std::string();
    if (!ShowInputBoxDefault(Title, MenuTextToCaption(Tr(UiTextTable.GetTrLblFilter2, "Entrez un filtre"), 2), Def,
                             Answer))
      Answer.clear();
    Answer = Trim(Answer);
  }
  // Signals are held back while the entries are replaced, so the file list is read once, by the
  // call at the end, and not against a half-filled filter list.
  QSignalBlocker B(CmbFilter);
  CmbFilter->clear();
  if (!Answer.empty()) {
    FCustomMask = Answer;
    CmbFilter->addItem(QStr(Title + " (" + Answer + ")"), QStr(Answer));
  } else {
    FCustomMask.clear();
    // The text is a run of caption and mask pairs separated by "|". The loop takes two pieces at a
    // time, and its bound drops a last piece without a partner: five pieces give two entries.
    const QStringList Parts = QStr(BuildOpenFilter(true, false, true, true)).split('|');
    for (qsizetype K = 0; K + 1 < Parts.size(); K += 2) CmbFilter->addItem(Parts[K], Parts[K + 1]);
  }
  CmbFilter->SetItemIndex(0);
  ReadFileList();
}

// Leaving the custom mode also drops the selection, since the list then stands for all its files.
// AfterShow calls this as well, to bring the list in line with the check box.
void TAutoForm::SelPersoClick() {
  FileListBox->setSelectionMode(CBSelPerso->Checked() ? QAbstractItemView::MultiSelection
                                                      : QAbstractItemView::SingleSelection);
  if (!CBSelPerso->Checked()) {
    QSignalBlocker B(FileListBox);
    FileListBox->clearSelection();
  }
}

// --- export ---

void TAutoForm::FormatExportChange() {
  // JPEG shows the quality slider with its labels, any other format the colour count in the same
  // place. The example name is rebuilt afterwards because it depends on the format.
  const bool Jpeg = CmbFormatExport->ItemIndex() == 0;
  for (QWidget* W : std::initializer_list<QWidget*>{TrbCompress, LblQual1, LblQual2, LblCompress}) W->setVisible(Jpeg);
  CmbNbCouleurs->setVisible(!Jpeg);
  LblNbCouleurs->setVisible(!Jpeg);
  SequenceChange();
}

// Builds a minimal settings record to preview the name of file number 1. Sequence is forced on, so
// the example is up to date even while the option is unticked and its label greyed.
void TAutoForm::SequenceChange() {
  TBatchSettings S;
  S.Sequence = true;
  S.Prefix = EdiSequence->Text();
  S.Format = CmbFormatExport->ItemIndex();
  std::string Example = Tr(UiTextTable.GetTrFmtSequenceExample, "Exemple : %s");
  // The placeholder is replaced by hand, so a translation is not used as a printf format. A text
  // without "%s" is shown as it stands.
  const size_t At = Example.find("%s");
  if (At != std::string::npos) Example.replace(At, 2, BatchOutputName(S, "", 1));
  LblExemple->SetCaption(Example);
}

// --- image page ---

void TAutoForm::UnitChange() {
  // Sets the limit and the number format before the values: up to 500 with two decimals for
  // percent, up to 10000 without decimals for pixels. Since a pixel size makes no sense as a
  // percentage, both fields restart at 100 for percent and at the remembered sizes for pixels.
  const bool Percent = CmbUnite->ItemIndex() == 1;
  for (TFloatSpinEdit* E : {SELargeurImage, SEHauteurImage}) {
    E->SetFormat(Percent ? "0.00" : "0");
    E->MaxValue = Percent ? 500 : 10000;
  }
  SELargeurImage->SetValueQuiet(Percent ? 100 : RememberedWidth);
  SEHauteurImage->SetValueQuiet(Percent ? 100 : RememberedHeight);
}

// Copies one percentage into the other field while proportions are kept: 150 typed as the width
// also becomes the height. In pixels nothing is copied, because the matching side depends on the
// shape of each picture.
void TAutoForm::SizeValueChange(bool WidthChanged) {
  if (CmbUnite->ItemIndex() != 1 || !ChkRedimProportions->Checked()) return;
  TFloatSpinEdit* From = WidthChanged ? SELargeurImage : SEHauteurImage;
  TFloatSpinEdit* To = WidthChanged ? SEHauteurImage : SELargeurImage;
  // A field emptied in the middle of typing has no value to pass on, so the other one keeps its
  // own.
  if (From->IsTextEmpty()) return;
  To->SetValueQuiet(From->Value());
}

void TAutoForm::AnchorClick() { AnchorCode = ToolBar->Anchor(); }

// Works out every enabled state from the check boxes alone, so it can be called at any time and as
// often as needed. It leaves the values untouched: a greyed field keeps its number, and Settings
// still reads it beside the flag that switches it off.
void TAutoForm::UpdateEnabled() {
  EdiSequence->setEnabled(ChkSequence->Checked());
  LblExemple->setEnabled(ChkSequence->Checked());
  const bool Redim = ChkRedim->Checked();
  for (QWidget* W : std::initializer_list<QWidget*>{LblLargeurImage, SELargeurImage, LblHauteurImage, SEHauteurImage,
                                                    CmbUnite, LblUniteImage, ChkRedimProportions, ChkRedimOptimiser})
    W->setEnabled(Redim);
  for (QWidget* W : std::initializer_list<QWidget*>{LblCouleurCadre, ColorEditCadre, LblLargeurCadre, SELargeurCadre,
                                                    ChkExterieur})
    W->setEnabled(ChkCadre->Checked());
  const bool Zone = ChkZoneTravail->Checked();
  for (QWidget* W : std::initializer_list<QWidget*>{LblLargeurZone, SELargeurZone, LblHauteurZone, SEHauteurZone,
                                                    ColorEditFond, LblCouleurFond, LblMotif, EdiMotif, SBMotif,
                                                    SBMotif2, LblPosition, ToolBar, ChkOmbre})
    W->setEnabled(Zone);
  // Needs both ticks: the shadow option may stay ticked while the canvas option that it belongs to
  // is off.
  SELargeurOmbre->setEnabled(Zone && ChkOmbre->Checked());
  SEDpi->setEnabled(ChkDpi->Checked());
  for (QWidget* W : std::initializer_list<QWidget*>{ColorEditFiltre, ChkInverser, TrbOpaciteFiltre, LblOpaciteFiltre})
    W->setEnabled(ChkFiltre->Checked());
  for (QWidget* W : std::initializer_list<QWidget*>{RdbRotation1, RdbRotation2, RdbRotation3})
    W->setEnabled(ChkRotation->Checked());
  for (QWidget* W : std::initializer_list<QWidget*>{RdbSymetrie1, RdbSymetrie2}) W->setEnabled(ChkSymetrie->Checked());
}

// Rewrites all the slider captions at once. They are more than display, because BuildBatchSummary
// copies them into the report and so depends on their being current.
void TAutoForm::TrackBarLabels() {
  LblCompress->SetCaption(std::to_string(TrbCompress->Position()));
  LblLuminosite->SetCaption(Printf("Luminosité : %d%%", TrbLuminosite->Position()));
  LblContraste->SetCaption(Printf("Contraste : %d%%", TrbContraste->Position()));
  LblSaturation->SetCaption(Printf("Saturation : %d%%", TrbSaturation->Position()));
  char Gamma[64];
  // Position 15 gives 1.50; dividing by 10.0 rather than 10 keeps the decimal.
  std::snprintf(Gamma, sizeof Gamma, "Correction gamma : %.2f", TrbGamma->Position() / 10.0);
  LblGamma->SetCaption(Gamma);
  LblOpaciteFiltre->SetCaption(Printf("Opacité : %d%%", TrbOpaciteFiltre->Position()));
}

// --- pages ---

bool TAutoForm::PageChangeAllowed() {
  if (Running) return false;
  NextIndex = 0;
  const bool HasFiles = CountBatchFiles() > 0;
  const bool Allowed = !EdiDossierExport->Text().empty() && HasFiles;
  // A missing file takes precedence: the export folder message appears only when there are files.
  if (!Allowed)
    ShowMessageBox(HasFiles ? UiTextTable.GetTrDlgBatch2 : UiTextTable.GetTrDlgBatch1, mtWarning, mbOK);
  // This warning informs without blocking, as Allowed is already settled. It appears when leaving
  // the first page and not again until a folder is chosen anew or the flag is otherwise cleared.
  // Both paths are made canonical, so "/a/b/" and "/a/c/../b" count as the same folder.
  if (FCurrentPage == pgFichiers && !FolderWarningShown && !FSourceFolder.empty() &&
      CanonicalFolder(FSourceFolder) == CanonicalFolder(EdiDossierExport->Text())) {
    ShowMessageBox(UiTextTable.GetTrDlgBatch4, mtWarning, mbOK);
    FolderWarningShown = true;
  }
  return Allowed;
}

// Returns true when the page asked for is showing at the end, including when it already was. The
// flag marks the tab control's signal as our own, so PageChanged ignores it; PageShown then
// records the new page.
bool TAutoForm::ChangePage(int To) {
  if (To == FCurrentPage) return true;
  if (!PageChangeAllowed()) return false;
  FChangingPage = true;
  PageControl->SetActivePageIndex(To);
  FChangingPage = false;
  PageShown(To);
  return true;
}

// The first test lets through neither a change made by ChangePage nor one that leads to the page
// already recorded.
void TAutoForm::PageChanged(int Index) {
  if (FChangingPage || Index == FCurrentPage) return;
  // A tab click: the change is put back, then asked for as a change.
  {
    // The old tab is restored with signals blocked, so a refusal simply leaves it in place.
    // Clicking tab 7 from tab 0 goes back to 0, then ChangePage(7) either moves there or stops
    // after its message.
    QSignalBlocker B(PageControl);
    PageControl->SetActivePageIndex(FCurrentPage);
  }
  ChangePage(Index);
}

void TAutoForm::PageShown(int Index) {
  FCurrentPage = Index;
  if (Index == pgFichiers) EdiDirSrc->setFocus();
  if (Index == pgActions) {
    // BtnActionClick leaves this button disabled after a run. Coming back to the page enables it
    // again, and at the same moment the report of the last run gives way to a fresh summary.
    BtnAction->setEnabled(true);
    BuildBatchSummary();
  }
}

// --- summary ---

void TAutoForm::BuildBatchSummary() {
  std::vector<std::string> L;
  auto H = [](const std::string& X) { return MenuTextToCaption(X, 2); };
  auto Li = [](const std::string& X) { return MenuTextToCaption(X, 3); };
  auto Hex = [](TColor C) { return ColorToHexText(C, true); };
  // Gives the caption of a button or a label, and an empty text for any other control.
  auto Cap = [](const QWidget* W) {
    if (auto* C = qobject_cast<const QAbstractButton*>(W)) return C->text().toStdString();
    if (auto* La = qobject_cast<const QLabel*>(W)) return La->text().toStdString();
    return std::string();
  };
  const int Count = CountBatchFiles();
  const bool Jpeg = CmbFormatExport->ItemIndex() == 0;
  const std::string Ext = BatchExportExtension(CmbFormatExport->ItemIndex());
  L.push_back(LblDirSrc->Caption() + " " + FSourceFolder);
  L.push_back(Li(std::to_string(Count) + " " + ImageCountWord(Count)));
  L.push_back("");
  L.push_back(LblDirExport->Caption() + " " + EdiDossierExport->Text());
  L.push_back(Li(LblFormatExport->Caption() + " " + CmbFormatExport->Text()));
  L.push_back(Jpeg ? Li(Printf("Compression : %d", TrbCompress->Position())) : Li(CmbNbCouleurs->Text()));
  if (ChkSequence->Checked()) {
    TBatchSettings S;
    S.Sequence = true;
    S.Prefix = EdiSequence->Text();
    S.Format = CmbFormatExport->ItemIndex();
    L.push_back("");
    L.push_back(H(Cap(ChkSequence)));
    // Shows the first and last names of the sequence; with 12 files they carry the numbers 1 and
    // 12.
    L.push_back(Li(BatchOutputName(S, "", 1) + " ==> " + BatchOutputName(S, "", Count)));
  }
  if (ChkRedim->Checked()) {
    L.push_back("");
    L.push_back(H(Cap(ChkRedim)));
    if (CmbUnite->ItemIndex() == 1)
      L.push_back(Li(SELargeurImage->Text() + "% x " + SEHauteurImage->Text() + "%"));
    else
      L.push_back(Li(SELargeurImage->Text() + " x " + SEHauteurImage->Text() + " " + UiTextTable.GetTrLblPixels));
    if (ChkRedimProportions->Checked()) L.push_back(Li(Cap(ChkRedimProportions)));
    if (ChkRedimOptimiser->Checked()) L.push_back(Li(Cap(ChkRedimOptimiser)));
  }
  if (ChkCadre->Checked()) {
    L.push_back("");
    L.push_back(H(Cap(ChkCadre)));
    L.push_back(Li(LblCouleurCadre->Caption() + " " + Hex(ColorEditCadre->Color())));
    const int W = SELargeurCadre->Value();
    L.push_back(Li(LblLargeurCadre->Caption() + " " + std::to_string(W) + " " + PixelCountWord(W)));
    if (ChkExterieur->Checked()) L.push_back(Li(Cap(ChkExterieur)));
  }
  if (ChkZoneTravail->Checked()) {
    L.push_back("");
    L.push_back(H(Cap(ChkZoneTravail)));
    const int W = SELargeurZone->Value();
    L.push_back(Li(std::to_string(W) + " x " + std::to_string(SEHauteurZone->Value()) + " " + PixelCountWord(W)));
    L.push_back(Li(LblCouleurFond->Caption() + " " + Hex(ColorEditFond->Color())));
    if (!EdiMotif->Text().empty()) L.push_back(Li(LblMotif->Caption() + " " + EdiMotif->Text()));
    if (ChkOmbre->Checked())
      L.push_back(Li(H(Cap(ChkOmbre)) + " " + std::to_string(SELargeurOmbre->Value()) + " " +
                     UiTextTable.GetTrLblPixels));
  }
  if (ChkDpi->Checked()) {
    L.push_back("");
    L.push_back(H(Cap(ChkDpi)));
    L.push_back(Li(SEDpi->Text()));
  }
  // Pairs each slider with the position at which it changes nothing: 0 for the first three, 10 for
  // gamma, whose slider counts tenths.
  const struct {
    TTrackBar* Track;
    int Neutral;
    TLabel* Label;
    TComboBox* Channel;
  } Adjust[] = {{TrbLuminosite, 0, LblLuminosite, CmbCoucheLum},
                {TrbContraste, 0, LblContraste, CmbCoucheCtr},
                {TrbSaturation, 0, LblSaturation, CmbCoucheSat},
                {TrbGamma, 10, LblGamma, CmbCoucheGam}};
  // Looks through all the sliders first, so that the heading is written only when a line will
  // follow it.
  bool AnyAdjust = false;
  for (const auto& A : Adjust) AnyAdjust = AnyAdjust || A.Track->Position() != A.Neutral;
  if (AnyAdjust) {
    L.push_back("");
    L.push_back(H(PageControl->tabText(pgReglages).toStdString()));
    for (const auto& A : Adjust) {
      if (A.Track->Position() == A.Neutral) continue;
      std::string T = A.Label->Caption();
      // Index 0 covers all channels and goes unmentioned; any other choice is added in brackets.
      if (A.Channel->ItemIndex() > 0) T += " (" + A.Channel->Text() + ")";
      L.push_back(Li(T));
    }
  }
  // The order of the report lines, which differs from the order of the boxes on the page.
  const TCheckBox* FilterOrder[] = {ChkAdoucir, ChkFlouInt, ChkFlou,    ChkContoursNet, ChkDurcir,  ChkRelief,
                                    ChkNegatif, ChkBruit,   ChkScanlines, ChkAutoLevels, ChkAutoCtr, ChkSepia};
  if (std::any_of(std::begin(FilterOrder), std::end(FilterOrder), [](const TCheckBox* C) { return C->Checked(); })) {
    L.push_back("");
    L.push_back(H(PageControl->tabText(pgFiltres).toStdString()));
    for (const TCheckBox* C : FilterOrder)
      if (C->Checked()) L.push_back(Li(Cap(C)));
  }
  if (ChkFiltre->Checked()) {
    L.push_back("");
    L.push_back(H(Cap(ChkFiltre)));
    // Borrows the caption of the frame's colour label, as the colour filter has no label of its
    // own.
    L.push_back(Li(LblCouleurCadre->Caption() + " " + Hex(ColorEditFiltre->Color())));
    L.push_back(Li(LblOpaciteFiltre->Caption()));
    if (ChkInverser->Checked()) L.push_back(Li(Cap(ChkInverser)));
  }
  if (ChkRotation->Checked() || ChkSymetrie->Checked()) {
    L.push_back("");
    L.push_back(H(PageControl->tabText(pgTransform).toStdString()));
    if (ChkRotation->Checked())
      for (TRadioButton* B : {RdbRotation1, RdbRotation2, RdbRotation3})
        if (B->Checked()) L.push_back(Li(Cap(B)));
    if (ChkSymetrie->Checked())
      for (TRadioButton* B : {RdbSymetrie1, RdbSymetrie2})
        if (B->Checked()) L.push_back(Li(Cap(B)));
  }
  std::string Text;
  // The line break goes before every line but the first, so the text doesn't end with an empty
  // line.
  for (size_t K = 0; K < L.size(); ++K) Text += (K ? "\n" : "") + L[K];
  MemRapport->SetText(Text);
}

// --- the run ---

TBatchSettings TAutoForm::Settings() {
  TBatchSettings S;
  S.SourceFolder = FSourceFolder;
  // The list walk is rewound before and after, so this method neither depends on an earlier walk
  // nor leaves one half done.
  NextIndex = 0;
  for (std::string N = NextBatchFile(); !N.empty(); N = NextBatchFile()) S.Files.push_back(N);
  NextIndex = 0;
  S.ExportFolder = EdiDossierExport->Text();
  S.Format = CmbFormatExport->ItemIndex();
  S.Sequence = ChkSequence->Checked();
  S.Prefix = EdiSequence->Text();
  S.Quality = TrbCompress->Position();
  // A list with nothing selected reports a negative index; here and for the unit and channels
  // below it counts as the first entry.
  S.ColorIndex = std::max(0, CmbNbCouleurs->ItemIndex());
  S.Resize = ChkRedim->Checked();
  S.Width = SELargeurImage->Value();
  S.Height = SEHauteurImage->Value();
  S.Unit = std::max(0, CmbUnite->ItemIndex());
  S.Proportions = ChkRedimProportions->Checked();
  S.Optimise = ChkRedimOptimiser->Checked();
  // The raw slider position, in tenths: 15 stands for a gamma of 1.5.
  S.Gamma = TrbGamma->Position();
  S.Saturation = TrbSaturation->Position();
  S.Brightness = TrbLuminosite->Position();
  S.Contrast = TrbContraste->Position();
  S.GammaChannel = std::max(0, CmbCoucheGam->ItemIndex());
  S.SaturationChannel = std::max(0, CmbCoucheSat->ItemIndex());
  S.BrightnessChannel = std::max(0, CmbCoucheLum->ItemIndex());
  S.ContrastChannel = std::max(0, CmbCoucheCtr->ItemIndex());
  S.ColourFilter = ChkFiltre->Checked();
  S.FilterColour = ColorEditFiltre->Color();
  S.FilterOpacity = TrbOpaciteFiltre->Position();
  S.FilterInvert = ChkInverser->Checked();
  S.Soften = ChkAdoucir->Checked();
  S.Sharpen = ChkDurcir->Checked();
  S.Blur = ChkFlou->Checked();
  S.Relief = ChkRelief->Checked();
  S.Noise = ChkBruit->Checked();
  S.Scanlines = ChkScanlines->Checked();
  S.InnerBlur = ChkFlouInt->Checked();
  S.SharperEdges = ChkContoursNet->Checked();
  S.Negative = ChkNegatif->Checked();
  S.AutoLevels = ChkAutoLevels->Checked();
  S.AutoContrast = ChkAutoCtr->Checked();
  S.Sepia = ChkSepia->Checked();
  S.Frame = ChkCadre->Checked();
  S.FrameColour = ColorEditCadre->Color();
  S.FrameWidth = SELargeurCadre->Value();
  S.FrameOutside = ChkExterieur->Checked();
  S.Canvas = ChkZoneTravail->Checked();
  S.CanvasWidth = SELargeurZone->Value();
  S.CanvasHeight = SEHauteurZone->Value();
  S.Background = ColorEditFond->Color();
  S.Pattern = EdiMotif->Text();
  S.Anchor = AnchorCode;
  S.Shadow = ChkOmbre->Checked();
  S.ShadowWidth = SELargeurOmbre->Value();
  S.Rotation = ChkRotation->Checked();
  // 0 is a quarter turn clockwise, 1 a quarter turn anticlockwise and 2 a half turn.
  S.RotationKind = RdbRotation2->Checked() ? 1 : RdbRotation3->Checked() ? 2 : 0;
  S.Symmetry = ChkSymetrie->Checked();
  // 0 is the vertical symmetry, 1 the horizontal one.
  S.SymmetryKind = RdbSymetrie2->Checked() ? 1 : 0;
  S.ForceDpi = ChkDpi->Checked();
  S.Dpi = SEDpi->Value();
  // Comes last, so the window works on a complete record and what it writes prevails.
  if (Window) Window->ReadSettings(S);
  return S;
}

// Hides the dialog, runs the batch and shows the dialog again with the outcome. Running turns away
// a second start and any page change until the end. The steps after the run undo those before it,
// so a new early exit in between would leave the dialog hidden, the wait cursor on and Running
// set.
void TAutoForm::BtnActionClick() {
  if (Running) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Running = true;
  if (Window) Window->SetBatchRunning(true);
  // Must be set before hide(). Otherwise DoHide would return to the first page, remove the file
  // handler and tell the window that the dialog is gone, just as the run is about to begin.
  SuspendShowHide = true;
  hide();
  BtnAction->setEnabled(false);
  TBatchEvents E;
  E.Report = [this](const std::string& Line) { MemRapport->appendPlainText(QStr(Line)); };
  E.ConfirmStop = [] {
    // The wait cursor is lifted while the question is open and put back afterwards. Override
    // cursors form a stack in Qt, so each restore needs its matching set.
    QApplication::restoreOverrideCursor();
    const bool Yes = ShowMessageBox(UiTextTable.GetTrDlgBatch5, mtConfirmation, mbYes | mbNo) == 6;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return Yes;
  };
  // The window adjusts the events before they are given to the run below.
  if (Window) Window->ConnectRun(E);
  bool Walked = false;
  // One run object per showing: a later run loads into the same window.
  FRun = std::make_unique<TBatchRun>(Settings(), E);
  // The handler needs the quality before the first picture is saved, hence its place ahead of
  // RunBatch.
  FHook.Quality = TrbCompress->Position();
  // An exception leaves Walked false and is reported as an interrupted batch. Swallowing it here
  // lets the steps that restore the dialog and the cursor run.
  try {
    Walked = FRun->RunBatch();
  } catch (...) {
  }
  // A walk with failed files is no success.
  const char* Closing = !Walked ? nullptr : FRun->ErrorList().empty() ? "ok" : "errors";
  MemRapport->appendPlainText("");
  if (!Closing)
    MemRapport->appendPlainText(QStr(UiTextTable.GetTrLblBatchInterrupted));
  else if (std::string(Closing) == "ok")
    MemRapport->appendPlainText(QStr(UiTextTable.GetTrLblbatchSuccess));
  else
    MemRapport->appendPlainText("Traitement terminé avec des erreurs !");
  // The dialog reappears while SuspendShowHide is still set, so DoShow returns at once; otherwise
  // it would drop the finished run and load the stored values over the current ones.
  show();
  SuspendShowHide = false;
  Running = false;
  if (Window) Window->SetBatchRunning(false);
  QApplication::restoreOverrideCursor();
}

// The one place that stores the option values, and only after a yes, which is answer 6. The flags
// are switched for this save and set back, so that hiding the dialog goes on writing the position
// alone.
void TAutoForm::BtnParamsClick() {
  if (ShowMessageBox(UiTextTable.GetTrDlgBatch6, mtConfirmation, mbYes | mbNo) != 6) return;
  DialogFlags = dfValues;
  SaveDialogParams();
  DialogFlags = dfPosition;
}

// --- show, hide and memory ---

void TAutoForm::DoShow() {
  // During a run the dialog is hidden and shown again without counting as closed and reopened.
  if (SuspendShowHide) return;
  // The previous run object is kept until here or until the dialog is really hidden; a new showing
  // starts without one.
  FRun.reset();
  if (Window) {
    // The window forgets what an earlier showing left in it before it learns of this dialog.
    Window->ForgetBatchWindow();
    Window->BatchDialogShown(this);
  }
  // Every open and save while the dialog shows goes through the batch's handler.
  FHookInstalled.emplace(&FHook);
  // Values are asked for just during the inherited call; the flags fall back to position only
  // right after it.
  DialogFlags = dfPosition | dfValues | dfQuiet | dfQuietTrackBars;
  TMainDialogForm::DoShow();
  DialogFlags = dfPosition;
  EdiDirSrc->setFocus();
}

// Brings everything that depends on the stored values back in line with them: the file list, the
// visible export controls, the selection mode, the limits, the enabled states and the captions.
void TAutoForm::AfterShow() {
  // An empty field leaves the folder as it was, so a folder chosen earlier is not lost.
  if (!EdiDirSrc->Text().empty()) FSourceFolder = EdiDirSrc->Text();
  ReadFileList();
  FormatExportChange();
  SequenceChange();
  SelPersoClick();
  const bool Percent = CmbUnite->ItemIndex() == 1;
  // The format and limits are set directly instead of through UnitChange, which would overwrite
  // the restored sizes with 100 % or the remembered pixel sizes.
  SELargeurImage->SetFormat(Percent ? "0.00" : "0");
  SEHauteurImage->SetFormat(Percent ? "0.00" : "0");
  SELargeurImage->MaxValue = SEHauteurImage->MaxValue = Percent ? 500 : 10000;
  UpdateEnabled();
  TrackBarLabels();
}

void TAutoForm::DoHide() {
  if (SuspendShowHide) return;
  {
    // The return to the first page bypasses PageChanged, whose check could refuse it or open a
    // message while the dialog is closing. FCurrentPage therefore has to be set by hand.
    QSignalBlocker B(PageControl);
    PageControl->SetActivePageIndex(pgFichiers);
    FCurrentPage = pgFichiers;
  }
  if (Window) Window->BatchDialogHidden();
  // Ends the redirection of opens and saves that DoShow began, so that other file operations no
  // longer go through the batch's handler.
  FHookInstalled.reset();
  // Only the position is written at each hide.
  DialogFlags = dfPosition;
  // Asks the inherited method to save this time, since the constructor turned the automatic save
  // off.
  SaveOnHide = true;
  TMainDialogForm::DoHide();
  FRun.reset();
}

// Adjusts which controls are stored: the filter list is, while the file list and the report are
// left out because they are rebuilt from other values. For any other control the proposed answer
// stands.
void TAutoForm::IncludeControl(QWidget* Control, bool& Include) {
  if (Control == CmbFilter) Include = true;
  if (Control == FileListBox || Control == MemRapport) Include = false;
}

// The counterpart of SetExtraParam; the indexes must agree there and stay below ExtraParamCount.
void TAutoForm::GetExtraParam(int Index, std::string& Value) {
  Value = Index == 0 ? std::to_string(AnchorCode) : Index == 1 ? FCustomMask : std::string();
}

void TAutoForm::SetExtraParam(int Index, const std::string& Value) {
  if (Index == 0) {
    // The anchor codes run from 0 to 8. A text that is no number, or a code such as 9, becomes 4.
    int Code = StrToIntDef(Trim(Value), 4);
    if (Code < 0 || Code > 8) Code = 4;
    // The bar and AnchorCode are both set here, so they agree without waiting for the bar's change
    // handler.
    ToolBar->SetAnchor(Code);
    AnchorCode = Code;
  } else if (Index == 1 && !Value.empty()) {
    // Rebuilds the single custom entry as SetSourceFilter does, but without asking and without
    // reading the folder, which AfterShow does later. An empty stored mask leaves the standard
    // entries in place.
    FCustomMask = Value;
    const std::string Title = Tr(UiTextTable.GetTrLblFilter1, "Filtre personnalisé");
    QSignalBlocker B(CmbFilter);
    CmbFilter->clear();
    CmbFilter->addItem(QStr(Title + " (" + Value + ")"), QStr(Value));
    CmbFilter->SetItemIndex(0);
  }
}

// Returns the shared dialog, creating it when there is none. The local pointer is there because
// the creation helper fills in a plain pointer variable; the result is then stored back in Kept.
TAutoForm* BatchDialog() {
  TAutoForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  return Dialog;
}

// Doesn't create anything, so the result is null before the first use and after the dialog has
// been deleted.
TAutoForm* ExistingBatchDialog() { return Kept.data(); }

void ShowBatchDialog(TBatchWindow* Window) {
  TAutoForm* Dialog = BatchDialog();
  // Must be set before show(), because DoShow presents the dialog to this window. A null Window is
  // accepted: each use of it in the dialog is tested first.
  Dialog->Window = Window;
  Dialog->show();
  Dialog->raise();
}
