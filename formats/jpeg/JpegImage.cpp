#include "formats/jpeg/JpegImage.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <csetjmp>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "formats/jpeg/JpegCoding.h"
#include "formats/jpeg/JpegCoefficients.h"
#include "platform/Streams.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/PixelBand.h"

// Limits: MaxPixels bounds the decoded picture, and libjpeg's whole-image
// buffers (progressive and multi-scan files) may take 8 bytes per pixel of it;
// a file with more than kMaxScans scans is refused (each scan rereads the
// whole picture, so a few kilobytes could otherwise cost minutes).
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

// A decompressor over the bytes, its header read, at the scale and smoothing
// asked. Called after the caller's setjmp: libjpeg's errors return there.
void BeginDecode(jpeg_decompress_struct& cinfo, TProgressMgr& progress, bool report, const uint8_t* data, size_t size,
                 int scale, bool smoothing, int64_t maxPixels) {
  jpeg_create_decompress(&cinfo);
  progress.pub.progress_monitor = ProgressMonitor;
  progress.report = report;
  progress.lastPercent = -1;
  cinfo.progress = &progress.pub;
  cinfo.mem->max_memory_to_use = long(maxPixels * 8);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1u << scale;
  cinfo.do_block_smoothing = smoothing ? TRUE : FALSE;
}

// Smallest picture decoded in bands, in output rows.
constexpr JDIMENSION kBandedRows = 512;

// Rows [first, last) of a one-scan file decoded on their own: the rows above
// are entropy-decoded and skipped (a Huffman stream cannot be entered in the
// middle), so what a band costs beyond its own rows is the entropy decoding of
// those above. libjpeg gives skipped and read rows the same context, so the
// band's rows are those of a whole decode. The band ending the picture also
// reads the file's end. Empty on success, else libjpeg's message.
std::string DecodeBand(const uint8_t* data, size_t size, int scale, bool smoothing, int64_t maxPixels, bool greyOut,
                       JDIMENSION first, JDIMENSION last, TBitmap& out, bool& damaged) {
  jpeg_decompress_struct cinfo{};
  TErrorMgr err;
  TProgressMgr progress{};
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return err.message[0] ? std::string(err.message) : std::string("JPEG error");
  }
  BeginDecode(cinfo, progress, false, data, size, scale, smoothing, maxPixels);
  cinfo.out_color_space = greyOut ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  if (first > 0 && jpeg_skip_scanlines(&cinfo, first) != first)
    Fail(reinterpret_cast<j_common_ptr>(&cinfo), "JPEG band skip failed");
  const int group = cinfo.rec_outbuf_height > 0 ? cinfo.rec_outbuf_height : 1;
  JSAMPROW rows[16];
  while (cinfo.output_scanline < last) {
    const JDIMENSION y = cinfo.output_scanline;
    const JDIMENSION n = std::min<JDIMENSION>({last - y, JDIMENSION(group), JDIMENSION(16)});
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = out.ScanLine(int(y + i));
    if (jpeg_read_scanlines(&cinfo, rows, n) == 0) break;
  }
  if (last == cinfo.output_height)
    jpeg_finish_decompress(&cinfo);
  else
    jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  damaged = err.damaged;
  return std::string();
}

// A one-scan colour or grey file of many rows decoded in bands on every core,
// into `out` already sized; false when it is not worth it or a band failed
// (the caller then decodes the whole file in one pass, which gives libjpeg's
// own message and outcome).
bool DecodeBanded(const uint8_t* data, size_t size, int scale, bool smoothing, int64_t maxPixels, bool greyOut,
                  TProgressRun* run, TBitmap& out, bool& damaged) {
  const int threads = PixelThreadCount();
  const JDIMENSION height = JDIMENSION(out.Height());
  if (threads < 2 || height < kBandedRows) return false;
  // Bands of whole rows of MCUs, the lower ones smaller: a band's cost grows
  // with the rows above it that it entropy-decodes and skips. With a the
  // entropy decoding's share of a whole decode (about 0.4 for photographs),
  // band k ending at fraction e[k+1] = e[k] (1 - a) + t costs every band the
  // same t, where e[n] = 1 gives t = a / (1 - (1 - a)^n).
  // Four bands at most: each band more saves little time (t falls from 0.46
  // at four to 0.42 at six) and costs a whole band's decoding in processor time.
  const int bands = std::min({threads, 4, int(height / (kBandedRows / 2))});
  constexpr double a = 0.4;
  const double t = a / (1 - std::pow(1 - a, bands));
  std::vector<JDIMENSION> edges(size_t(bands) + 1, 0);
  double e = 0;
  for (int b = 1; b < bands; ++b) {
    e = e * (1 - a) + t;
    edges[size_t(b)] = std::max(edges[size_t(b) - 1], JDIMENSION(e * height) / 16 * 16);
  }
  edges[size_t(bands)] = height;
  std::vector<char> failed(size_t(bands), 0), hurt(size_t(bands), 0);
  const bool whole = ParallelRows(0, bands, 1, [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      bool d = false;
      failed[size_t(b)] = !DecodeBand(data, size, scale, smoothing, maxPixels, greyOut, edges[size_t(b)],
                                      edges[size_t(b) + 1], out, d).empty();
      hurt[size_t(b)] = d;
    }
  }, run, 0, 100 / bands);
  if (!whole) return false;
  for (int b = 0; b < bands; ++b)
    if (failed[size_t(b)]) return false;
  damaged = false;
  for (int b = 0; b < bands; ++b) damaged = damaged || hurt[size_t(b)];
  return true;
}

// Empty on success, else libjpeg's message; damaged tells whether data was
// missing or corrupt.
std::string DecodeInto(const uint8_t* data, size_t size, int scale, bool grey, bool smoothing, int64_t maxPixels,
                       TProgressRun* run, TBitmap& out, bool& damaged) {
  jpeg_decompress_struct cinfo{};
  TErrorMgr err;
  TProgressMgr progress{};
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return err.message[0] ? std::string(err.message) : std::string("JPEG error");
  }
  BeginDecode(cinfo, progress, run != nullptr, data, size, scale, smoothing, maxPixels);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  const bool greyOut = !cmyk && (grey || cinfo.jpeg_color_space == JCS_GRAYSCALE);
  cinfo.out_color_space = cmyk ? JCS_CMYK : (greyOut ? JCS_GRAYSCALE : JCS_EXT_BGR);
  jpeg_calc_output_dimensions(&cinfo);
  if (int64_t(cinfo.output_width) * int64_t(cinfo.output_height) > maxPixels)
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
  if (!cmyk && !jpeg_has_multiple_scans(&cinfo) && !cinfo.progressive_mode &&
      DecodeBanded(data, size, scale, smoothing, maxPixels, greyOut, run, out, damaged)) {
    jpeg_destroy_decompress(&cinfo);
    return std::string();
  }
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

// libjpeg's output gathered in a small buffer that stays in cache and is
// appended to the coded bytes when full. (libjpeg's memory destination grows
// its buffer by doubling, each step a fresh allocation and a copy of all so
// far; with the copy into the result that was a third of the coding time.)
struct TVectorDest {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* out;
  JOCTET buffer[64 * 1024];
};

void InitDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<TVectorDest*>(cinfo->dest);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
}

// Appends the first `count` bytes of the buffer; false when memory ran out.
bool Flush(TVectorDest& d, size_t count) {
  try {
    d.out->insert(d.out->end(), d.buffer, d.buffer + count);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<TVectorDest*>(cinfo->dest);
  if (!Flush(*d, sizeof d->buffer)) Fail(reinterpret_cast<j_common_ptr>(cinfo), "JPEG output out of memory");
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<TVectorDest*>(cinfo->dest);
  if (!Flush(*d, sizeof d->buffer - d->pub.free_in_buffer))
    Fail(reinterpret_cast<j_common_ptr>(cinfo), "JPEG output out of memory");
}

// A compressor over Out with the picture's size and format and the coding's
// settings, as far as libjpeg's defaults go (4:2:0 colour, the accurate
// integer transform, standard Huffman tables unless progressive).
void SetUpCompressor(jpeg_compress_struct& cinfo, TVectorDest& dest, TProgressMgr& progress, const TBitmap& bmp,
                     const TJpegCoding& coding, std::vector<uint8_t>& out) {
  jpeg_create_compress(&cinfo);
  progress.pub.progress_monitor = ProgressMonitor;
  progress.report = coding.Report;
  progress.lastPercent = -1;
  cinfo.progress = &progress.pub;
  dest.out = &out;
  dest.pub.init_destination = InitDestination;
  dest.pub.empty_output_buffer = EmptyOutputBuffer;
  dest.pub.term_destination = TermDestination;
  cinfo.dest = &dest.pub;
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
  if (coding.Grey && cinfo.in_color_space != JCS_GRAYSCALE) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  const int quality = coding.Quality;
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
  if (coding.Progressive) jpeg_simple_progression(&cinfo);
}

// Room for the coded bytes of all but the least compressible pictures, only
// reserved: pages never written are never touched. Without it the bytes
// still come, growing as they go.
void ReserveOutput(const TBitmap& bmp, std::vector<uint8_t>& out) {
  out.clear();
  try {
    out.reserve(size_t(bmp.Width()) * size_t(bmp.Height()) * (bmp.PixelFormat() == pf8bit ? 1 : 3) / 3 + 4096);
  } catch (const std::bad_alloc&) {
  }
}

// One component's blocks as the compressor lays them out, in memory of our
// own: libjpeg's arrays come fresh from malloc at every call, and first
// touching tens of megabytes a page at a time cost more than the transform.
struct TBlockPlane {
  int Width = 0, Height = 0;            // real blocks
  int ArrayWidth = 0, ArrayHeight = 0;  // rounded up to whole MCUs
  int HSamp = 1, VSamp = 1;
  std::vector<JCOEF, TNoInitAllocator<JCOEF>> Coefficients;
  std::vector<int16_t*> Rows;
  std::vector<JBLOCKROW> BlockRows;
};

// The coefficients computed MCU row by MCU row on the pixel threads while
// libjpeg codes, on the calling thread, the rows already done. Rows are
// claimed in order; when libjpeg needs one nobody has claimed yet, the
// calling thread computes it itself, so it never waits on a thread that has
// not started.
class TCoefficientRows {
 public:
  TCoefficientRows(const TBitmap& bmp, bool colour, const TJpegBlocks* blocks, int mcuRows)
      : FBitmap(bmp), FColour(colour), FBlocks(blocks), FRows(mcuRows), FDone(new std::atomic<bool>[size_t(mcuRows)]) {
    for (int m = 0; m < mcuRows; ++m) FDone[size_t(m)].store(false, std::memory_order_relaxed);
  }
  ~TCoefficientRows() { Stop(); }
  TCoefficientRows(const TCoefficientRows&) = delete;
  TCoefficientRows& operator=(const TCoefficientRows&) = delete;

  // One band per pixel thread on a helper thread; without it (or if it cannot
  // start) the calling thread computes every row as libjpeg asks.
  void Start() noexcept {
    try {
      FHelper = std::thread([this] {
        try {
          ParallelRows(0, PixelThreadCount(), 1, [this](int, int) {
            TJpegScratch scratch;
            while (!FStop.load(std::memory_order_relaxed) && ComputeNext(scratch)) {
            }
          });
        } catch (...) {
          Failed();
        }
      });
    } catch (...) {
    }
  }

  // MCU rows up to Last (included) computed; false when computing failed.
  bool Ready(int Last) {
    while (FReadyUpTo <= Last && FReadyUpTo < FRows) {
      if (FDone[size_t(FReadyUpTo)].load(std::memory_order_acquire)) {
        ++FReadyUpTo;
        continue;
      }
      if (FFailed.load()) return false;
      if (ComputeNext(FOwnScratch)) continue;
      // Every row is claimed: the one needed is being computed.
      std::unique_lock<std::mutex> lock(FLock);
      FChanged.wait(lock, [&] { return FDone[size_t(FReadyUpTo)].load() || FFailed.load(); });
    }
    return !FFailed.load();
  }

  void Stop() noexcept {
    FStop.store(true);
    if (FHelper.joinable()) FHelper.join();
  }

 private:
  // Claims the next row and computes it; false when none is left.
  bool ComputeNext(TJpegScratch& scratch) noexcept {
    const int m = FNext.fetch_add(1);
    if (m >= FRows) return false;
    try {
      JpegForwardRows(FBitmap, FColour, FBlocks, m, m + 1, scratch);
    } catch (...) {
      Failed();
      return true;
    }
    {
      std::lock_guard<std::mutex> lock(FLock);
      FDone[size_t(m)].store(true, std::memory_order_release);
    }
    FChanged.notify_all();
    return true;
  }

  void Failed() noexcept {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FFailed.store(true);
    }
    FChanged.notify_all();
  }

  const TBitmap& FBitmap;
  const bool FColour;
  const TJpegBlocks* FBlocks;
  const int FRows;
  std::unique_ptr<std::atomic<bool>[]> FDone;
  std::atomic<int> FNext{0};
  std::atomic<bool> FStop{false}, FFailed{false};
  std::mutex FLock;
  std::condition_variable FChanged;
  int FReadyUpTo = 0;  // the calling thread's
  TJpegScratch FOwnScratch;
  std::thread FHelper;
};

// The arrays handed to jpeg_write_coefficients stand for our planes; the
// memory manager's access method is replaced by one that answers for them,
// once their rows are computed.
struct TPlaneAccess {
  TBlockPlane* Planes = nullptr;
  int Count = 0;
  TCoefficientRows* Rows = nullptr;
  JBLOCKARRAY (*LibraryAccess)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean) = nullptr;
};

JBLOCKARRAY AccessPlane(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION first, JDIMENSION count,
                        boolean writable) {
  auto* access = static_cast<TPlaneAccess*>(cinfo->client_data);
  for (int c = 0; c < access->Count; ++c) {
    TBlockPlane& p = access->Planes[c];
    if (array != reinterpret_cast<jvirt_barray_ptr>(&p)) continue;
    if (count == 0 || size_t(first) + size_t(count) > size_t(p.ArrayHeight)) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    // Rows past the real blocks are never read (libjpeg pads with its own).
    const int last = std::min(int(first + count) - 1, p.Height - 1);
    if (!access->Rows->Ready(last / p.VSamp)) Fail(cinfo, "JPEG coding out of memory");
    return p.BlockRows.data() + first;
  }
  return access->LibraryAccess(cinfo, array, first, count, writable);
}

// libjpeg's part of EncodeJpegBands: the compressor set up, the planes
// filled with its quantisation tables, then coded.
std::string CodePlanes(const TBitmap& bmp, const TJpegCoding& coding, TJpegBlocks* blocks, TPlaneAccess& access,
                       std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo{};
  TErrorMgr err;
  TProgressMgr progress{};
  TVectorDest dest;
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    out.clear();
    return err.message[0] ? std::string(err.message) : std::string("JPEG error");
  }
  SetUpCompressor(cinfo, dest, progress, bmp, coding, out);
  bool expected = cinfo.num_components == access.Count && cinfo.dct_method == JDCT_ISLOW &&
                  !cinfo.CCIR601_sampling && cinfo.smoothing_factor == 0 && cinfo.data_precision == 8;
  for (int c = 0; expected && c < access.Count; ++c)
    expected = cinfo.comp_info[c].h_samp_factor == access.Planes[c].HSamp &&
               cinfo.comp_info[c].v_samp_factor == access.Planes[c].VSamp;
  if (!expected) {
    jpeg_destroy_compress(&cinfo);
    return EncodeJpegRows(bmp, coding, out);
  }
  for (int c = 0; c < access.Count; ++c) {
    const JQUANT_TBL* quant = cinfo.quant_tbl_ptrs[cinfo.comp_info[c].quant_tbl_no];
    for (int i = 0; i < DCTSIZE2; ++i) blocks[c].Quant[i] = quant->quantval[i];
  }
  access.Rows->Start();
  access.LibraryAccess = cinfo.mem->access_virt_barray;
  cinfo.mem->access_virt_barray = AccessPlane;
  cinfo.client_data = &access;
  jvirt_barray_ptr arrays[3] = {};
  for (int c = 0; c < access.Count; ++c) arrays[c] = reinterpret_cast<jvirt_barray_ptr>(&access.Planes[c]);
  jpeg_write_coefficients(&cinfo, arrays);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::string();
}

}  // namespace

std::string EncodeJpegRows(const TBitmap& bmp, const TJpegCoding& coding, std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo{};
  TErrorMgr err;
  TProgressMgr progress{};
  TVectorDest dest;
  ReserveOutput(bmp, out);
  InitErrors(err);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    out.clear();
    return err.message[0] ? std::string(err.message) : std::string("JPEG error");
  }
  SetUpCompressor(cinfo, dest, progress, bmp, coding, out);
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
  return std::string();
}

std::string EncodeJpegBands(const TBitmap& bmp, const TJpegCoding& coding, std::vector<uint8_t>& out) {
  static_assert(sizeof(JCOEF) == sizeof(int16_t) && DCTSIZE2 == 64, "libjpeg's blocks are 64 16-bit coefficients");
  // The layout libjpeg's defaults give: luma at twice the chroma's
  // resolution both ways for colour, one component for grey.
  const bool colour = bmp.PixelFormat() != pf8bit && !coding.Grey;
  const int width = bmp.Width(), height = bmp.Height();
  const int planes = colour ? 3 : 1;
  TBlockPlane plane[3];
  TJpegBlocks blocks[3];
  try {
    for (int c = 0; c < planes; ++c) {
      TBlockPlane& p = plane[c];
      const int scale = colour && c > 0 ? 16 : 8;
      p.HSamp = p.VSamp = colour && c == 0 ? 2 : 1;
      p.Width = (width + scale - 1) / scale;
      p.Height = (height + scale - 1) / scale;
      p.ArrayWidth = (p.Width + p.HSamp - 1) / p.HSamp * p.HSamp;
      p.ArrayHeight = (p.Height + p.VSamp - 1) / p.VSamp * p.VSamp;
      const size_t rowCoefficients = size_t(p.ArrayWidth) * DCTSIZE2;
      p.Coefficients.resize(rowCoefficients * size_t(p.ArrayHeight));
      p.Rows.resize(size_t(p.ArrayHeight));
      p.BlockRows.resize(size_t(p.ArrayHeight));
      for (size_t by = 0; by < p.Rows.size(); ++by) {
        p.Rows[by] = p.Coefficients.data() + by * rowCoefficients;
        p.BlockRows[by] = reinterpret_cast<JBLOCKROW>(p.Rows[by]);
      }
      blocks[c].WidthInBlocks = p.Width;
      blocks[c].HeightInBlocks = p.Height;
      blocks[c].Rows = p.Rows.data();
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    return "JPEG coding out of memory";
  }
  ReserveOutput(bmp, out);
  const int mcuRows = (height + JpegMcuRowHeight(colour) - 1) / JpegMcuRowHeight(colour);
  TCoefficientRows rows(bmp, colour, blocks, mcuRows);
  TPlaneAccess access;
  access.Planes = plane;
  access.Count = planes;
  access.Rows = &rows;
  return CodePlanes(bmp, coding, blocks, access, out);
}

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
    error = DecodeInto(FData.data(), FData.size(), int(Scale), Grayscale, Smoothing, MaxPixels, run ? &*run : nullptr,
                       picture, Damaged);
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
    TJpegCoding coding;
    coding.Quality = CompressionQuality;
    coding.Progressive = ProgressiveEncoding;
    coding.Grey = Grayscale;
    coding.Report = ReportProgress;
    // One thread codes fastest from rows (libjpeg's own vector code); with
    // more, the transform runs in bands beside the coding.
    const TBitmap& picture = direct ? FBitmap : converted;
    error = PixelThreadCount() > 1 && !InPixelBand() ? EncodeJpegBands(picture, coding, out)
                                                       : EncodeJpegRows(picture, coding, out);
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
