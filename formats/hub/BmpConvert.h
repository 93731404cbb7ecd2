#pragma once
// Conversions between the pictures the file formats deliver or expect and the
// program's working form: a 24-bit picture with a key colour or a 24-bit grey
// mask (255 transparent, 0 opaque). Colour and mask apart and together are in
// raster/pixels/AlphaSplit.h. Transparency kinds: 0 none, 1 key colour, 2 alpha.
#include "platform/Bitmap.h"
#include "platform/Graphic.h"

class TGIFImage;
class TPNGObject;

// The transparent colour conversions invent: red 0xCE, green 0xED, blue 0xDC.
constexpr TColor DefaultKeyColor = 0x00DCEDCE;

// The picture on a 24-bit bitmap of its size; a transparent picture leaves
// DefaultKeyColor where it is transparent, with the bitmap keyed on it.
void GraphicToBitmap24(const TGraphic& picture, TBitmap& target);

// The frame (frame 0 for an index out of range) as an 8-bit bitmap keyed on
// the colour of its transparent index. With uniqueKey, a transparent colour
// that other entries share, or an index outside the table, gets a colour of
// its own: DefaultKeyColor unless the table holds it, written into the
// picture's table when the index lies inside it.
void GifFrameToBitmap(TGIFImage& gif, TBitmap& target, int frameIndex, bool uniqueKey);
// The first frame on the logical screen at its offset, as the open/save hub
// reads a GIF: GifFrameToBitmap with a unique key. What the frame does not
// cover is transparent, or for an opaque frame the screen's background colour
// of the global table when there is one. A screen that leaves more than
// MaxGIFUnbackedPixels uncovered is not made: the frame stands alone.
void GifFirstFrameOnScreen(TGIFImage& gif, TBitmap& target);
// The table entry of the frame's transparent index takes the colour; nothing
// for a frame that is not transparent.
void SetGifTransparentColor(TGIFImage& gif, int frameIndex, TColor color);
// The picture's frame from a 32-bit bitmap or a transparent 24-bit one
// (nothing for any other): at most 256 colours, transparent where alpha is
// 128 or less or where the key colour was.
void BitmapToGifWithTransparency(const TBitmap& bitmap, TGIFImage& gif, bool dither, int reductionMethod);
// The same picture as a 24-bit bitmap of at most 256 colours keyed on its
// own key colour (DefaultKeyColor for a 32-bit one); pixels that reduce to the
// key colour are nudged.
void PrepareTransparentGifBitmap(const TBitmap& bitmap, TBitmap& target, bool dither, int reductionMethod);
// From 24-bit colour and mask: transparent where the mask is 129 or more.
void PrepareGifBitmapWithMask(const TBitmap& colour, const TBitmap& mask, TBitmap& target, int reductionMethod,
                              bool dither);

// Only for a 32-bit bitmap: its colour bytes as 24 bits.
void Bitmap32To24(const TBitmap& bitmap, TBitmap& target);
// Only for 24-bit colour and mask of one size: the colour in the PNG with an
// alpha plane of 255 - mask; with whiten, white where the mask is 255.
void BitmapToPngAlpha(const TBitmap& colour, const TBitmap& mask, TPNGObject& png, bool whiten);
// Only for a 32-bit bitmap: its colour and alpha in the PNG.
void Png32ToPngObject(const TBitmap& bitmap, TPNGObject& png);

// In place to 1, 4 or 8 bits for at most 2, 16 or 256 colours (nothing for
// a count outside 1..256 or an empty bitmap); a bitmap of 1, 4 or 8 bits no
// deeper than that is only widened. The key colour is kept.
void ReducePixelFormat(TBitmap& bitmap, int colorCount, bool optimized, bool dither);
// An 8-bit bitmap repacked as 4-bit with the first 16 palette entries.
void Pack8BitTo4Bit(TBitmap& bitmap);
// A keyed or 32-bit bitmap made opaque 24-bit over the background; the
// transparency kind it had (0 for any other bitmap, made 24-bit).
int FlattenTransparency(TBitmap& bitmap, TColor background);
