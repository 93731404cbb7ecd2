#pragma once
// The animated GIF builder: the layers above the background become the
// frames of an animated GIF, each with its own display time, over the
// background or alone, full-size or cropped, in the web palette or an
// optimised one. The document is not changed: the work is done on a copy.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "widgets/DlgMain.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEditContext;
class TGIFImage;
class TLabel;
class TMyImageLayered;
class TRadioButton;
class TSpinEdit2;

constexpr const char* AnimationComment = "Animation Quadrivelle Kavren";
constexpr const char* PreviewGifName = "GIFTest-Quadrivelle.gif";
constexpr const char* PreviewBrushName = "BrushTest-Quadrivelle.gif";
constexpr const char* PreviewPageName = "HtmlTest-Quadrivelle.htm";

struct TGifAnimOptions {
  bool Loop = true;
  bool Transparent = false;
  bool RestoreBackground = false;
  bool CropFrames = false;
  bool WebPalette = true;
  bool Diffuse = true;
};

// Builds the animation of a document; Delays holds one display time per
// layer index (index 0, the background, is not a frame; 0: no frame).
class TAnimationBuilder {
 public:
  TAnimationBuilder(const TGifAnimOptions& Options, std::vector<int> Delays);
  ~TAnimationBuilder();
  // Writes the animation of a copy of Source into FileName (through a
  // temporary file). Raises on failure.
  void BuildAnimation(const TMyImageLayered& Source, const std::string& FileName);
  bool FirstFrameTransparent() const { return FFirstFrameTransparent; }

  // Composite null: a frame of Picture alone. Top and Left: Picture's
  // place on the canvas.
  void AddFrame(const TBitmap& Picture, const TBitmap* Mask, int Index, int Top, int Left, const TBitmap* Composite);
  // F on a key-coloured picture of the composite's size, at (Left, Top).
  static void PadToFullFrame(TBitmap& F, const TBitmap& Composite, int& Top, int& Left);
  // F cut to the composite's rectangle.
  static void ClipToCanvas(TBitmap& F, const TBitmap& Composite, int& Top, int& Left);

 private:
  TGifAnimOptions FOptions;
  std::vector<int> FDelays;
  std::unique_ptr<TGIFImage> FGif;
  bool FFirstFrameTransparent = false;
};

// The preview page's text, line by line as written.
std::string AnimationPreviewPage(const std::string& Caption, bool FirstFrameTransparent, int Width, int Height,
                                 const std::string& OptionsLine);

class TGifAnimForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TGifAnimForm(QWidget* Parent = nullptr);

  TLabel* Label1;
  TSpinEdit2* SEDelai;
  TComboBox* CmbImages;
  TLabel* LblDelai;
  TCheckBox* CBLoop;
  TCheckBox* CBTransp;
  TCheckBox* CBrestoreBkg;
  TCheckBox* CBOptimiser;
  TRadioButton* RBNetscape;
  TRadioButton* RBOptimiser;
  TCheckBox* CBDiffuse;
  TButton* BApercu;
  TButton* BOk;
  TButton* BAnnuler;

  // Set by the command before each showing.
  TEditContext* Ctx = nullptr;
  std::string FileName;
  std::string SaveFolder;
  std::function<void(const std::string&)> BeginBusy;
  std::function<void()> EndBusy;
  // Opens the page with the desktop's browser.
  std::function<bool(const std::string&)> OpenPage;
  // The busy state's text while the animation is written.
  std::string ExportStatus = "Exportation";

  // The display times by entry of CmbImages, kept from one showing to the next.
  std::vector<int> RememberedDelays;
  std::vector<int> Delays;  // the entries' display times now

  void FillLayerList();
  void EnsureSomeFrame();
  TGifAnimOptions Options() const;
  // Builds into FileName; answers whether the first frame is transparent.
  bool BuildAnimation(const std::string& FileName);
  void ShowAnimationPreview();
  void BApercuClick();
  void BOkClick();
  // The preview's files, in the private temporary folder.
  static std::string PreviewPath(const char* Name);

 protected:
  void DoShow() override;
  void DoHide() override;
  void AfterShow() override;

 private:
  void SEDelaiChanged();
  void CmbImagesChange();
  std::string OptionsLine() const;
};

TGifAnimForm& GifAnimForm();
