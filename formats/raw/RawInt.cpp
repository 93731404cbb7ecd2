/*
 * Turns camera RAW files into 24-bit bitmaps, embedded thumbnails or shot facts by driving LibRaw
 * through functions looked up at run time. Each public call builds a session that loads the
 * library and makes a handle, opens a file or buffer on it, copies the facts, then unpacks and
 * converts as needed. Error codes become EInvalidGraphic, and destructors undo the steps in
 * reverse order. The bound functions sit in one global that is not counted, so one session must
 * end before the next begins.
 */
#include "formats/raw/RawInt.h"

// Only LibRaw's types and constants: the functions are bound at run time.
#include <libraw/libraw.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "formats/hub/FormatRegistrations.h"
#include "platform/DynLib.h"
#include "platform/Exceptions.h"
#include "platform/Graphic.h"
#include "platform/Numerics.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "raster/pixels/FilterEvent.h"

// Two levels are needed because # does not expand its argument: with one, the file name would end
// in the macro's own name. If the constant were 7, the name would be "libraw_r.so.7".
#define QD_STRINGIFY2(x) #x
#define QD_STRINGIFY(x) QD_STRINGIFY2(x)
std::string RawLibraryName = "libraw_r.so." QD_STRINGIFY(LIBRAW_SHLIB_CURRENT);

namespace {

// 268,435,456 pixels, which is 768 MiB at three bytes each.
constexpr int64_t kMaxRawPixels = int64_t(1) << 28;  // as the other readers
// Stage of the library whose iterations show as progress.
constexpr int kProgressStage = 1024;

// The pointers are valid only while Lib stays open, so they live and are reset together with it.
struct TRawLibrary {
  TDynLib Lib;
  libraw_data_t* (*Init)(unsigned int) = nullptr;
  void (*Close)(libraw_data_t*) = nullptr;
  int (*OpenFile)(libraw_data_t*, const char*) = nullptr;
  int (*OpenBuffer)(libraw_data_t*, void*, size_t) = nullptr;
  int (*Unpack)(libraw_data_t*) = nullptr;
  int (*Process)(libraw_data_t*) = nullptr;
  void (*Recycle)(libraw_data_t*) = nullptr;
  int (*UnpackThumb)(libraw_data_t*) = nullptr;
  libraw_processed_image_t* (*MakeMemImage)(libraw_data_t*, int*) = nullptr;
  libraw_processed_image_t* (*MakeMemThumb)(libraw_data_t*, int*) = nullptr;
  void (*ClearMem)(libraw_processed_image_t*) = nullptr;
  void (*SetProgressHandler)(libraw_data_t*, progress_callback, void*) = nullptr;
  int (*VersionNumber)() = nullptr;
};

TRawLibrary Raw;

// A missing name leaves f null and returns false, which stops the && chain in LoadRawLibrary at
// that entry.
template <typename F>
bool Bind(F& f, const char* name) {
  f = Raw.Lib.Function<F>(name);
  return f != nullptr;
}

[[noreturn]] void RaiseCode(int code) {
  throw EInvalidGraphic("Error in decoding RAW image. Error code = " + std::to_string(code));
}

// Anything but success counts as failure, including the positive codes LibRaw uses for system
// errors.
void Check(int code) {
  if (code != LIBRAW_SUCCESS) RaiseCode(code);
}

// ---- progress

// The run the library's progress stage drives: begun at its first iteration,
// ended at its last, or on the way out when the decode stops before it.
using TRawProgress = std::optional<TProgressRun>;

// Returning 0 tells LibRaw to go on. With 3 expected, iteration 0 begins the run, 1 and 2 call
// Step(2) and Step(3), and 3 ends it. Exceptions are swallowed here because they must not unwind
// through the C library.
int ProgressHandler(void* data, enum LibRaw_progress stage, int iteration, int expected) {
  if (int(stage) != kProgressStage || !data) return 0;
  TRawProgress& run = *static_cast<TRawProgress*>(data);
  try {
    if (iteration == 0) {
      run.reset();
      run.emplace(expected);
    } else if (iteration == expected) {
      run.reset();
    } else if (run) {
      run->Step(iteration + 1);
    }
  } catch (...) {
    // Progress display never stops a decode.
  }
  return 0;
}

// ---- one decode: library loaded, handle open, all let go on every way out

class TRawSession {
 public:
  TRawSession() {
    if (!LoadRawLibrary()) throw EInvalidGraphic("DLL not loaded");
    FData = Raw.Init(0);
    if (!FData) {
      // The destructor does not run when a constructor throws, so the library is let go by hand.
      UnloadRawLibrary();
      RaiseCode(LIBRAW_UNSPECIFIED_ERROR);
    }
  }
  // The handle must be closed before unloading, as the closing functions live in the library
  // itself.
  ~TRawSession() {
    Raw.Recycle(FData);
    Raw.Close(FData);
    UnloadRawLibrary();
  }
  // A copy would close the same handle twice.
  TRawSession(const TRawSession&) = delete;
  TRawSession& operator=(const TRawSession&) = delete;
  libraw_data_t* operator->() const { return FData; }
  libraw_data_t* Data() const { return FData; }

 private:
  libraw_data_t* FData = nullptr;
};

// A file by name, or its bytes in memory.
struct TRawSource {
  // Borrowed pointers: a non-null FileName wins, otherwise Bytes must be set. What they point to
  // must outlast the session, since LibRaw goes back to a buffer after opening it.
  const std::string* FileName = nullptr;
  const std::vector<uint8_t>* Bytes = nullptr;
};

void OpenSource(TRawSession& session, const TRawSource& source) {
  if (source.FileName) {
    Check(Raw.OpenFile(session.Data(), source.FileName->c_str()));
  } else {
    // LibRaw only reads the buffer it is given.
    Check(Raw.OpenBuffer(session.Data(), const_cast<uint8_t*>(source.Bytes->data()), source.Bytes->size()));
  }
}

// The length is capped at the array's size, so a field filled to its last byte without a
// terminator is not read past its end.
std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// LibRaw answers 0 when the file states no shot time: no date then.
std::string DateTimeText(time_t t) {
  struct tm local {};
  if (t <= 0 || !localtime_r(&t, &local)) return "";
  char buf[128];
  // strftime returns 0 when the text does not fit and leaves buf unspecified, so the string is
  // built from n and comes out empty.
  const size_t n = std::strftime(buf, sizeof buf, "%x %X", &local);
  return std::string(buf, n);
}

// Needs an opened handle but no unpacking. The decoders call it first, so the facts are already
// filled in if a later step throws.
void FillInfos(const libraw_data_t& d, TRawInfos& infos) {
  infos.Width = d.sizes.width;
  infos.Height = d.sizes.height;
  infos.Make = Bounded(d.idata.make, sizeof d.idata.make);
  infos.Model = Bounded(d.idata.model, sizeof d.idata.model);
  infos.DateText = DateTimeText(d.other.timestamp);
  // Converting an out-of-range float to an integer is undefined, so it is clamped first: 1e10
  // becomes 2147483647.
  infos.IsoSpeed = int32_t(std::clamp<double>(Round(d.other.iso_speed), INT32_MIN, INT32_MAX));
  infos.Shutter = d.other.shutter;
  infos.Aperture = d.other.aperture;
  infos.FocalLength = d.other.focal_len;
}

// The library's memory picture, freed by the library.
struct TProcessedFree {
  // Calls through the global binding, so a picture must be destroyed before its session. Declaring
  // it after the session ensures that.
  void operator()(libraw_processed_image_t* p) const { Raw.ClearMem(p); }
};
using TProcessed = std::unique_ptr<libraw_processed_image_t, TProcessedFree>;

// Ownership is taken before the check, so a picture that comes with an error code is still freed.
// A null picture with a success code raises too.
TProcessed Made(libraw_processed_image_t* image, int code) {
  TProcessed owned(image);
  Check(code);
  if (!owned) RaiseCode(LIBRAW_UNSPECIFIED_ERROR);
  return owned;
}

// RGB or grey samples of 8 or 16 bits (the high byte kept) into a 24-bit picture.
void ProcessedToBitmap(const libraw_processed_image_t& image, TBitmap& target) {
  const int w = image.width, h = image.height, colors = image.colors, bytes = image.bits / 8;
  // Everything is checked before target is touched, in 64 bits so that the products cannot
  // overflow. A 6000 × 4000 RGB picture at 16 bits must bring at least 144,000,000 bytes.
  if (image.type != LIBRAW_IMAGE_BITMAP || (colors != 1 && colors != 3) || (image.bits != 8 && image.bits != 16) ||
      w == 0 || h == 0 || int64_t(w) * h > kMaxRawPixels ||
      uint64_t(image.data_size) < uint64_t(w) * uint64_t(h) * uint64_t(colors * bytes))
    RaiseCode(LIBRAW_UNSPECIFIED_ERROR);
  target.Clear();
  target.SetPixelFormat(pf24bit);
  target.SetSize(w, h);
  const size_t stride = size_t(w) * size_t(colors * bytes);
  // 16-bit samples are in the machine's order: the high byte comes second.
  static_assert(std::endian::native == std::endian::little);
  // Offset of the byte kept from each sample: 0 for 8 bits, 1 for 16. A 16-bit RGB pixel takes
  // bytes 1, 3 and 5 of its six, so 0x12AB, stored as AB 12, gives 0x12.
  const int high = bytes - 1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = image.data + size_t(y) * stride;
    uint8_t* dst = target.ScanLine(y);
    for (int x = 0; x < w; ++x, dst += 3, src += colors * bytes) {
      const uint8_t r = src[high];
      // Grey has a single sample, repeated in all three channels.
      const uint8_t g = colors == 3 ? src[bytes + high] : r;
      const uint8_t b = colors == 3 ? src[2 * bytes + high] : r;
      dst[0] = b, dst[1] = g, dst[2] = r;
    }
  }
}

// Camera or automatic white balance, sRGB, AHD interpolation, clipped highlights.
void SetProcessingOptions(libraw_data_t& d, int flags) {
  d.params.output_color = 1;
  d.params.user_qual = 3;
  d.params.highlight = 0;
  if (flags & RawCameraWhiteBalance) {
    d.params.use_camera_wb = 1;
  } else {
    d.params.use_auto_wb = 1;
  }
  d.params.output_bps = (flags & RawEightBits) ? 8 : 16;
}

void DecodeFull(const TRawSource& source, TBitmap& target, int flags, TRawInfos& infos) {
  TRawSession session;
  OpenSource(session, source);
  FillInfos(*session.Data(), infos);
  Check(Raw.Unpack(session.Data()));
  SetProcessingOptions(*session.Data(), flags);
  TRawProgress progress;
  // The library keeps the address of progress, so that variable must stay alive while Process
  // runs.
  Raw.SetProgressHandler(session.Data(), ProgressHandler, &progress);
  Check(Raw.Process(session.Data()));
  int code = LIBRAW_SUCCESS;
  TProcessed image = Made(Raw.MakeMemImage(session.Data(), &code), code);
  ProcessedToBitmap(*image, target);
}

// Only the embedded preview is unpacked, so the costly sensor decode is skipped.
void DecodeThumbnail(const TRawSource& source, TBitmap& target, TRawInfos& infos) {
  TRawSession session;
  OpenSource(session, source);
  FillInfos(*session.Data(), infos);
  Check(Raw.UnpackThumb(session.Data()));
  if (session->thumbnail.tformat == LIBRAW_THUMBNAIL_UNKNOWN) RaiseCode(LIBRAW_UNSUPPORTED_THUMBNAIL);
  int code = LIBRAW_SUCCESS;
  TProcessed thumb = Made(Raw.MakeMemThumb(session.Data(), &code), code);
  // A JPEG preview arrives still compressed and goes through the registered JPEG class; other
  // pictures arrive as plain samples.
  if (thumb->type == LIBRAW_IMAGE_JPEG) {
    std::unique_ptr<TGraphic> jpeg = HubClass(hcJpeg)->Create();
    jpeg->PreviewMode = true;
    TBytesReadStream stream(thumb->data, thumb->data_size);
    jpeg->LoadFromStream(stream);
    jpeg->AssignTo(target);
    // Gives this branch the same 24-bit result as ProcessedToBitmap, whatever format AssignTo
    // left.
    target.SetPixelFormat(pf24bit);
  } else {
    ProcessedToBitmap(*thumb, target);
  }
}

}  // namespace

bool LoadRawLibrary() {
  // Starts from an empty binding, so no pointer from an earlier load can survive a failed one.
  UnloadRawLibrary();
  const bool opened = RawLibraryName.find('/') == std::string::npos ? Raw.Lib.OpenSystem(RawLibraryName)
                                                                    : Raw.Lib.Open(RawLibraryName);
  if (!opened) return false;
  const bool bound = Bind(Raw.Init, "libraw_init") && Bind(Raw.Close, "libraw_close") &&
                     Bind(Raw.OpenFile, "libraw_open_file") && Bind(Raw.OpenBuffer, "libraw_open_buffer") &&
                     Bind(Raw.Unpack, "libraw_unpack") && Bind(Raw.Process, "libraw_dcraw_process") &&
                     Bind(Raw.Recycle, "libraw_recycle") && Bind(Raw.UnpackThumb, "libraw_unpack_thumb") &&
                     Bind(Raw.MakeMemImage, "libraw_dcraw_make_mem_image") &&
                     Bind(Raw.MakeMemThumb, "libraw_dcraw_make_mem_thumb") &&
                     Bind(Raw.ClearMem, "libraw_dcraw_clear_mem") &&
                     Bind(Raw.SetProgressHandler, "libraw_set_progress_handler") &&
                     Bind(Raw.VersionNumber, "libraw_versionNumber");
  // The handle's data block is read and written in place: only the layout
  // of the version this program was built against will do.
  if (!bound || (Raw.VersionNumber() & 0xFFFF00) != (LIBRAW_VERSION & 0xFFFF00)) {
    // Drops a partial binding as well. The mask ignores the lowest byte, the patch number:
    // 0x010203 and 0x010207 match, 0x010300 does not. An incomplete binding is caught first, so
    // VersionNumber is never called through null.
    UnloadRawLibrary();
    return false;
  }
  return true;
}

// Assigning a fresh struct nulls every pointer along with replacing Lib.
void UnloadRawLibrary() { Raw = TRawLibrary{}; }

void DecodeRawFile(const std::string& fileName, TBitmap& target, int flags, TRawInfos& infos) {
  DecodeFull({&fileName, nullptr}, target, flags, infos);
}

void DecodeRawThumbnail(const std::string& fileName, TBitmap& target, TRawInfos& infos) {
  DecodeThumbnail({&fileName, nullptr}, target, infos);
}

void DecodeRawBuffer(const std::vector<uint8_t>& bytes, TBitmap& target, int flags, TRawInfos& infos) {
  DecodeFull({nullptr, &bytes}, target, flags, infos);
}

void DecodeRawThumbnailBuffer(const std::vector<uint8_t>& bytes, TBitmap& target, TRawInfos& infos) {
  DecodeThumbnail({nullptr, &bytes}, target, infos);
}

// Stops after opening, as the facts need no pixel data.
void ReadRawInfos(const std::string& fileName, TRawInfos& infos) {
  TRawSession session;
  OpenSource(session, {&fileName, nullptr});
  FillInfos(*session.Data(), infos);
}

void GetRawInfoText(const std::string& fileName, std::string& text) {
  TRawInfos infos;
  ReadRawInfos(fileName, infos);
  // Cleared only after the read succeeded, so text keeps its old content when ReadRawInfos throws.
  text.clear();
  for (const std::string* field : {&infos.Make, &infos.Model, &infos.DateText}) {
    const std::string line = Trim(ControlCharsToSpaces(RemoveQuotes(*field)));
    if (line.empty()) continue;
    // The separator goes in only before a later line, so an empty model gives maker, "\r", date
    // with no blank line.
    if (!text.empty()) text += '\r';
    text += line;
  }
}
