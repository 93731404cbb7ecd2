/*
 * Cuts pictures into brush tips and finds the files they come from. LoadBrushFile opens a picture
 * and hands it to LoadBrushStrip, which passes each square to AddBrushTip, where it is cleaned,
 * trimmed and stored with its preview. Unsuitable pictures are reported through a zero count or
 * false, and every loader stops at a full list. The two folder functions work apart from the list.
 */
#include "tools/stroke/BrushList.h"

#include <algorithm>
#include <cmath>

#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/resample/Resize24.h"

namespace {

constexpr int MaxTipSide = 400;
constexpr int MaxStripWidth = 2400;
constexpr int NearWhite = 7;

// Makes pixels with all three channels at 248 or more pure white, so that a border of almost white
// pixels can be trimmed. It steps three bytes per pixel and needs a 24-bit bitmap.
void WhitenNearWhite(TBitmap& B) {
  for (int Y = 0; Y < B.Height(); ++Y) {
    uint8_t* P = B.ScanLine(Y);
    for (int X = 0; X < B.Width(); ++X, P += 3)
      if (P[0] >= 255 - NearWhite && P[1] >= 255 - NearWhite && P[2] >= 255 - NearWhite) P[0] = P[1] = P[2] = 255;
  }
}

}  // namespace

void BrushPreviewSize(int W, int H, int ItemHeight, int& PW, int& PH) {
  const int Box = std::max(ItemHeight - 4, 1);
  // Capped at 1 so that small tips are not enlarged. With an item height of 31 the box is 27, and
  // a 100 x 40 tip becomes 27 x 11.
  const double Scale = std::min(1.0, double(Box) / std::max(W, H));
  PW = std::min(W, std::max(2, int(std::lround(W * Scale))));
  PH = std::min(H, std::max(2, int(std::lround(H * Scale))));
}

bool AddBrushTip(TBrushList& List, const TBitmap& Picture) {
  if (List.Full() || Picture.Empty()) return false;
  const int W = Picture.Width(), H = Picture.Height();
  if (std::min(W, H) <= 2 || std::max(W, H) > MaxTipSide) return false;
  TBitmap Tip;
  CopyBitmap24(Picture, Tip);
  WhitenNearWhite(Tip);
  TRect R;
  FindTrimRect(Tip, 0, clWhite, R);
  // Nothing but white leaves no rectangle to keep, so no tip is added.
  if (R.Right <= R.Left || R.Bottom <= R.Top) return false;
  if (R.Width() < W || R.Height() < H) {
    TBitmap Cropped(R.Width(), R.Height(), pf24bit);
    PasteBitmap24(Tip, Cropped, -R.Left, -R.Top);
    Tip = std::move(Cropped);
  }
  auto Item = std::make_unique<TBmpListItem>();
  // Stored before the resize below, which shrinks this same bitmap into the preview.
  Item->Tip.StoreAll(&Tip);
  int PW, PH;
  BrushPreviewSize(Tip.Width(), Tip.Height(), List.ItemHeight, PW, PH);
  // A tip one pixel across keeps its own width, so the height decides too.
  if (PW != Tip.Width() || PH != Tip.Height()) ResizeBitmap(PW, PH, 1, Tip);
  Item->Preview.StoreAll(&Tip);
  // Taken from R because Tip may already have preview size. AdvancedBrushOutline reads this text
  // back as a number.
  Item->Text = std::to_string(std::max(R.Width(), R.Height()));
  List.Items.push_back(std::move(Item));
  return true;
}

int LoadBrushStrip(TBrushList& List, const TBitmap& Picture) {
  const int W = Picture.Width(), H = Picture.Height();
  // The width must be a whole multiple of the height: 240 x 48 gives five squares, 250 x 48 is
  // refused.
  if (List.Full() || H <= 2 || H > MaxTipSide || W > MaxStripWidth || W < H || W % H != 0) return 0;
  if (W == H) return AddBrushTip(List, Picture) ? 1 : 0;
  TBitmap Source;
  CopyBitmap24(Picture, Source);
  TBitmap Square(H, H, pf24bit);
  int Added = 0;
  for (int I = 0; I < W / H && !List.Full(); ++I) {
    PasteBitmap24(Source, Square, -I * H, 0);
    // Blank squares are skipped, so the count may be lower than W / H.
    if (AddBrushTip(List, Square)) ++Added;
  }
  return Added;
}

int LoadBrushFile(TBrushList& List, const std::string& FileName) {
  if (List.Full()) return 0;
  TBitmap Picture;
  std::string Name = FileName;
  try {
    if (OpenImageFileQuiet(Name, Picture) <= 0 || Picture.Empty()) return 0;
  } catch (const std::exception&) {
    // A file that fails to open counts as no tips, and the exception stops here.
    return 0;
  }
  TBitmap Picture24;
  CopyBitmap24(Picture, Picture24);
  return LoadBrushStrip(List, Picture24);
}

std::vector<std::string> ListBrushSets(const std::string& Folder) {
  std::vector<std::string> Names;
  if (Folder.empty()) return Names;
  for (const TFileEntry& E : ListFolder(Folder, "*.png", lfFiles))
    Names.push_back(ChangeFileExt(E.Name, ""));
  std::sort(Names.begin(), Names.end());
  // unique removes neighbouring duplicates only, hence the sort before it.
  Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
  return Names;
}

std::string FindBrushSetFile(const std::string& Folder, const std::string& Name) {
  if (Folder.empty() || Name.empty()) return {};
  const std::string Exact = Folder + "/" + Name + ".png";
  if (FileExists(Exact)) return Exact;
  // Reached when the exact spelling is absent; the path returned then uses the name as the folder
  // lists it.
  const std::string Wanted = AnsiLowerCase(Name + ".png");
  for (const TFileEntry& E : ListFolder(Folder, "*.png", lfFiles))
    if (AnsiLowerCase(E.Name) == Wanted) return Folder + "/" + E.Name;
  return {};
}
