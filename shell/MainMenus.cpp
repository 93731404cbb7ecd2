// The main menu's trees: every item with its component name, caption,
// shortcut and tag. Items whose command is not built yet stay disabled;
// SetCommand gives an item its command.
#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "platform/Numerics.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "widgets/FoncUtils.h"

namespace {

struct TItem {
  const char* Name;
  const char* Caption;  // "-" a separator
  const char* Shortcut;
  int Tag;
  bool Checkable;
};

void SetTagOf(QAction* a, int tag) { SetTag(a, tag); }

}  // namespace

void TMainForm::BuildMenus() {
  FMdiArea = new QMdiArea(this);
  FMdiArea->setObjectName("ClientArea");
  FMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(FMdiArea);

  QMenuBar* bar = menuBar();
  auto addMenu = [&](QWidget* parentMenu, const char* name, const char* caption) {
    QMenu* m = parentMenu ? static_cast<QMenu*>(parentMenu)->addMenu(QStr(caption)) : bar->addMenu(QStr(caption));
    m->setObjectName(QString(name) + "Menu");
    m->menuAction()->setObjectName(name);
    return m;
  };
  auto addItems = [&](QMenu* m, std::initializer_list<TItem> items) {
    for (const TItem& i : items) {
      QAction* a = std::string(i.Caption) == "-" ? m->addSeparator() : m->addAction(QStr(i.Caption));
      a->setObjectName(i.Name);
      if (i.Shortcut[0]) a->setShortcut(QKeySequence(QString::fromLatin1(i.Shortcut)));
      SetTagOf(a, i.Tag);
      a->setCheckable(i.Checkable);
      // Commands of later work exist, disabled, until they are built.
      if (std::string(i.Caption) != "-") a->setEnabled(false);
    }
  };

  QMenu* file = addMenu(nullptr, "MenuFichier", "&Fichier");
  addItems(file, {{"MenuFichierNouveau", "Nouveau...", "Ctrl+N", 0, false},
                  {"MenuFichierOuvrir", "Ouvrir...", "Ctrl+O", 0, false},
                  {"MenuFichierRetablir", "Rétablir", "Ctrl+R", 0, false}});
  QMenu* recent = addMenu(file, "MenuFichierRecents", "Fichiers récents");
  for (int i = 1; i <= MaxRecentFiles; ++i) {
    QAction* a = recent->addAction(QStr("Fichier " + IntToStr(i)));
    a->setObjectName(QStr("MenuFichierRecent" + IntToStr(i)));
    SetTagOf(a, i - 1);
    connect(a, &QAction::triggered, this, [this, i] {
      if (size_t(i - 1) < FSettings.RecentFiles.size()) OpenImage(FSettings.RecentFiles[size_t(i - 1)], true, true);
    });
  }
  connect(recent, &QMenu::aboutToShow, this, [this, recent] {
    const auto items = recent->actions();
    for (int i = 0; i < items.size(); ++i) {
      const bool used = size_t(i) < FSettings.RecentFiles.size();
      items[i]->setVisible(used);
      if (used) items[i]->setText(QStr(EscapeAmpersands(FSettings.RecentFiles[size_t(i)])));
    }
  });
  addItems(file, {{"MenuFichierEnregistrer", "Enregistrer", "Ctrl+S", 0, false},
                  {"MenuFichierEnregistrerSous", "Enregistrer sous...", "Ctrl+Shift+S", 0, false}});
  QMenu* saveIn = addMenu(file, "MenuFichierEnregistrerDans", "Enregistrer dans");
  addItems(saveIn, {{"MenuEnregistrerDansImage", "Le dossier de l'image en cours...", "", 0, false},
                    {"MenuEnregistrerDansMasques", "Le dossier des masques...", "", 1, false},
                    {"MenuEnregistrerDansMotifs", "Le dossier des motifs...", "", 2, false},
                    {"MenuEnregistrerDansTextures", "Le dossier des textures...", "", 3, false},
                    {"MenuEnregistrerDansPNG", "Le dossier data des PNG...", "", 4, false}});
  addItems(file, {{"MenuFichierSep1", "-", "", 0, false},
                  {"MenuFichierFermer", "Fermer", "Ctrl+W", 0, false},
                  {"MenuFichierFermerTout", "Fermer tout", "", 0, false},
                  {"MenuFichierSep2", "-", "", 0, false},
                  {"MenuFichierImprimer", "Imprimer...", "Ctrl+P", 0, false},
                  {"MenuFichierInfos", "Propriétés de l'image", "Ctrl+J", 0, false},
                  {"MenuFichierSep3", "-", "", 0, false},
                  {"MenuFichierQuiter", "Quitter", "Ctrl+Q", 0, false}});

  QMenu* view = addMenu(nullptr, "MenuAffichage", "&Affichage");
  addItems(view, {{"MenuAffichageBarreFiltres", "Barre des filtres", "", 0, true},
                  {"MenuAffichageBarrePlugins", "Barre des modules", "", 0, true},
                  {"MenuAffichageOutils", "Palette d'outils", "Ctrl+L", 0, true},
                  {"MenuAffichageSep1", "-", "", 0, false},
                  {"MenuAffichageMaximiser", "Maximiser les images à l'ouverture", "", 0, true},
                  {"MenuCadreOmbre", "Limites et ombrage des images", "", 0, true},
                  {"MenuAfficherGrille", "Grille de repérage", "", 0, true},
                  {"MenuAfficherMagnGrille", "Magnétisme de la grille", "", 0, true},
                  {"MenuAffichageSep2", "-", "", 0, false},
                  {"MenuZoomAvant", "Zoom avant", "", 0, false},
                  {"MenuZoomArriere", "Zoom arrière", "", 0, false},
                  {"MenuZoom100", "Taille réelle", "", 0, false},
                  {"MenuZoomAuto", "Zoom automatique", "", 0, false},
                  {"MenuZoomPe", "Plein écran / Diaporama", "Ctrl+F", 0, false},
                  {"MenuAffichageSep3", "-", "", 0, false},
                  {"MenuAfficherLisser", "Lisser", "", 0, true}});
  QMenu* thumbs = addMenu(view, "MenuAffichageMiniature", "Miniature des calques");
  addItems(thumbs, {{"MenuAffichageMiniature1", "Masquer", "", 0, true},
                    {"MenuAffichageMiniature2", "Taille standard", "", 80, true},
                    {"MenuAffichageMiniature3", "Taille large", "", 120, true},
                    {"MenuAffichageMiniature4", "Texte", "", -1, true}});
  auto* thumbGroup = new QActionGroup(thumbs);
  for (QAction* a : thumbs->actions()) thumbGroup->addAction(a);

  QMenu* tools = addMenu(nullptr, "MenuOutils", "&Outils");
  addItems(tools, {{"MenuParams", "Préférences...", "", 0, false},
                   {"MenuExtensionShellSep", "-", "", 0, false},
                   {"MenuExtensionShell", "Extension shell", "", 0, true}});

  QMenu* window = addMenu(nullptr, "MenuFenetre", "F&enêtre");
  addItems(window, {{"MenuFenetreCascade", "Réorganiser tout", "", 0, false},
                    {"MenuFenetreMosaiqueH", "Mosaïque horizontale", "", 0, false},
                    {"MenuFenetreMosaiqueV", "Mosaïque verticale", "", 0, false},
                    {"MenuFenetreReduire", "Réduire tout", "", 0, false},
                    {"MenuFenetreRestaure", "Restaurer tout", "", 0, false},
                    {"ImgSep", "-", "", 0, false}});
  QMenu* help = addMenu(nullptr, "MenuAide", "&Aide");
  addItems(help, {{"MenuAideInfos", "Informations", "F1", 0, false},
                  {"MenuAideWeb", "Site web officiel", "", 0, false},
                  {"MenuAideForum", "Forum", "", 0, false},
                  {"MenuAideSep1", "-", "", 0, false},
                  {"MenuAproposQuadrivelle", "A propos de Quadrivelle Kavren", "", 0, false}});

  // The commands that exist so far.
  SetCommand("MenuFichierOuvrir", [this] { OpenImage("", true, true); });
  SetCommand("MenuFichierQuiter", [this] { close(); });
  SetCommand("MenuFichierFermer", [this] { FMdiArea->closeActiveSubWindow(); });
  for (const char* name : {"MenuAffichageMaximiser", "MenuCadreOmbre", "MenuAfficherLisser",
                           "MenuAffichageBarreFiltres", "MenuAffichageOutils", "MenuAffichageMiniature1",
                           "MenuAffichageMiniature2", "MenuAffichageMiniature3", "MenuAffichageMiniature4"})
    MenuItem(name)->setEnabled(true);
  connect(MenuItem("MenuAffichageMaximiser"), &QAction::toggled, this,
          [this](bool on) { FSettings.MaximizeImgWin = on; });
  connect(MenuItem("MenuCadreOmbre"), &QAction::toggled, this, [this](bool on) { FSettings.BorderShadow = on; });
  connect(MenuItem("MenuAfficherLisser"), &QAction::toggled, this, [this](bool on) { FSettings.Antialias = on; });
  connect(MenuItem("MenuAffichageBarreFiltres"), &QAction::toggled, this,
          [this](bool on) { FSettings.FilterBar = on; });
  connect(MenuItem("MenuAffichageOutils"), &QAction::toggled, this,
          [this](bool on) { FSettings.ToolsPalette = on; });
  for (int i = 0; i < 4; ++i)
    connect(MenuItem("MenuAffichageMiniature" + IntToStr(i + 1)), &QAction::toggled, this, [this, i](bool on) {
      if (on) FSettings.ThumbSize = i;
    });
  connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this] { RefreshCommandStates(); });
}

