#include "formats/hub/MetafileGraphic.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

#include <cstdlib>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "raster/pixels/BitmapUtils.h"

// Limits: the rasterised picture has at most 2^28 pixels; the metafile is
// played at 96 dots per inch.

namespace {

[[noreturn]] void Bad(const char* what) { throw EInvalidGraphic(std::string("Invalid metafile: ") + what); }

constexpr int64_t kMaxMetafilePixels = int64_t(1) << 28;

// The player, destroyed on every path.
class TWmfPlayer {
 public:
  TWmfPlayer() {
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG | WMF_OPT_FUNCTION;
    if (wmf_api_create(&FApi, flags, &options) != wmf_E_None) {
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
  if (b.size() >= 22 && GetU32LE(b.data()) == 0x9AC6CDD7u) return true;
  return b.size() >= 18 && (GetU16LE(b.data()) == 1 || GetU16LE(b.data()) == 2) && GetU16LE(b.data() + 2) == 9;
}

}  // namespace

void TMetafileGraphic::LoadFromStream(TStream& stream) {
  const int64_t remaining = stream.Remaining();
  if (remaining < 18 || remaining > int64_t(1) << 30) Bad("size");
  std::vector<uint8_t> bytes(static_cast<size_t>(remaining));
  stream.ReadBuffer(bytes.data(), remaining);
  if (IsEnhancedMetafile(bytes)) throw EInvalidGraphic("Enhanced metafiles are not read");
  if (!IsWindowsMetafile(bytes)) Bad("signature");

  TWmfPlayer player;
  wmfAPI* api = player.Api();
  if (wmf_mem_open(api, bytes.data(), long(bytes.size())) != wmf_E_None) Bad("data");
  wmfD_Rect bbox;
  if (wmf_scan(api, 0, &bbox) != wmf_E_None) Bad("records");
  unsigned int width = 0, height = 0;
  if (wmf_display_size(api, &width, &height, 96, 96) != wmf_E_None) Bad("size");
  if (width == 0 || height == 0 || int64_t(width) * height > kMaxMetafilePixels) Bad("size");
  wmf_gd_t* device = WMF_GD_GetData(api);
  device->type = wmf_gd_image;
  device->width = width;
  device->height = height;
  device->bbox = bbox;
  const wmf_error_t played = wmf_play(api, 0, &bbox);
  const std::unique_ptr<gdImage, TGdImageFree> image(static_cast<gdImage*>(device->gd_image));
  device->gd_image = nullptr;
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
      const int alpha = 127 - int((p >> 24) & 0x7F);
      row[4 * x] = uint8_t(p);
      row[4 * x + 1] = uint8_t(p >> 8);
      row[4 * x + 2] = uint8_t(p >> 16);
      row[4 * x + 3] = uint8_t((alpha * 255 + 63) / 127);
    }
  }
  FPicture = std::move(picture);
}

void TMetafileGraphic::AssignTo(TBitmap& dest) const {
  const int w = FPicture.Width(), h = FPicture.Height();
  TBitmap out;
  out.SetPixelFormat(pf24bit);
  out.SetSizeZeroed(w, h);
  const int kr = NeutralKeyColor & 0xFF, kg = (NeutralKeyColor >> 8) & 0xFF, kb = (NeutralKeyColor >> 16) & 0xFF;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = FPicture.ScanLine(y);
    uint8_t* o = out.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const int a = s[4 * x + 3];
      o[3 * x] = uint8_t((s[4 * x] * a + kb * (255 - a) + 127) / 255);
      o[3 * x + 1] = uint8_t((s[4 * x + 1] * a + kg * (255 - a) + 127) / 255);
      o[3 * x + 2] = uint8_t((s[4 * x + 2] * a + kr * (255 - a) + 127) / 255);
    }
  }
  out.SetTransparentColor(NeutralKeyColor);
  out.SetTransparent(true);
  dest = std::move(out);
}
