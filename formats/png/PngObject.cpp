/*
 * Keeps a PNG as an ordered list of chunk objects, reads that list from a stream and writes it
 * back in list order. Loading empties the object, checks the signature, then creates, appends and
 * loads one chunk after another until IEND or until a chunk asks to stop. The header chunk,
 * expected at index 0, holds the picture planes, and the size, layout and row accessors go through
 * it. Chunks added by the program take another path, which picks their position from the chunks
 * already listed.
 */
#include "formats/png/PngObject.h"

#include <cstring>

#include "formats/png/internal/PngLayout.h"
#include "platform/Streams.h"

namespace {
constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
}

// ---------------------------------------------------------------------------
// Chunk list

TChunk* TPNGList::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[size_t(index)].get();
}

// Ownership passes to the caller, so a call whose result is ignored destroys the chunk.
std::unique_ptr<TChunk> TPNGList::RemoveItem(TChunk* item) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if (it->get() == item) {
      std::unique_ptr<TChunk> out = std::move(*it);
      FItems.erase(it);
      return out;
    }
  return nullptr;
}

int TPNGList::IndexOfName(const std::string& name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->Name() == name) return int(i);
  return -1;
}

TChunk* TPNGList::InsertAt(int index, std::unique_ptr<TChunk> chunk) {
  // Taken before the move empties the pointer; it stays valid when the vector grows, since only
  // the owning pointers move, not the chunks.
  TChunk* raw = chunk.get();
  FItems.insert(FItems.begin() + index, std::move(chunk));
  return raw;
}

TChunk* TPNGList::AddChunk(std::unique_ptr<TChunk> chunk) {
  const std::string name = chunk->ChunkName();
  const bool critical = name == "IHDR" || name == "IDAT" || name == "PLTE" || name == "IEND";
  if (critical && !FOwner->CreatingImage) RaisePngError<EPngError>(pnglang::EPNGCannotAddChunkText);
  if ((name == "gAMA" || name == "tRNS" || name == "pHYs") && IndexOfName(name) >= 0)
    RaisePngError<EPngError>(pnglang::EPNGCannotAddChunkText);
  const int ihdr = IndexOfName("IHDR");
  const int iend = IndexOfName("IEND");
  if ((ihdr < 0 || iend < 0) && !FOwner->CreatingImage)
    RaisePngError<EPngError>(pnglang::EPNGCannotAddInvalidImageText);
  const int idat = IndexOfName("IDAT");
  const int plte = IndexOfName("PLTE");
  const int end = iend >= 0 ? iend : Count();
  int at;
  // With IHDR, PLTE, IDAT, IEND listed, tEXt goes to index 1 and both tRNS and pHYs to index 2. A
  // missing IHDR counts as -1, which makes the first position 0. A new tEXt lands in front of
  // earlier ones.
  if (name == "gAMA" || name == "tEXt")
    at = ihdr + 1;
  else if (name == "tRNS")
    at = plte >= 0 ? plte + 1 : idat >= 0 ? idat : ihdr + 1;
  else if (name == "pHYs")
    at = idat >= 0 ? idat : end;  // without image data: before the end chunk
  else
    at = end;
  return InsertAt(at, std::move(chunk));
}

// ---------------------------------------------------------------------------
// Object

TPNGObject::TPNGObject() : ChunkList(this) { ResetGamma(); }

TPNGObject::~TPNGObject() = default;

// The tables have no initialisers of their own, so the constructor relies on this as much as Clear
// does.
void TPNGObject::ResetGamma() {
  for (int i = 0; i < 256; ++i) EncodeGamma[size_t(i)] = DecodeGamma[size_t(i)] = uint8_t(i);
}

void TPNGObject::Clear() {
  ChunkList.Clear();
  ResetGamma();
}

void TPNGObject::LoadFromStream(TStream& stream) {
  // The old content goes before the signature is checked, so a failed load does not keep it.
  Clear();
  TPngReader reader(stream);
  uint8_t signature[8];
  if (reader.Remaining() < 8) RaisePngError<EPNGInvalidFileHeader>(pnglang::EPNGInvalidFileHeaderText);
  reader.Read(signature, 8);
  if (std::memcmp(signature, kSignature, 8) != 0)
    RaisePngError<EPNGInvalidFileHeader>(pnglang::EPNGInvalidFileHeaderText);

  // One pass over the chunks in file order; each learns what it needs of
  // those before it from the context.
  TPngDecodeContext context{DecodeGamma, EncodeGamma, InterlaceKind};
  bool hasImageData = false;
  for (;;) {
    if (reader.Remaining() == 0) RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
    const TPngChunkHeader header = reader.ReadChunkHeader();
    const std::string& type = header.Type;
    const uint32_t size = header.Length;
    // Tested before the skip below, so that a leading cHRM is refused too.
    if (ChunkList.Count() == 0 && type != "IHDR")
      RaisePngError<EPNGIHDRNotFirst>(pnglang::EPNGIHDRNotFirstText);
    // A second header would describe a picture other than the one prepared.
    if (ChunkList.Count() > 0 && type == "IHDR") RaisePngError<EPngInvalidIHDR>(pnglang::EPNGInvalidIHDRText);
    // The skip covers the data and the 4-byte CRC; the 64-bit sum keeps a length near 2^32 from
    // wrapping.
    if (type == "cHRM" || (type == "IDAT" && hasImageData)) {
      reader.Skip(uint64_t(size) + 4);
      continue;
    }
    std::unique_ptr<TChunk> owned = CreateChunk(type, this);
    TChunk* chunk = owned.get();
    ChunkList.Add(std::move(owned));
    // Bit 0x20 is clear in a capital first letter, which marks a chunk as critical: an
    // unregistered "ABCD" raises, "abCD" is kept.
    if (!IsRegisteredChunk(type) && !(uint8_t(type[0]) & 0x20))
      RaisePngError<EPNGUnknownCriticalChunk>(pnglang::EPNGUnknownCriticalChunkText);
    const bool goOn = chunk->LoadChunk(context, reader, type, size);
    if (type == "IDAT") hasImageData = true;
    // Dropping the returned pointer frees the chunk, so its answer had to be saved in goOn first.
    if (chunk->Damaged()) ChunkList.RemoveItem(chunk);
    if (!goOn || type == "IEND") break;
  }
  if (!hasImageData) RaisePngError<EPNGNoImageData>(pnglang::EPNGNoImageDataText);
}

void TPNGObject::SaveToStream(TStream& stream) {
  stream.WriteBuffer(kSignature, 8);
  for (int i = 0; i < ChunkList.Count(); ++i) ChunkList.Item(i)->SaveChunk(stream);
}

bool TPNGObject::HasHeader() const {
  return ChunkList.Count() > 0 && typeid(*ChunkList.Item(0)) == typeid(TChunkIHDR);
}

TChunkIHDR& TPNGObject::HeaderChunk() const {
  if (!HasHeader()) RaisePngError<EPNGHeaderNotPresent>(pnglang::EPNGHeaderNotPresentText);
  return *static_cast<TChunkIHDR*>(ChunkList.Item(0));
}

int TPNGObject::GetWidth() const { return HasHeader() ? int(HeaderChunk().Width) : 0; }
int TPNGObject::GetHeight() const { return HasHeader() ? int(HeaderChunk().Height) : 0; }

void TPNGObject::SetPalette(const TPaletteEntries& entries) { HeaderChunk().InstallPalette(entries); }

void TPNGObject::RowLayout(size_t& rowBytes, size_t& pixelBytes) const {
  rowBytes = pixelBytes = 0;
  if (!HasHeader()) return;
  const TChunkIHDR& h = HeaderChunk();
  rowBytes = size_t(PngRowBytes(h.ColorType, h.BitDepth, h.Width));
  pixelBytes = PngPixelBytes(h.ColorType, h.BitDepth);
  // Pixels smaller than a byte count as one byte, the same floor SaveChunk uses for its filter
  // distance.
  if (pixelBytes == 0 && rowBytes) pixelBytes = 1;
}

int TPNGObject::TransparencyKind() const {
  const TChunkIHDR& h = HeaderChunk();
  const TChunktRNS* trns = ChunkList.FindChunk<TChunktRNS>();
  switch (h.ColorType) {
    case 0: case 2: return trns ? 1 : 0;
    // A palette picture counts as colour-keyed only while its tRNS has SingleKey set; otherwise
    // the entries carry their own alpha.
    case 3: return !trns ? 0 : trns->SingleKey ? 1 : 2;
    case 4: case 6: return 2;
    default: return 0;
  }
}

TColor TPNGObject::TransparentKeyColor() const {
  const TChunktRNS* trns = ChunkList.FindChunk<TChunktRNS>();
  return trns ? trns->KeyColor() : 0;
}

uint8_t* TPNGObject::PixelRow(int y) const { return HeaderChunk().ImageData.ScanLine(y); }

uint8_t* TPNGObject::LowByteRow(int y) const {
  TChunkIHDR& h = HeaderChunk();
  if (h.ExtraImageData.empty() || y < 0 || uint32_t(y) >= h.Height) return nullptr;
  // This plane shares the row stride of ImageData, whereas the alpha plane has exactly Width bytes
  // a row.
  return h.ExtraImageData.data() + size_t(y) * h.ImageData.RowBytes();
}

uint8_t* TPNGObject::AlphaRow(int y) const {
  TChunkIHDR& h = HeaderChunk();
  if (h.ImageAlpha.empty() || y < 0 || uint32_t(y) >= h.Height) return nullptr;
  return h.ImageAlpha.data() + size_t(y) * h.Width;
}
