/*
 * Supplies the pictures the benchmarks share, and a bare libjpeg decode to compare with. The
 * photograph and the mask are function-local statics: the first call decodes or derives them and
 * later calls return the same bitmap. That first call is slow, so a benchmark should make it
 * before its timed loop. The mask is made from the photograph and triggers its decode if needed.
 */
#include "BenchPhoto.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

const TBitmap& BenchPhoto() {
  static const TBitmap photo = [] {
    TBitmap b;
    std::FILE* f = std::fopen(QD_BENCH_PHOTO, "rb");
    if (!f) {
      std::fprintf(stderr, "cannot open %s\n", QD_BENCH_PHOTO);
      std::exit(1);
    }
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    // The standard handler ends the process on a fatal decoding error, so the calls below have no
    // error path.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Must come after jpeg_read_header, which sets the default output colour space, and before
    // jpeg_start_decompress, which fixes it.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    b.SetSize(int(cinfo.output_width), int(cinfo.output_height));
    // jpeg_read_scanlines advances output_scanline, which is both the loop's counter and the index
    // of the next row.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = b.ScanLine(int(cinfo.output_scanline));
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return b;
  }();
  return photo;
}

const TBitmap& BenchMask() {
  static const TBitmap mask = [] {
    TBitmap m = BenchPhoto();
    for (int y = 0; y < m.Height(); ++y) {
      uint8_t* p = m.ScanLine(y);
      for (int x = 0; x < m.Width(); ++x, p += 3) p[0] = p[2] = p[1];
    }
    return m;
  }();
  return mask;
}

void DecodeJpegWithLibjpeg(const std::vector<uint8_t>& bytes, unsigned scaleDenom, std::vector<uint8_t>& rows) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGR;
  cinfo.scale_num = 1;
  cinfo.scale_denom = scaleDenom;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t(cinfo.output_width) * 3;
  // The output size is known once decompression has started: 6000 x 4000 at scaleDenom 8 gives 750
  // x 500, a stride of 2250 bytes. A vector already large enough is not reallocated.
  rows.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rows.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}
