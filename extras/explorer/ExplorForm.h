#pragma once
// The image explorer: a strip docked at the bottom of the main window's client
// area that shows the pictures of one folder as 64 x 64 thumbnails with
// badges for EXIF, IPTC and comment data, and acts on them (open, open as a
// layer, selection shape, mask, pattern, texture, properties, file
// operations), also by dragging an item onto the image area. The walk runs
// on the interface thread and lets events through every 7 thumbnails; JPEG
// files are decoded a few files ahead by worker threads.
#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "shell/ExplorerLink.h"

class QFrame;
class QGridLayout;
class QMenu;
class QAction;
class TMainForm;
class TPropForm;
class TThumbnailPrefetch;

// The data of one list item, owned by the item.
struct TImageData {
  std::string FileName;
  int32_t Width = 0, Height = 0;  // in the file
  int32_t Index = 0;
  int64_t FileDate = -1;  // seconds since the epoch
  bool HasMetadata = false;
  bool HasComment = false;
};

// The caption of a file's item: the name without folder; longer than 11
// characters, without extension; still longer, its first 10 characters and "...".
std::string ShortName(const std::string& FileName);

// Badge glyphs: 9 x 11.
constexpr int BadgeWidth = 9;
constexpr int BadgeHeight = 11;
// Draws the present badges at y = 1 from x = 3, each BadgeWidth + 1 further right.
void DrawBadges(TBitmap& Thumbnail, bool Exif, bool Iptc, bool Comment);

class TExplorItem : public QListWidgetItem {
 public:
  using QListWidgetItem::QListWidgetItem;
  TImageData Data;
};

class TExplorForm : public QWidget, public TExplorerLink {
  Q_OBJECT
 public:
  explicit TExplorForm(TMainForm& Main);
  ~TExplorForm() override;

  // --- the main window's side ---
  bool IsExplorerVisible() override { return isVisible(); }
  bool IsExplorerScanning() override { return FScanning; }
  void StopScan() override;
  void RescanFolder() override;
  void RemoveFileItem(const std::string& FileName) override;
  void RenameFileItem(const std::string& OldName, const std::string& NewName) override;
  void UpdateFolderButtons(bool All) override;
  bool ListHasFocus() override;
  void ApplySkinColours(TColor Color3, TColor Dark) override;

  // --- state ---
  std::string Folder;  // with a trailing separator
  std::string Filter;
  int ItemLimit = 1000;
  int FolderFlags = 0;  // bit 0 open, 1 save, 2 selections, 3 masks, 4 patterns, 5 textures
  bool Explored = false;
  QFrame* BvlExplore;
  QWidget* PnlBtn;
  QListWidget* ListView;
  // The pop-up menu, its items and the toolbar's actions by component name.
  QMenu* PopLst() const { return FPopLst.get(); }
  QAction* Action(const char* Name) const;
  TExplorItem* Item(int Row) const;
  TExplorItem* SelectedItem() const;
  int ThumbnailCount() const { return FThumbnailCount; }

  // --- operations ---
  // Without Folder the user chooses one; a call during a scan only stops it.
  void ScanFolder(const std::string& Folder, const std::string& InitialFolder);
  bool ChooseFolder(const std::string& InitialFolder);
  void SetCustomFilter(bool Ask);
  // False stops the walk. During a scan an empty name takes the walk's next
  // file, decoded ahead when it is a JPEG file.
  bool AddFileThumbnail(const std::string& FileName);
  void ClearList();
  void ShowItemProperties();
  // True when no image window shows the file; else warns.
  bool CheckNotOpen(const std::string& FileName);
  void UseAsPattern(bool Confirm);
  // 2 over the active image window's frame, 1 elsewhere in the image area, 0 outside.
  int DropTargetAt(QPoint Global);
  void DropAction(int Target);
  // Dropped: the drop on the active image window (open as layer before open as new image).
  void DefaultAction(bool Dropped);
  // The action submenu's visibility, computed before every default action.
  void MenuActionClick();
  void ApplyLayout();
  // Stops a scan, hides and writes the settings.
  void HideExplorer();
  void ReadSettings();
  void WriteSettings();
  // The explorer's height for the layout (design pixels, scaled).
  int StripHeight() const;
  // The dialog ShowItemProperties last filled.
  TPropForm* PropertiesDialog() const;
  int DragState() const { return FDragState; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildMenu();
  void BuildToolbar();
  void ComputeFolderFlags();
  void ExploreFolderCommand(int Bit, const std::string& Folder, bool CtrlChooses);
  void FileOperation(int Operation, const char* ItemName);
  bool InsideDataFolder(int Bit, const std::string& DataFolder) const;
  std::string SelectedFile() const;
  TExplorItem* FindItem(const std::string& FileName) const;
  void AddThumbnailItem(const std::string& FileName, TBitmap& Thumbnail, int32_t Width, int32_t Height);
  void PopupMenuOpening();
  void ExplorerSubmenuOpening();

  TMainForm& FMain;
  std::unique_ptr<QMenu> FPopLst;
  QGridLayout* FButtons = nullptr;
  bool FScanning = false;
  bool FStopRequested = false;
  int FThumbnailCount = 0;
  int FDragState = 0;
  QPoint FDragStart;
  TColor FListColor = clWindow;
  TThumbnailPrefetch* FPrefetch = nullptr;
};

// The explorer of the main window, made on first use; null before.
TExplorForm* CurrentExplorer();
TExplorForm* CreateExplorer(TMainForm& Main);
