#include "formats/jpeg/JpegImage.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/Streams.h"
#include "raster/pixels/FilterEvent.h"

// Limits: JpegMaxPixels bounds the decoded picture, and libjpeg's whole-image
// buffers (progressive and multi-scan files) may take 8 bytes per pixel of it;
// a file with more than kMaxScans scans is refused (each scan rereads the
// whole picture, so a few kilobytes could otherwise cost minutes).
int64_t JpegMaxPixels = int64_t(1) << 30;

namespace {

constexpr int kMaxScans = 1000;

// libjpeg's errors come back by longjmp: no C++ object with a destructor may
// live between the setjmp and the libjpeg call that fails, and no exception
// may cross libjpeg's C frames.
struct TErrorMgr {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool damaged;
};

[[noreturn]] void Fail(j_common_ptr cinfo, const char* text) {
  auto* e = reinterpret_cast<TErrorMgr*>(cinfo->err);
  std::snprintf(e->message, sizeof e->message, "%s", text);
  longjmp(e->jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<TErrorMgr*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  longjmp(e->jump, 1);
}

// Warnings (corrupt data, a premature end) are not failures: libjpeg goes on
// with what it has, as its own tools do. Those that lose picture data mark
// the file damaged.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC)
    reinterpret_cast<TErrorMgr*>(cinfo->err)->damaged = true;
}
void OutputMessage(j_common_ptr) {}

void InitErrors(TErrorMgr& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
  err.message[0] = 0;
  err.damaged = false;
}

struct TProgressMgr {
  jpeg_progress_mgr pub;
  bool report;
  int lastPercent;
};

// libjpeg's progress callback, turned into the program's progress protocol.
void ProgressMonitor(j_common_ptr cinfo) {
  auto* p = reinterpret_cast<TProgressMgr*>(cinfo->progress);
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    Fail(cinfo, "JPEG file has too many scans");
  if (!p->report) return;
  const long limit = p->pub.pass_limit > 0 ? p->pub.pass_limit : 1;
  const int passes = p->pub.total_passes > 0 ? p->pub.total_passes : 1;
  const double done = p->pub.completed_passes + double(p->pub.pass_counter) / double(limit);
  int percent = int(done * 100.0 / passes);
  percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  if (percent == p->lastPercent) return;
  p->lastPercent = percent;
  bool failed = false;
  try {
    FilterProgress(fpsStep, percent);
  } catch (...) {
    failed = true;
  }
  if (failed) Fail(cinfo, "JPEG progress display failed");
}

bool IsGreyPalette(const TBitmap& bmp) {
  const TPaletteEntries& pal = bmp.Palette();
  if (pal.size() != 256) return false;
  for (size_t i = 0; i < 256; ++i)
    if (pal[i].rgbRed != i || pal[i].rgbGreen != i || pal[i].rgbBlue != i) return false;
  return true;
}

TPaletteEntries GreyPalette() {
  TPaletteEntries pal(256);
  for (size_t i = 0; i < 256; ++i) pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = uint8_t(i);
  return pal;
}

// Inverted (Adobe) CMYK as libjpeg hands it out, to B, G, R.
void CmykRowToBgr(const JSAMPLE* in, uint8_t* out, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
    const unsigned k = in[3];
    out[0] = uint8_t((in[2] * k + 127) / 255);
    out[1] = uint8_t((in[1] * k + 127) / 255);
    out[2] = uint8_t((in[0] * k + 127) / 255);
  }
}

// Empty on success, else libjpeg's message; damaged tells whether data was
// missing or corrupt.
std::string DecodeInto(const uint8_t* data, size_t size, int scale, bool grey, bool smoothing, bool report,
                       TBitmap& out, bool& damaged) {
  jpeg_decompress_struct cinfo{};
  TErrorMgr err;
  TProgressMgr progress{};
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return err.message[0] ? std::string(err.message) : std::string("JPEG error");
  }
  jpeg_create_decompress(&cinfo);
  progress.pub.progress_monitor = ProgressMonitor;
  progress.report = report;
  progress.lastPercent = -1;
  cinfo.progress = &progress.pub;
  cinfo.mem->max_memory_to_use = long(JpegMaxPixels * 8);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1u << scale;
  cinfo.do_block_smoothing = smoothing ? TRUE : FALSE;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool greyOut = !cmyk && (grey || cinfo.jpeg_color_space == JCS_GRAYSCALE);
  cinfo.out_color_space = cmyk ? JCS_CMYK : (greyOut ? JCS_GRAYSCALE : JCS_EXT_BGR);
  jpeg_calc_output_dimensions(&cinfo);
  if (int64_t(cinfo.output_width) * int64_t(cinfo.output_height) > JpegMaxPixels)
    Fail(reinterpret_cast<j_common_ptr>(&cinfo), "JPEG picture too large");
  // A picture of the same size and depth is decoded over in place.
  const TPixelFormat format = greyOut ? pf8bit : pf24bit;
  if (out.PixelFormat() != format || out.Width() != int(cinfo.output_width) ||
      out.Height() != int(cinfo.output_height)) {
    out = TBitmap();
    out.SetPixelFormat(format);
    out.SetSizeZeroed(int(cinfo.output_width), int(cinfo.output_height));
  }
  if (greyOut) out.SetPalette(GreyPalette());
  jpeg_start_decompress(&cinfo);
  const JDIMENSION height = cinfo.output_height;
  if (cmyk) {
    JSAMPARRAY buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                   cinfo.output_width * 4, 1);
    while (cinfo.output_scanline < height) {
      const JDIMENSION y = cinfo.output_scanline;
      if (jpeg_read_scanlines(&cinfo, buffer, 1) != 1) break;
      CmykRowToBgr(buffer[0], out.ScanLine(int(y)), cinfo.output_width);
    }
  } else {
    const int group = cinfo.rec_outbuf_height > 0 ? cinfo.rec_outbuf_height : 1;
    auto rows = static_cast<JSAMPARRAY>((*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                                  JPOOL_IMAGE, sizeof(JSAMPROW) * size_t(group)));
    while (cinfo.output_scanline < height) {
      const JDIMENSION y = cinfo.output_scanline;
      const JDIMENSION n = height - y < JDIMENSION(group) ? height - y : JDIMENSION(group);
      for (JDIMENSION i = 0; i < n; ++i) rows[i] = out.ScanLine(int(y + i));
      if (jpeg_read_scanlines(&cinfo, rows, n) == 0) break;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  damaged = err.damaged;
  return std::string();
}

// Empty on success, else libjpeg's message; bmp is 24-bit, 32-bit or 8-bit grey.
std::string EncodeInto(const TBitmap& bmp, int quality, bool progressive, bool grey, bool report,
                       std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo{};
  TErrorMgr err;
  TProgressMgr progress{};
  unsigned char* buffer = nullptr;
  unsigned long bufferSize = 0;
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return err.message[0] ? std::string(err.message) : std::string("JPEG error");
  }
  jpeg_create_compress(&cinfo);
  progress.pub.progress_monitor = ProgressMonitor;
  progress.report = report;
  progress.lastPercent = -1;
  cinfo.progress = &progress.pub;
  jpeg_mem_dest(&cinfo, &buffer, &bufferSize);
  cinfo.image_width = JDIMENSION(bmp.Width());
  cinfo.image_height = JDIMENSION(bmp.Height());
  switch (bmp.PixelFormat()) {
    case pf8bit:
      cinfo.input_components = 1;
      cinfo.in_color_space = JCS_GRAYSCALE;
      break;
    case pf32bit:
      cinfo.input_components = 4;
      cinfo.in_color_space = JCS_EXT_BGRX;
      break;
    default:
      cinfo.input_components = 3;
      cinfo.in_color_space = JCS_EXT_BGR;
      break;
  }
  jpeg_set_defaults(&cinfo);
  if (grey && cinfo.in_color_space != JCS_GRAYSCALE) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  constexpr JDIMENSION kGroup = 16;
  JSAMPROW rows[kGroup];
  while (cinfo.next_scanline < cinfo.image_height) {
    const JDIMENSION y = cinfo.next_scanline;
    const JDIMENSION n = cinfo.image_height - y < kGroup ? cinfo.image_height - y : kGroup;
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = const_cast<JSAMPROW>(bmp.ScanLine(int(y + i)));
    jpeg_write_scanlines(&cinfo, rows, n);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  out.assign(buffer, buffer + bufferSize);
  std::free(buffer);
  return std::string();
}

}  // namespace

void TJPEGImage::LoadFromStream(TStream& stream) {
  std::vector<uint8_t> data(size_t(stream.Remaining()));
  if (!data.empty()) stream.ReadBuffer(data.data(), int64_t(data.size()));
  FData = std::move(data);
  FBitmap = TBitmap();
  Decode();
}

void TJPEGImage::Decode() {
  if (FData.empty()) throw EJPEG("JPEG data is empty");
  TBitmap picture(std::move(FBitmap));
  FBitmap = TBitmap();
  std::string error;
  Damaged = false;
  {
    std::optional<TProgressRun> run;
    if (ReportProgress) run.emplace(100);
    error = DecodeInto(FData.data(), FData.size(), int(Scale), Grayscale, Smoothing, ReportProgress, picture, Damaged);
  }
  if (!error.empty()) throw EJPEG(error);
  FBitmap = std::move(picture);
}

void TJPEGImage::Assign(const TBitmap& source) {
  FBitmap.Assign(source);
  FData.clear();
}

std::vector<uint8_t> TJPEGImage::Encode() const {
  if (FBitmap.Empty()) throw EJPEG("JPEG picture is empty");
  const TPixelFormat f = FBitmap.PixelFormat();
  const bool direct = f == pf24bit || f == pf32bit || (f == pf8bit && IsGreyPalette(FBitmap));
  TBitmap converted;
  if (!direct) {
    converted.Assign(FBitmap);
    converted.SetPixelFormat(pf24bit);
  }
  std::vector<uint8_t> out;
  std::string error;
  {
    std::optional<TProgressRun> run;
    if (ReportProgress) run.emplace(100);
    error = EncodeInto(direct ? FBitmap : converted, CompressionQuality, ProgressiveEncoding, Grayscale,
                       ReportProgress, out);
  }
  if (!error.empty()) throw EJPEG(error);
  return out;
}

void TJPEGImage::SaveToStream(TStream& stream) {
  if (!FData.empty()) {
    stream.WriteBuffer(FData.data(), int64_t(FData.size()));
    return;
  }
  const std::vector<uint8_t> coded = Encode();
  stream.WriteBuffer(coded.data(), int64_t(coded.size()));
}
