/*
 * Plays a Windows metafile through libwmf's gd device into a truecolour image, keeps it as a
 * 32-bit picture with alpha, and flattens that over the neutral key colour on request. Loading
 * checks size, signature and record count on the raw bytes before the player sees them, then scans
 * for the bounds, fixes the canvas size and plays. During the play TPlayBudget stands in for the
 * device's drawing functions, which find it through the player's user_data. The budget has to be
 * destroyed before the player, which the order of the locals ensures.
 */
#include "formats/hub/MetafileGraphic.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

#include <libwmf/ipa.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "raster/pixels/BitmapUtils.h"

// Limits: the metafile is played at 96 dots per inch within the budget below.

// 8192 x 8192: an A0 poster at 96 dots per inch is a fifth of it.
int64_t MetafileMaxCanvasPixels = int64_t(1) << 26;
// 2,097,152 records; at the smallest record size of 6 bytes it takes a file of about 12.6 MB to
// get there.
int64_t MetafileMaxRecords = int64_t(1) << 21;
// A thousand fills of a full A4 page.
int64_t MetafileMaxDrawnPixels = int64_t(1) << 30;

namespace {

[[noreturn]] void Bad(const char* what) { throw EInvalidGraphic(std::string("Invalid metafile: ") + what); }

// The player, destroyed on every path.
class TWmfPlayer {
 public:
  TWmfPlayer() {
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG | WMF_OPT_FUNCTION;
    if (wmf_api_create(&FApi, flags, &options) != wmf_E_None) {
      // A constructor that throws gets no destructor call, so a partly made player is destroyed
      // here.
      if (FApi) wmf_api_destroy(FApi);
      FApi = nullptr;
      Bad("no player");
    }
  }
  ~TWmfPlayer() {
    if (FApi) wmf_api_destroy(FApi);
  }
  TWmfPlayer(const TWmfPlayer&) = delete;
  TWmfPlayer& operator=(const TWmfPlayer&) = delete;
  wmfAPI* Api() const { return FApi; }

 private:
  wmfAPI* FApi = nullptr;
};

// The player leaves its truecolour picture to the caller and does not export
// the routine that frees it: its blocks come from malloc.
struct TGdImageFree {
  void operator()(gdImage* im) const {
    if (!im) return;
    if (im->pixels) {
      for (int y = 0; y < im->sy; ++y) std::free(im->pixels[y]);
      std::free(im->pixels);
    }
    // With _tpixels the rows lie in one block and tpixels only points into it; otherwise the rows
    // are separate blocks. The row table itself is freed after either case.
    if (im->_tpixels) {
      std::free(im->_tpixels);
    } else if (im->tpixels) {
      for (int y = 0; y < im->sy; ++y) std::free(im->tpixels[y]);
    }
    std::free(im->tpixels);
    std::free(im->polyInts);
    std::free(im->style);
    std::free(im);
  }
};

bool IsEnhancedMetafile(const std::vector<uint8_t>& b) {
  return b.size() >= 44 && GetU32LE(b.data()) == 1 && std::memcmp(b.data() + 40, " EMF", 4) == 0;
}

bool IsWindowsMetafile(const std::vector<uint8_t>& b) {
  // A placeable header takes 22 bytes. Without one, the plain header must state type 1 or 2 and
  // its own size of 9 words.
  if (b.size() >= 22 && GetU32LE(b.data()) == 0x9AC6CDD7u) return true;
  return b.size() >= 18 && (GetU16LE(b.data()) == 1 || GetU16LE(b.data()) == 2) && GetU16LE(b.data() + 2) == 9;
}

// Where the header after the placeable one starts.
size_t MetaHeaderAt(const std::vector<uint8_t>& b) { return GetU32LE(b.data()) == 0x9AC6CDD7u ? 22 : 0; }

// The player takes a buffer of the largest record the header states before
// reading any: no record is larger than the file, so a larger statement is
// brought down to the file's size (in 16-bit words).
void BoundLargestRecord(std::vector<uint8_t>& b) {
  // The largest-record field lies 12 bytes into the header. In a 1000-byte file a stated
  // 0xFFFFFFFF becomes 500 words.
  const size_t at = MetaHeaderAt(b) + 12;
  if (at + 4 > b.size()) return;
  PutU32LE(b.data() + at, uint32_t(std::min<uint64_t>(GetU32LE(b.data() + at), b.size() / 2)));
}

// Records up to the end record or the end of the bytes, counting stops past
// the budget.
int64_t RecordCount(const std::vector<uint8_t>& b) {
  size_t at = MetaHeaderAt(b);
  if (at + 18 > b.size()) return 0;
  // The header states its own length in words: 9 moves on by 18 bytes to the first record.
  at += size_t(GetU16LE(b.data() + at + 2)) * 2;
  int64_t count = 0;
  // A record needs 6 bytes for its size and function number. The count may reach one past the
  // budget, which is what the caller's test looks for.
  while (at + 6 <= b.size() && count <= MetafileMaxRecords) {
    const uint32_t words = GetU32LE(b.data() + at);
    ++count;
    // Function 0 is the end record. Fewer than 3 words cannot hold a record's own head, and a size
    // of 0 would never advance.
    if (GetU16LE(b.data() + at + 4) == 0 || words < 3) break;
    at += size_t(words) * 2;
  }
  return count;
}

// The drawing calls of the player's device, each charged the canvas pixels it
// may cover before it is handed on; past the budget nothing more is drawn and
// the play is ended.
class TPlayBudget {
 public:
  TPlayBudget(wmfAPI* api, const wmfD_Rect& bbox, unsigned width, unsigned height)
      : FApi(api), FWidth(width), FHeight(height), FBox(bbox) {
    const double w = double(bbox.BR.x) - bbox.TL.x, h = double(bbox.BR.y) - bbox.TL.y;
    // Canvas pixels per unit of the box: 800 pixels over 400 units give 2. A box without extent
    // gets 0 instead of a division by zero.
    FScaleX = w > 0 ? width / w : 0;
    FScaleY = h > 0 ? height / h : 0;
    auto* device = static_cast<wmfFunctionReference*>(api->function_reference);
    // Copied before any entry is replaced: the replacements hand on to this copy and the
    // destructor puts it back.
    FDevice = *device;
    // The table holds plain function pointers, so the lambdas cannot capture and reach this object
    // through user_data. It must therefore stay at one address during the play.
    api->user_data = this;
    // How far a flood spreads is not known beforehand, so it is charged the whole canvas.
    device->flood_interior = [](wmfAPI* a, wmfFlood_t* d) {
      if (Of(a).Canvas()) Of(a).FDevice.flood_interior(a, d);
    };
    device->flood_exterior = [](wmfAPI* a, wmfFlood_t* d) {
      if (Of(a).Canvas()) Of(a).FDevice.flood_exterior(a, d);
    };
    device->draw_pixel = [](wmfAPI* a, wmfDrawPixel_t* d) {
      if (Of(a).Charge(1)) Of(a).FDevice.draw_pixel(a, d);
    };
    device->draw_pie = [](wmfAPI* a, wmfDrawArc_t* d) {
      if (Of(a).Fill(d->dc, {d->TL, d->BR})) Of(a).FDevice.draw_pie(a, d);
    };
    device->draw_chord = [](wmfAPI* a, wmfDrawArc_t* d) {
      if (Of(a).Fill(d->dc, {d->TL, d->BR})) Of(a).FDevice.draw_chord(a, d);
    };
    device->draw_ellipse = [](wmfAPI* a, wmfDrawArc_t* d) {
      if (Of(a).Fill(d->dc, {d->TL, d->BR})) Of(a).FDevice.draw_ellipse(a, d);
    };
    device->draw_arc = [](wmfAPI* a, wmfDrawArc_t* d) {
      if (Of(a).Stroke(d->dc, {d->TL, d->BR})) Of(a).FDevice.draw_arc(a, d);
    };
    device->draw_line = [](wmfAPI* a, wmfDrawLine_t* d) {
      if (Of(a).Stroke(d->dc, Bounds(&d->from, 1).Add(d->to))) Of(a).FDevice.draw_line(a, d);
    };
    device->poly_line = [](wmfAPI* a, wmfPolyLine_t* d) {
      if (Of(a).Stroke(d->dc, Bounds(d->pt, d->count))) Of(a).FDevice.poly_line(a, d);
    };
    device->draw_polygon = [](wmfAPI* a, wmfPolyLine_t* d) {
      if (Of(a).Fill(d->dc, Bounds(d->pt, d->count))) Of(a).FDevice.draw_polygon(a, d);
    };
    device->draw_polypolygon = [](wmfAPI* a, wmfPolyPoly_t* d) {
      // One box around all the polygons, charged once; a missing point or count array leaves it
      // empty.
      TBounds all;
      for (unsigned i = 0; i < d->npoly; ++i)
        if (d->pt && d->count) all.Add(Bounds(d->pt[i], d->count[i]));
      if (Of(a).Fill(d->dc, all)) Of(a).FDevice.draw_polypolygon(a, d);
    };
    device->draw_rectangle = [](wmfAPI* a, wmfDrawRectangle_t* d) {
      if (Of(a).Fill(d->dc, {d->TL, d->BR})) Of(a).FDevice.draw_rectangle(a, d);
    };
    // No device context is passed to the charge here, so the box grows by the one-pixel margin but
    // by no pen.
    device->rop_draw = [](wmfAPI* a, wmfROP_Draw_t* d) {
      if (Of(a).Fill(nullptr, {d->TL, d->BR})) Of(a).FDevice.rop_draw(a, d);
    };
    device->bmp_draw = [](wmfAPI* a, wmfBMP_Draw_t* d) {
      if (Of(a).Canvas()) Of(a).FDevice.bmp_draw(a, d);
    };
    device->draw_text = [](wmfAPI* a, wmfDrawText_t* d) {
      // All four corners are taken, since in rotated text any of them may be the outermost.
      TBounds text{d->bbox.TL, d->bbox.BR};
      text.Add(d->bbox.TR).Add(d->bbox.BL);
      if (Of(a).Fill(nullptr, text)) Of(a).FDevice.draw_text(a, d);
    };
    device->region_frame = [](wmfAPI* a, wmfPolyRectangle_t* d) {
      if (Of(a).Stroke(d->dc, Rectangles(d))) Of(a).FDevice.region_frame(a, d);
    };
    device->region_paint = [](wmfAPI* a, wmfPolyRectangle_t* d) {
      if (Of(a).Fill(d->dc, Rectangles(d))) Of(a).FDevice.region_paint(a, d);
    };
  }
  // Gives the player its own functions back, so the api must still be alive here.
  ~TPlayBudget() {
    *static_cast<wmfFunctionReference*>(FApi->function_reference) = FDevice;
    FApi->user_data = nullptr;
  }
  TPlayBudget(const TPlayBudget&) = delete;
  TPlayBudget& operator=(const TPlayBudget&) = delete;

  bool Exceeded() const { return FExceeded; }
  int64_t Drawn() const { return FDrawn; }

 private:
  // A box in the player's coordinates.
  struct TBounds {
    // Starts inside out, so the first point added sets all four sides. A box that got no points
    // stays that way, leaves other boxes unchanged when added to them, and has an area of 0.
    float Left = INFINITY, Top = INFINITY, Right = -INFINITY, Bottom = -INFINITY;
    TBounds() = default;
    TBounds(const wmfD_Coord& a, const wmfD_Coord& b) { Add(a).Add(b); }
    TBounds& Add(const wmfD_Coord& p) {
      Left = std::min(Left, p.x), Top = std::min(Top, p.y);
      Right = std::max(Right, p.x), Bottom = std::max(Bottom, p.y);
      return *this;
    }
    TBounds& Add(const TBounds& b) {
      Left = std::min(Left, b.Left), Top = std::min(Top, b.Top);
      Right = std::max(Right, b.Right), Bottom = std::max(Bottom, b.Bottom);
      return *this;
    }
  };
  static TBounds Bounds(const wmfD_Coord* points, unsigned count) {
    TBounds b;
    for (unsigned i = 0; points && i < count; ++i) b.Add(points[i]);
    return b;
  }
  static TBounds Rectangles(const wmfPolyRectangle_t* d) {
    TBounds b;
    for (unsigned i = 0; d->TL && d->BR && i < d->count; ++i) b.Add(d->TL[i]).Add(d->BR[i]);
    return b;
  }
  static TPlayBudget& Of(wmfAPI* api) { return *static_cast<TPlayBudget*>(api->user_data); }

  // The pen's width in canvas pixels, 0 without a pen.
  double PenPixels(const wmfDC* dc) const {
    if (!dc || !dc->pen) return 0;
    // The larger scale is used so that uneven scaling does not undercharge the pen; the cap keeps
    // a huge width from growing the box without limit.
    return std::min(std::fabs(dc->pen->width) * std::max(FScaleX, FScaleY), double(FWidth) + FHeight);
  }
  // Canvas pixels of a box grown by half the pen on each side, clipped to the canvas.
  double Area(TBounds b, double pen) const {
    // Written as negated comparisons so that a NaN side is caught along with an empty box.
    if (!(b.Left <= b.Right) || !(b.Top <= b.Bottom)) return 0;
    // Both ends are clamped before subtracting, so a box wholly off the canvas gives 0. On a
    // canvas 100 wide, 10 to 20 with a pen of 2 grows by 2 on each side and gives 22 - 8 = 14.
    const auto span = [](double from, double to, double grow, double size) {
      return std::clamp(to + grow, 0.0, size) - std::clamp(from - grow, 0.0, size);
    };
    const double w = span((b.Left - FBox.TL.x) * FScaleX, (b.Right - FBox.TL.x) * FScaleX, pen / 2 + 1, FWidth);
    const double h = span((b.Top - FBox.TL.y) * FScaleY, (b.Bottom - FBox.TL.y) * FScaleY, pen / 2 + 1, FHeight);
    return std::max(w, 0.0) * std::max(h, 0.0);
  }
  bool Fill(const wmfDC* dc, const TBounds& b) { return Charge(Area(b, PenPixels(dc))); }
  // A stroke covers about its length times the pen: the box's two sides for
  // the length, never more than the box.
  bool Stroke(const wmfDC* dc, const TBounds& b) {
    // A diagonal across 1000 x 1000 pixels with a pen of 1 is charged 2000 * 2 = 4000, not the
    // million of its box. An empty box has an infinite length, which counts as 0.
    const double pen = PenPixels(dc);
    const double length = (double(b.Right) - b.Left) * FScaleX + (double(b.Bottom) - b.Top) * FScaleY;
    return Charge(std::min(Area(b, pen), (std::isfinite(length) ? length : 0) * (pen + 1)));
  }
  bool Canvas() { return Charge(double(FWidth) * FHeight); }
  bool Charge(double pixels) {
    if (FExceeded) return false;
    // The extra 1 makes a call that covers nothing cost something too, so the number of calls is
    // bounded as well. The cap at 9e18 keeps the conversion and the sum within 64 bits.
    FDrawn += int64_t(std::min(pixels, 9e18)) + 1;
    if (FDrawn <= MetafileMaxDrawnPixels) return true;
    FExceeded = true;
    // The error code makes wmf_play stop; drawing calls that still arrive before that are refused
    // by the test at the top.
    FApi->err = wmf_E_UserExit;
    return false;
  }

  wmfAPI* FApi;
  wmfFunctionReference FDevice{};
  unsigned FWidth, FHeight;
  wmfD_Rect FBox;
  double FScaleX = 0, FScaleY = 0;
  int64_t FDrawn = 0;
  bool FExceeded = false;
};

}  // namespace

void TMetafileGraphic::LoadFromStream(TStream& stream) {
  const int64_t remaining = stream.Remaining();
  // 18 bytes are the bare header. The upper limit of 1 GiB is tested before the buffer is
  // allocated.
  if (remaining < 18 || remaining > int64_t(1) << 30) Bad("size");
  // Declared before the player, and so outlives it: the player reads from this memory without
  // taking it over.
  std::vector<uint8_t> bytes(static_cast<size_t>(remaining));
  stream.ReadBuffer(bytes.data(), remaining);
  if (IsEnhancedMetafile(bytes)) throw EInvalidGraphic("Enhanced metafiles are not read");
  if (!IsWindowsMetafile(bytes)) Bad("signature");

  if (RecordCount(bytes) > MetafileMaxRecords) Bad("too many records");
  // Has to come before the player opens the bytes, because it changes the header in place.
  BoundLargestRecord(bytes);

  TWmfPlayer player;
  wmfAPI* api = player.Api();
  if (wmf_mem_open(api, bytes.data(), long(bytes.size())) != wmf_E_None) Bad("data");
  wmfD_Rect bbox;
  if (wmf_scan(api, 0, &bbox) != wmf_E_None) Bad("records");
  unsigned int width = 0, height = 0;
  if (wmf_display_size(api, &width, &height, 96, 96) != wmf_E_None) Bad("size");
  if (width == 0 || height == 0) Bad("size");
  // Widened to 64 bits before multiplying; 8192 x 8192 is exactly the default limit and still
  // passes.
  if (int64_t(width) * height > MetafileMaxCanvasPixels) Bad("canvas too large");
  wmf_gd_t* device = WMF_GD_GetData(api);
  // The image type leaves the result in memory as gd_image; size and bounds must be set before the
  // play creates it.
  device->type = wmf_gd_image;
  device->width = width;
  device->height = height;
  device->bbox = bbox;
  TPlayBudget budget(api, bbox, width, height);
  const wmf_error_t played = wmf_play(api, 0, &bbox);
  // Taken over before the outcome is tested, so the throws below free the image too.
  const std::unique_ptr<gdImage, TGdImageFree> image(static_cast<gdImage*>(device->gd_image));
  device->gd_image = nullptr;
  // Tested first, because a play stopped by the budget also returns an error and would be reported
  // as bad records.
  if (budget.Exceeded()) Bad("too much drawing");
  if (played != wmf_E_None || !image) Bad("records");
  const int* pixels = wmf_gd_image_pixels(image.get());
  if (!pixels) Bad("picture");

  // Truecolour pixels 0xAARRGGBB with 7-bit alpha, 127 transparent.
  TBitmap picture;
  picture.SetPixelFormat(pf32bit);
  picture.SetSizeZeroed(int(width), int(height));
  for (unsigned y = 0; y < height; ++y) {
    uint8_t* row = picture.ScanLine(int(y));
    const int* src = pixels + size_t(y) * width;
    for (unsigned x = 0; x < width; ++x) {
      const uint32_t p = uint32_t(src[x]);
      // Turns the alpha round and stretches it to 0..255 with rounding: a stored 27 gives 100,
      // then (25500 + 63) / 127 = 201. Stored 127 gives 0 and stored 0 gives 255.
      const int alpha = 127 - int((p >> 24) & 0x7F);
      row[4 * x] = uint8_t(p);
      row[4 * x + 1] = uint8_t(p >> 8);
      row[4 * x + 2] = uint8_t(p >> 16);
      row[4 * x + 3] = uint8_t((alpha * 255 + 63) / 127);
    }
  }
  // Replaced only once everything has succeeded; a failed load keeps the former picture.
  FPicture = std::move(picture);
}

void TMetafileGraphic::AssignTo(TBitmap& dest) const {
  const int w = FPicture.Width(), h = FPicture.Height();
  TBitmap out;
  out.SetPixelFormat(pf24bit);
  out.SetSizeZeroed(w, h);
  // TColor holds red in its low byte and blue in the third, while the rows below are written blue
  // first.
  const int kr = NeutralKeyColor & 0xFF, kg = (NeutralKeyColor >> 8) & 0xFF, kb = (NeutralKeyColor >> 16) & 0xFF;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = FPicture.ScanLine(y);
    uint8_t* o = out.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const int a = s[4 * x + 3];
      // Rounded blend: source 200 over key 100 at alpha 51 gives (10200 + 20400 + 127) / 255 =
      // 120. Alpha 0 yields exactly the key byte, so uncovered pixels match the transparent colour
      // set below.
      o[3 * x] = uint8_t((s[4 * x] * a + kb * (255 - a) + 127) / 255);
      o[3 * x + 1] = uint8_t((s[4 * x + 1] * a + kg * (255 - a) + 127) / 255);
      o[3 * x + 2] = uint8_t((s[4 * x + 2] * a + kr * (255 - a) + 127) / 255);
    }
  }
  out.SetTransparentColor(NeutralKeyColor);
  out.SetTransparent(true);
  dest = std::move(out);
}
