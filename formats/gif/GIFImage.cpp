/*
 * Reads, edits and writes GIF pictures, with separate classes for colour tables, header,
 * extensions, frames and trailer. Loading copies the rest of the stream into memory and parses it
 * through a TGIFReader: header first, then frames, each taking in the extensions that stand before
 * its image. Colour tables report edits through Changed, which for a local table drops the frame's
 * rendering and cached palette. A frame's ControlExtension points into its own extension list and
 * is set by the extension's constructor. Saving derives version, depth and table flags from the
 * frames and tables.
 */
#include "formats/gif/GIFImage.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "formats/gif/GIFCoding.h"
#include "formats/gif/internal/GIFSort.h"

namespace {

constexpr uint8_t ExtensionIntroducer = 0x21;  // "!"
constexpr uint8_t ImageSeparator = 0x2C;       // ","
constexpr uint8_t Trailer = 0x3B;              // ";"

TGIFColor ToGIFColor(TColor c) { return {uint8_t(GetRValue(c)), uint8_t(GetGValue(c)), uint8_t(GetBValue(c))}; }
TColor ToColor(const TGIFColor& c) { return RGB(c.Red, c.Green, c.Blue); }

// Bits needed for a table of count entries (0 for none).
int BitsForCount(int count) {
  if (count <= 0) return 0;
  // Starts at 1, so a table of one colour still needs a bit. Five colours give 3, as 4 is too few
  // and 8 is enough.
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return bits;
}

// Each sub-block becomes one line of text, cut at its first zero byte. A zero size ends the text;
// if the data stop before a size byte, the lines read so far are kept.
void ReadText(TGIFReader& reader, TGIFText& text) {
  uint8_t size;
  if (!reader.ReadByte(size)) return;
  while (size != 0) {
    char buffer[255];
    reader.ReadExact(buffer, size);
    text.emplace_back(buffer, strnlen(buffer, size));
    if (!reader.ReadByte(size)) return;
  }
}

void WriteText(TStream& stream, const TGIFText& text) {
  for (const std::string& line : text) {
    // Sub-blocks hold at most 255 bytes, so a line of 600 is written as 255, 255 and 90 and reads
    // back as three lines. An empty line writes nothing, because a zero size would end the text
    // early.
    for (size_t pos = 0; pos < line.size(); pos += 255) {
      const size_t n = std::min<size_t>(255, line.size() - pos);
      WriteU8(stream, uint8_t(n));
      stream.WriteBuffer(line.data() + pos, int64_t(n));
    }
  }
  WriteU8(stream, 0);
}

}  // namespace

// --- Item ---

void TGIFItem::ReportItemWarning(int severity, const std::string& message) {
  if (FImage) FImage->ReportWarning(this, severity, message);
}

// Takes all remaining bytes of the stream, then sets the position back to just behind what the
// item used, so that other data can follow it.
void TGIFItem::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  const std::vector<uint8_t> bytes = TGIFReader::TakeStream(stream);
  TGIFReader reader(bytes.data(), bytes.size());
  Read(reader);
  stream.SetPosition(start + reader.Position());
}

void TGIFItem::SaveToFile(const std::string& name) {
  TSafeFileStream stream(name);
  SaveToStream(stream);
  // Reached only if saving threw nothing.
  stream.Commit();
}

void TGIFItem::LoadFromFile(const std::string& name) {
  TFileStream stream(name, fmOpenRead);
  LoadFromStream(stream);
}

std::vector<uint8_t> TGIFReader::TakeStream(TStream& stream) {
  const int64_t remaining = stream.Remaining();
  // Checked before the buffer is allocated, so an oversized stream costs no memory.
  if (remaining > MaxGIFFileSize) throw GIFException("GIF data too large");
  std::vector<uint8_t> bytes(size_t(remaining > 0 ? remaining : 0));
  // A short read shrinks the buffer to the bytes that really arrived.
  if (!bytes.empty()) bytes.resize(size_t(stream.Read(bytes.data(), int64_t(bytes.size()))));
  return bytes;
}

// --- Colour tables ---

void TGIFColorMap::Warning(const std::string& message) {
  if (FOwner) FOwner->ReportItemWarning(1, message);
}

// Capacity only grows here, to 16 entries and then in steps of 32: 17 gives 32, 33 gives 64, and
// 256 is the limit. Entries between FCount and the capacity are spare.
void TGIFColorMap::SetCapacity(int count) {
  if (count <= Capacity()) return;
  int capacity = count <= 16 ? 16 : (count + 31) / 32 * 32;
  if (capacity > 256) capacity = 256;
  FEntries.resize(size_t(capacity));
}

// Adds the colour even if the table already has it; FindOrAppendColor avoids duplicates. The new
// entry may break the order by use, so the sorted mark is cleared.
int TGIFColorMap::AppendColor(TColor color) {
  if (FCount >= 256) throw GIFException("Color table overflow");
  SetCapacity(FCount + 1);
  FEntries[size_t(FCount)] = ToGIFColor(color);
  ++FCount;
  FSorted = false;
  Changed();
  return FCount - 1;
}

// A sorted table has its most used colours in front and is searched from there; an unsorted one is
// searched from the newest entry. With duplicate colours the two ways can return different
// indices.
int TGIFColorMap::FindColor(TColor color) const {
  const TGIFColor c = ToGIFColor(color);
  if (FSorted) {
    for (int i = 0; i < FCount; ++i)
      if (FEntries[size_t(i)] == c) return i;
  } else {
    for (int i = FCount - 1; i >= 0; --i)
      if (FEntries[size_t(i)] == c) return i;
  }
  return -1;
}

int TGIFColorMap::FindOrAppendColor(TColor color) {
  const int index = FindColor(color);
  return index >= 0 ? index : AppendColor(color);
}

// Later entries move down by one, and a blank is added at the end to keep the capacity. Pixels are
// not renumbered here, so a caller removing an entry from the middle must see to that.
void TGIFColorMap::RemoveColor(int index) {
  if (index < 0 || index >= FCount) throw GIFException("Invalid color index");
  FEntries.erase(FEntries.begin() + index);
  FEntries.emplace_back();
  --FCount;
  FSorted = false;
  Changed();
}

// A wrong index gives a warning and entry 0, which lets damaged pictures still be shown.
// SetColorAt throws instead, as writing to entry 0 would change a valid colour.
TColor TGIFColorMap::ColorAt(int index) {
  if (FCount == 0) throw GIFException("Color table is empty");
  if (index < 0 || index >= FCount) {
    Warning("Invalid color index");
    index = 0;
  }
  return ToColor(FEntries[size_t(index)]);
}

void TGIFColorMap::SetColorAt(int index, TColor color) {
  if (index < 0 || index >= FCount) throw GIFException("Invalid color index");
  FEntries[size_t(index)] = ToGIFColor(color);
  Changed();
}

void TGIFColorMap::TakePalette(const TPaletteEntries& palette) {
  Clear();
  if (palette.empty()) return;
  // Palette entries beyond the 256th are ignored.
  const int count = std::min<int>(int(palette.size()), 256);
  SetCapacity(count);
  for (int i = 0; i < count; ++i)
    FEntries[size_t(i)] = {palette[size_t(i)].rgbRed, palette[size_t(i)].rgbGreen, palette[size_t(i)].rgbBlue};
  FCount = count;
  Changed();
}

void TGIFColorMap::TakeRgbQuads(const TRGBQuad* quads, int count) {
  Clear();
  count = std::clamp(count, 0, 256);
  SetCapacity(count);
  for (int i = 0; i < count; ++i) FEntries[size_t(i)] = {quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue};
  FCount = count;
  Changed();
}

void TGIFColorMap::TakeRgbTriples(const uint8_t* triples, int count) {
  Clear();
  count = std::clamp(count, 0, 256);
  SetCapacity(count);
  for (int i = 0; i < count; ++i) FEntries[size_t(i)] = {triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]};
  FCount = count;
  Changed();
}

TPaletteEntries TGIFColorMap::MakePalette() const {
  TPaletteEntries palette(static_cast<size_t>(FCount));
  for (int i = 0; i < FCount; ++i) {
    const TGIFColor& c = FEntries[size_t(i)];
    // TRGBQuad holds blue first, then green, red and a reserved byte.
    palette[size_t(i)] = {c.Blue, c.Green, c.Red, 0};
  }
  return palette;
}

int TGIFColorMap::BitsNeeded() const { return BitsForCount(FCount); }

void TGIFColorMap::Assign(const TGIFColorMap& source) {
  if (&source == this) return;
  FEntries = source.FEntries;
  FCount = source.FCount;
  FSorted = source.FSorted;
  Changed();
}

// The format allows only powers of two as table sizes, so the rest is filled with black: 5 colours
// are written as 8 entries, 24 bytes. An empty table writes nothing.
void TGIFColorMap::SaveToStream(TStream& stream) const {
  if (FCount == 0) return;
  const int total = 1 << BitsNeeded();
  std::vector<uint8_t> bytes(size_t(total) * 3, 0);
  // Relies on TGIFColor being exactly three bytes in the order red, green, blue; Read depends on
  // the same layout.
  std::memcpy(bytes.data(), FEntries.data(), size_t(FCount) * 3);
  stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void TGIFColorMap::Read(TGIFReader& reader, int count) {
  Clear();
  SetCapacity(count);
  reader.ReadExact(FEntries.data(), int64_t(count) * 3);
  FCount = count;
  Changed();
}

// Does not call Changed. TGIFSubImage::Clear therefore drops the frame's rendering and palette
// itself.
void TGIFColorMap::Clear() {
  FEntries.clear();
  FCount = 0;
  FSorted = false;
}

namespace {
// Keeps a colour's old index beside its use count, so the old position is still known after
// sorting.
struct TUse {
  int64_t Count;
  int Index;
};
}  // namespace

// Puts the most used colours first, renumbers the pixels to match and cuts off unused colours.
// With use counts 2, 0 and 9 the old indices 2, 0, 1 become 0, 1, 2, and the table shrinks to two
// entries. Returns false if there was nothing to sort.
bool TGIFColorMap::SortByUse() {
  if (FCount < 2 || !CanSort()) return false;
  FSorted = true;
  std::array<int64_t, 256> uses{};
  CountUses(uses);
  std::vector<TUse> order(static_cast<size_t>(FCount));
  for (int i = 0; i < FCount; ++i) order[size_t(i)] = {uses[size_t(i)], i};
  SortDescending(order, 0, FCount - 1, [](const TUse& u) { return u.Count; });
  bool inOrder = true;
  for (int i = 0; i < FCount; ++i) inOrder = inOrder && order[size_t(i)].Index == i;
  // A table already in order is left whole, unused entries included, and Changed is not called.
  if (inOrder) return true;
  // Indices beyond the table keep their value.
  std::array<uint8_t, 256> newIndex;
  for (int i = 0; i < 256; ++i) newIndex[size_t(i)] = uint8_t(i);
  std::vector<TGIFColor> entries(FEntries.size());
  int used = FCount;
  for (int pos = 0; pos < FCount; ++pos) {
    const TUse& u = order[size_t(pos)];
    newIndex[size_t(u.Index)] = uint8_t(pos);
    entries[size_t(pos)] = FEntries[size_t(u.Index)];
    // Counts descend, so the first zero marks the end of the used colours; the second condition
    // keeps later zeros from moving that mark.
    if (u.Count == 0 && used == FCount) used = pos;
  }
  // Runs while the old count is still in place, because the global table finds its frames through
  // EffectiveColorTable, which looks at the count.
  Renumber(newIndex);
  FEntries = std::move(entries);
  FCount = used;
  Changed();
  return true;
}

void TGIFGlobalColorMap::CountUses(std::array<int64_t, 256>& counts) {
  TGIFImage* image = FOwner->Image();
  for (int f = 0; f < image->Images().Count(); ++f) {
    TGIFSubImage* frame = image->Images()[f];
    // Frames with their own colours do not use this table, so their pixel values say nothing about
    // it.
    if (frame->IsEmpty() || &frame->EffectiveColorTable() != this) continue;
    const uint8_t* p = frame->Data();
    const size_t n = size_t(frame->Width()) * size_t(frame->Height());
    for (size_t i = 0; i < n; ++i) ++counts[p[i]];
  }
}

namespace {
void RenumberFrame(TGIFSubImage* frame, const std::array<uint8_t, 256>& newIndex) {
  if (!frame->IsEmpty()) {
    uint8_t* p = frame->Data();
    const size_t n = size_t(frame->Width()) * size_t(frame->Height());
    for (size_t i = 0; i < n; ++i) p[i] = newIndex[p[i]];
  }
  // The transparent index has to move together with the pixels; otherwise another colour would
  // turn transparent.
  if (frame->Transparent && frame->ControlExtension)
    frame->ControlExtension->TransparentIndex = newIndex[frame->ControlExtension->TransparentIndex];
}
}  // namespace

void TGIFGlobalColorMap::Renumber(const std::array<uint8_t, 256>& newIndex) {
  TGIFImage* image = FOwner->Image();
  for (int f = 0; f < image->Images().Count(); ++f) {
    TGIFSubImage* frame = image->Images()[f];
    if (&frame->EffectiveColorTable() == this) RenumberFrame(frame, newIndex);
  }
}

// Without frames there are no pixels to count, and so no order by use.
bool TGIFGlobalColorMap::CanSort() const { return FOwner->Image()->Images().Count() > 0; }

void TGIFGlobalColorMap::Changed() { FOwner->Image()->GlobalColorMapChanged(); }

TGIFLocalColorMap::TGIFLocalColorMap(TGIFSubImage* frame) : TGIFColorMap(frame), FFrame(frame) {}

void TGIFLocalColorMap::CountUses(std::array<int64_t, 256>& counts) {
  if (FFrame->IsEmpty()) return;
  const uint8_t* p = FFrame->Data();
  const size_t n = size_t(FFrame->Width()) * size_t(FFrame->Height());
  for (size_t i = 0; i < n; ++i) ++counts[p[i]];
}

void TGIFLocalColorMap::Renumber(const std::array<uint8_t, 256>& newIndex) { RenumberFrame(FFrame, newIndex); }

// Makes the frame drop its rendering and cached palette, which were made from the old colours.
void TGIFLocalColorMap::Changed() { FFrame->ColorMapChanged(); }

// --- Header ---

void TGIFHeader::Clear() {
  FColorMap.Clear();
  Width = Height = 0;
  Packed = BackgroundColorIndex = AspectRatio = 0;
}

void TGIFHeader::Assign(const TGIFHeader& source) {
  if (&source == this) return;
  FColorMap.Assign(source.FColorMap);
  Width = source.Width;
  Height = source.Height;
  Packed = source.Packed;
  BackgroundColorIndex = source.BackgroundColorIndex;
  AspectRatio = source.AspectRatio;
}

void TGIFHeader::Assign(const TGIFColorMap& source) {
  FColorMap.Clear();
  FColorMap.Assign(source);
}

// A sorted table or an aspect ratio needs version 2, written as GIF89a; otherwise 1, written as
// GIF87a, is enough.
int TGIFHeader::RequiredVersion() const { return FColorMap.Sorted() || AspectRatio != 0 ? 2 : 1; }

void TGIFHeader::SaveToStream(TStream& stream) {
  const int version = FImage->Version();
  // Version is 0 for a picture without frames, so such a picture cannot be saved. Nothing has been
  // written at this point.
  if (version == 0) throw GIFException("Unsupported GIF version");
  stream.WriteBuffer(version == 2 ? "GIF89a" : "GIF87a", 6);
  uint8_t packed = uint8_t((FImage->ColorResolution() << 4) & 0x70);
  if (FColorMap.Count() > 0) {
    packed |= 0x80;
    if (FColorMap.Sorted()) packed |= 0x08;
    // The field holds the bit count less one: 5 colours need 3 bits and store 2, which a reader
    // turns back into 2 << 2 = 8 entries.
    packed |= uint8_t((FColorMap.BitsNeeded() - 1) & 7);
  } else {
    // Without a global table the same three bits carry the picture's depth.
    packed |= uint8_t((FImage->BitsPerPixel() - 1) & 7);
  }
  Packed = packed;
  uint8_t d[7];
  PutU16LE(d, Width);
  PutU16LE(d + 2, Height);
  d[4] = Packed;
  d[5] = BackgroundColorIndex;
  d[6] = AspectRatio;
  stream.WriteBuffer(d, 7);
  if (Packed & 0x80) FColorMap.SaveToStream(stream);
}

void TGIFHeader::Read(TGIFReader& reader) {
  const int64_t start = reader.Position();
  char signature[6];
  reader.ReadExact(signature, 6);
  // Letters are accepted in either case, and the three version characters after them are not
  // checked.
  auto isGif = [&] {
    return std::toupper(uint8_t(signature[0])) == 'G' && std::toupper(uint8_t(signature[1])) == 'I' &&
           std::toupper(uint8_t(signature[2])) == 'F';
  };
  if (!isGif()) {
    // A 4-byte prefix before the signature is tolerated.
    reader.Seek(start + 4);
    reader.ReadExact(signature, 6);
    if (!isGif()) throw GIFException("Invalid GIF signature");
  }
  uint8_t d[7];
  reader.ReadExact(d, 7);
  Width = GetU16LE(d);
  Height = GetU16LE(d + 2);
  Packed = d[4];
  BackgroundColorIndex = d[5];
  AspectRatio = d[6];
  // The low three bits give the table size as 2 << n, from 2 entries for 0 to 256 for 7.
  if (Packed & 0x80)
    FColorMap.Read(reader, 2 << (Packed & 7));
  else
    FColorMap.Clear();
}

// --- Extensions ---

TGIFExtension::TGIFExtension(TGIFSubImage* frame) : TGIFItem(frame ? frame->Image() : nullptr), FFrame(frame) {}

// Writes the introducer and label shared by all extensions and leaves the rest to the descendant's
// WriteBody. Read mirrors this with ReadBody.
void TGIFExtension::SaveToStream(TStream& stream) {
  const uint8_t head[2] = {ExtensionIntroducer, GetLabel()};
  stream.WriteBuffer(head, 2);
  WriteBody(stream);
}

void TGIFExtension::Read(TGIFReader& reader) {
  uint8_t head[2] = {0, 0};
  // The bytes start as zero, so data that end too soon fail the introducer or label check below.
  reader.ReadSome(head, 2);
  if (head[0] != ExtensionIntroducer) throw GIFException("Invalid extension introducer");
  if (head[1] != GetLabel()) throw GIFException("Internal error: Extension Instance does not match Extension Label");
  ReadBody(reader);
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame) : TGIFExtension(frame) {
  // The first control extension of a frame stays the effective one; further ones are kept in the
  // list but do not replace it.
  if (FFrame && !FFrame->ControlExtension) FFrame->ControlExtension = this;
}

// Takes back what the extension told its frame, so that the frame is left neither marked
// transparent by it nor pointing to a destroyed object.
TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (!FFrame) return;
  if (Transparent()) FFrame->Transparent = false;
  if (FFrame->ControlExtension == this) FFrame->ControlExtension = nullptr;
}

// Keeps the flag bit here and the frame's own flag in step; rendering and pixel decoding look at
// the frame's flag.
void TGIFGraphicControlExtension::MarkTransparent(bool flag) {
  Packed = uint8_t(flag ? Packed | 0x01 : Packed & ~0x01);
  if (FFrame) FFrame->Transparent = flag;
}

// An index outside the frame's colours is replaced by 0 with a warning. With an empty table there
// is nothing to check against, so the index is taken as given.
void TGIFGraphicControlExtension::SetTransparentEntry(int index) {
  if (FFrame) {
    const TGIFColorMap& table = FFrame->EffectiveColorTable();
    if (table.Count() > 0 && index >= table.Count()) {
      ReportItemWarning(1, "Invalid color index");
      index = 0;
    }
  }
  TransparentIndex = uint8_t(index);
}

void TGIFGraphicControlExtension::WriteBody(TStream& stream) {
  uint8_t b[6] = {BlockSize, Packed, 0, 0, TransparentIndex, Terminator};
  PutU16LE(b + 2, Delay);
  stream.WriteBuffer(b, 6);
}

void TGIFGraphicControlExtension::ReadBody(TGIFReader& reader) {
  uint8_t b[6] = {};
  // A short block is accepted with a warning, its absent bytes read as zero.
  if (reader.ReadSome(b, 6) < 6) ReportItemWarning(1, "Premature end of data");
  BlockSize = b[0];
  Packed = b[1];
  Delay = GetU16LE(b + 2);
  TransparentIndex = b[4];
  Terminator = b[5];
  // Must be set while extensions are read, since the frame then fills its pixels with the
  // transparent index before decoding.
  if (Transparent() && FFrame) FFrame->Transparent = true;
}

void TGIFTextExtension::WriteBody(TStream& stream) {
  // One size byte and twelve bytes of fields; the text follows as sub-blocks of its own.
  uint8_t b[13] = {BlockSize};
  PutU16LE(b + 1, Left);
  PutU16LE(b + 3, Top);
  PutU16LE(b + 5, GridWidth);
  PutU16LE(b + 7, GridHeight);
  b[9] = CellWidth;
  b[10] = CellHeight;
  b[11] = ForegroundColorIndex;
  b[12] = BackgroundColorIndex;
  stream.WriteBuffer(b, 13);
  WriteText(stream, Text);
}

void TGIFTextExtension::ReadBody(TGIFReader& reader) {
  uint8_t b[13];
  reader.ReadExact(b, 13);
  BlockSize = b[0];
  Left = GetU16LE(b + 1);
  Top = GetU16LE(b + 3);
  GridWidth = GetU16LE(b + 5);
  GridHeight = GetU16LE(b + 7);
  CellWidth = b[9];
  CellHeight = b[10];
  ForegroundColorIndex = b[11];
  BackgroundColorIndex = b[12];
  ReadText(reader, Text);
}

void TGIFCommentExtension::WriteBody(TStream& stream) { WriteText(stream, Text); }
void TGIFCommentExtension::ReadBody(TGIFReader& reader) { ReadText(reader, Text); }

void TGIFApplicationExtension::SetIdentifier(const std::string& text) {
  // Shorter identifiers are padded with zero bytes and longer ones cut at 11.
  Identifier.fill(0);
  std::memcpy(Identifier.data(), text.data(), std::min<size_t>(text.size(), 11));
}

void TGIFApplicationExtension::WriteBody(TStream& stream) {
  WriteU8(stream, 11);
  stream.WriteBuffer(Identifier.data(), 11);
  WriteAppData(stream);
}

void TGIFApplicationExtension::ReadBody(TGIFReader& reader) {
  const int size = reader.ByteOrZero();
  if (size < 10) throw GIFException("Unsupported Application Extension block size");
  reader.ReadExact(Identifier.data(), 11);
  // A 10-byte identifier block: its 11th byte belongs to the data.
  reader.Seek(reader.Position() + size - 11);
  ReadAppData(reader);
}

void TGIFApplicationExtension::WriteAppData(TStream&) {}

// Only descendants know their data; an identifier block longer than 11 bytes
// ends up here.
void TGIFApplicationExtension::ReadAppData(TGIFReader&) {
  throw GIFException("Unsupported Application Extension block size");
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {
  SetIdentifier("NETSCAPE2.0");
}

void TGIFAppExtNSLoop::WriteAppData(TStream& stream) {
  const uint8_t loop[5] = {3, 1, uint8_t(LoopCount), uint8_t(LoopCount >> 8), 0};
  // Writes four of the five bytes: size 3, id 1 and the count, low byte first, so 300 becomes 44,
  // 1. The closing zero waits until after the optional buffering block.
  stream.WriteBuffer(loop, 4);
  if (BufferingSize != 0) {
    uint8_t b[6] = {5, 2};
    PutU32LE(b + 2, BufferingSize);
    stream.WriteBuffer(b, 6);
  }
  WriteU8(stream, 0);
}

void TGIFAppExtNSLoop::ReadAppData(TGIFReader& reader) {
  for (int size = reader.ByteOrZero(); size != 0; size = reader.ByteOrZero()) {
    // The size includes the id byte, so the end is worked out before the id is read. Seeking there
    // afterwards passes over surplus bytes and blocks with other ids.
    const int64_t blockEnd = reader.Position() + size;
    const int id = reader.ByteOrZero() & 7;
    if (id == 1) {
      // The id and a two-byte count need at least 3 bytes; the buffering size below needs 5.
      if (size < 3) throw GIFException("Invalid GIF data");
      uint8_t b[2] = {};
      reader.ReadSome(b, 2);
      LoopCount = GetU16LE(b);
    } else if (id == 2) {
      if (size < 5) throw GIFException("Invalid GIF data");
      uint8_t b[4] = {};
      reader.ReadSome(b, 4);
      BufferingSize = GetU32LE(b);
    }
    reader.Seek(blockEnd);
  }
}

// Writes the blocks with the same division they were read with, so unknown data survive loading
// and saving.
void TGIFUnknownAppExtension::WriteAppData(TStream& stream) {
  for (const TGIFBlock& block : Blocks) {
    WriteU8(stream, uint8_t(block.size()));
    stream.WriteBuffer(block.data(), int64_t(block.size()));
  }
  WriteU8(stream, 0);
}

void TGIFUnknownAppExtension::ReadAppData(TGIFReader& reader) {
  for (int size = reader.ByteOrZero(); size != 0; size = reader.ByteOrZero()) {
    TGIFBlock block(size_t(size), 0);
    reader.ReadExact(block.data(), size);
    Blocks.push_back(std::move(block));
  }
}

namespace {

enum class TExtensionKind { None, Text, Control, Comment, Application, Loop, UnknownApp };

// The class for the extension whose label is at the reader, refined for
// application extensions by their identifier block; the reader is left where
// it was.
TExtensionKind FindExtensionClass(TGIFReader& reader) {
  const int64_t start = reader.Position();
  TExtensionKind kind = TExtensionKind::None;
  uint8_t label;
  if (reader.ReadByte(label)) switch (label) {
      case 0x01: kind = TExtensionKind::Text; break;
      case 0xF9: kind = TExtensionKind::Control; break;
      case 0xFE: kind = TExtensionKind::Comment; break;
      case 0xFF: {
        // Remains the answer when the identifier block is neither 10 nor 11 bytes long. The plain
        // class then throws while reading it: below 10 in ReadBody, above 11 in ReadAppData.
        kind = TExtensionKind::Application;
        uint8_t id[11];
        const int size = reader.ByteOrZero();
        if (size == 11 && reader.ReadSome(id, 11) == 11) {
          // Both identifiers are followed by the same loop data, so one class serves them; the
          // identifier read is kept for saving.
          const bool loop = std::memcmp(id, "NETSCAPE2.0", 11) == 0 || std::memcmp(id, "ANIMEXTS1.0", 11) == 0;
          kind = loop ? TExtensionKind::Loop : TExtensionKind::UnknownApp;
        } else if (size == 10) {
          kind = reader.ReadSome(id, 10) == 10 ? TExtensionKind::UnknownApp : TExtensionKind::None;
        }
        break;
      }
      default: break;
    }
  reader.Seek(start);
  return kind;
}

// The constructors receive the frame, so a control extension is attached to it even before it is
// read or added to the list.
std::unique_ptr<TGIFExtension> CreateExtension(TExtensionKind kind, TGIFSubImage* frame) {
  switch (kind) {
    case TExtensionKind::Text: return std::make_unique<TGIFTextExtension>(frame);
    case TExtensionKind::Control: return std::make_unique<TGIFGraphicControlExtension>(frame);
    case TExtensionKind::Comment: return std::make_unique<TGIFCommentExtension>(frame);
    case TExtensionKind::Application: return std::make_unique<TGIFApplicationExtension>(frame);
    case TExtensionKind::Loop: return std::make_unique<TGIFAppExtNSLoop>(frame);
    case TExtensionKind::UnknownApp: return std::make_unique<TGIFUnknownAppExtension>(frame);
    case TExtensionKind::None: break;
  }
  return nullptr;
}

}  // namespace

// --- Frame ---

TGIFSubImage::TGIFSubImage(TGIFImage* image) : TGIFItem(image), FColorMap(this) {}

// Destructors of control extensions write to the frame's Transparent and ControlExtension, so the
// list is emptied before the members are destroyed.
TGIFSubImage::~TGIFSubImage() { FExtensions.Clear(); }

// Position, packed byte and separator keep their values, so a bitmap assigned to an existing frame
// stays where the frame was.
void TGIFSubImage::Clear() {
  FExtensions.Clear();
  FColorMap.Clear();
  FData.clear();
  FData.shrink_to_fit();
  FHeight = 0;
  FWidth = 0;
  Transparent = false;
  ControlExtension = nullptr;
  FHasDescriptor = false;
  DropRendering();
  FPaletteCache.clear();
}

int TGIFSubImage::BoundByIndex(int index) const {
  switch (index) {
    case 1: return FLeft;
    case 2: return FTop;
    case 3: return FWidth;
    case 4: return FHeight;
    default: return 0;
  }
}

void TGIFSubImage::SetBoundsByIndex(int index, int value) {
  switch (index) {
    case 1: SetFrameBounds(value, FTop, FWidth, FHeight); break;
    case 2: SetFrameBounds(FLeft, value, FWidth, FHeight); break;
    case 3: SetFrameBounds(FLeft, FTop, value, FHeight); break;
    case 4: SetFrameBounds(FLeft, FTop, FWidth, value); break;
    default: break;
  }
}

void TGIFSubImage::AllocatePixels(int width, int height) {
  // Computed in 64 bits: 65535 by 65535 is over four thousand million and would overflow an int
  // before the limit is checked.
  const int64_t pixels = int64_t(width) * height;
  if (pixels > MaxGIFFramePixels) throw GIFException("Image dimensions too large");
  FData.assign(size_t(pixels), 0);
}

void TGIFSubImage::SetFrameBounds(int left, int top, int width, int height) {
  left = std::clamp(left, 0, 0xFFFF);
  top = std::clamp(top, 0, 0xFFFF);
  width = std::clamp(width, 0, 0xFFFF);
  height = std::clamp(height, 0, 0xFFFF);
  // A new size discards the pixels and starts with zeros, while moving the frame keeps them.
  if (width != FWidth || height != FHeight) {
    DropRendering();
    FData.clear();
    FData.shrink_to_fit();
    if (width > 0 && height > 0) AllocatePixels(width, height);
  }
  FLeft = uint16_t(left);
  FTop = uint16_t(top);
  FWidth = uint16_t(width);
  FHeight = uint16_t(height);
  if (!FImage) return;
  bool warned = false;
  // The logical screen grows to hold the frame: left 10 and width 100 on a screen 80 wide make it
  // 110. A screen of width 0 grows without a warning, as its size was not set yet.
  if (FImage->Width() < left + width) {
    if (FImage->Width() > 0) {
      ReportItemWarning(1, "Image width too small for contained frames");
      warned = true;
    }
    FImage->Header().Width = uint16_t(std::min(left + width, 0xFFFF));
  }
  if (FImage->Height() < top + height) {
    if (FImage->Height() > 0) {
      ReportItemWarning(1, "Image height too small for contained frames");
      warned = true;
    }
    FImage->Header().Height = uint16_t(std::min(top + height, 0xFFFF));
  }
  if (warned) ReportItemWarning(1, "Image exceeds Logical Screen size");
}

uint8_t TGIFSubImage::PixelAt(int x, int y) const {
  if (IsEmpty()) throw GIFException("Image is empty");
  if (x < 0 || x >= FWidth || y < 0 || y >= FHeight) throw GIFException("Invalid pixel coordinates");
  return FData[size_t(y) * FWidth + size_t(x)];
}

// Gives direct access for writing. Changes made this way do not drop the rendering, so the caller
// must do so when finished, as Assign does.
uint8_t* TGIFSubImage::RowAt(int y) {
  if (IsEmpty()) throw GIFException("Image is empty");
  if (y < 0 || y >= FHeight) throw GIFException("Invalid pixel coordinates");
  return FData.data() + size_t(y) * FWidth;
}

// The frame's own colours come first, then the picture's. If both are empty, the frame's empty
// table is returned, so callers must be ready for a count of 0.
TGIFColorMap& TGIFSubImage::EffectiveColorTable() {
  if (FColorMap.Count() > 0 || !FImage || FImage->GlobalColorMap().Count() == 0) return FColorMap;
  return FImage->GlobalColorMap();
}

// Extensions belong to GIF89a, so a single one is enough to require version 2.
int TGIFSubImage::RequiredVersion() const { return FColorMap.Sorted() || FExtensions.Count() > 0 ? 2 : 1; }

void TGIFSubImage::SaveToStream(TStream& stream) { SaveToStream(stream, FImage ? FImage->BitsPerPixel() : 8); }

void TGIFSubImage::SaveToStream(TStream& stream, int pictureBitsPerPixel) {
  FExtensions.SaveToStream(stream);
  // An empty frame writes just its extensions, such as a closing comment.
  if (IsEmpty()) return;
  if (FColorMap.Count() > 0) {
    // Mask 0x58 keeps the interlace bit and two reserved bits. The table, sorted and size bits are
    // worked out afresh, since the colours may have changed since loading.
    Packed = uint8_t((Packed & 0x58) | 0x80 | (FColorMap.Sorted() ? 0x20 : 0) | ((FColorMap.BitsNeeded() - 1) & 7));
  } else {
    Packed &= 0x58;
  }
  uint8_t d[10];
  d[0] = Separator;
  PutU16LE(d + 1, FLeft);
  PutU16LE(d + 3, FTop);
  PutU16LE(d + 5, FWidth);
  PutU16LE(d + 7, FHeight);
  d[9] = Packed;
  stream.WriteBuffer(d, 10);
  FColorMap.SaveToStream(stream);
  int bits, colorCount;
  if (FColorMap.Count() > 0) {
    bits = FColorMap.BitsNeeded();
    colorCount = FColorMap.Count();
  } else {
    // Pixels that use the global table are coded with the picture's common depth, worked out once
    // by the caller.
    bits = pictureBitsPerPixel;
    colorCount = 1 << bits;
  }
  std::unique_ptr<TGIFEncoder> encoder;
  if (FImage && FImage->EncoderKind == 1)
    encoder = std::make_unique<TRLEEncoder>();
  else
    encoder = std::make_unique<TLZWEncoder>();
  encoder->EncodeFrame(stream, FData.data(), FWidth, FHeight, IsInterlaced(), bits, colorCount);
}

// Reads extensions until an image, the trailer, an unknown byte or the end of the data. The byte
// that stopped it is put back for the caller.
void TGIFSubImage::ReadExtensions(TGIFReader& reader) {
  uint8_t b;
  if (!reader.ReadByte(b)) return;
  while (b != ImageSeparator && b != Trailer) {
    if (b != ExtensionIntroducer) {
      ReportItemWarning(1, "Invalid extension introducer");
      break;
    }
    const TExtensionKind kind = FindExtensionClass(reader);
    // Returns to the introducer, which TGIFExtension::Read expects to check itself. It is also why
    // an unknown extension skips two bytes, introducer and label.
    reader.Back(1);
    if (kind == TExtensionKind::None) {
      // Unknown labels are passed over by their sub-blocks.
      reader.Skip(2);
      reader.SkipSubBlocks();
    } else {
      std::unique_ptr<TGIFExtension> extension = CreateExtension(kind, this);
      // If this throws, the extension is destroyed before it reaches the list, and its destructor
      // detaches it from the frame.
      extension->Read(reader);
      FExtensions.Add(std::move(extension));
    }
    if (!reader.ReadByte(b)) return;
  }
  reader.Back(1);
}

void TGIFSubImage::Read(TGIFReader& reader) {
  Clear();
  ReadExtensions(reader);
  uint8_t b;
  if (!reader.ReadByte(b)) return;
  reader.Back(1);
  // Extensions with no image after them make a frame without a descriptor, which the picture does
  // not count as an image.
  if (b == Trailer || b == 0) return;
  uint8_t d[10];
  reader.ReadExact(d, 10);
  FHasDescriptor = true;
  Separator = d[0];
  FLeft = GetU16LE(d + 1);
  FTop = GetU16LE(d + 3);
  int width = GetU16LE(d + 5);
  int height = GetU16LE(d + 7);
  Packed = d[9];
  // A frame with no size of its own takes that of the logical screen.
  if (width == 0 || height == 0) {
    width = FImage ? FImage->Width() : 0;
    height = FImage ? FImage->Height() : 0;
    ReportItemWarning(1, "Image exceeds Logical Screen size");
  }
  if (Packed & 0x80) FColorMap.Read(reader, 2 << (Packed & 7));
  const int64_t pixels = int64_t(width) * height;
  // Tested before anything is allocated, as the size comes straight from the data.
  if (pixels > MaxGIFFramePixels) throw GIFException("Image dimensions too large");
  // Pixels the data present cannot code keep the fill; a few tiny frames may
  // not claim a large buffer that way.
  const int64_t unbacked = std::max<int64_t>(0, pixels - GIFPixelsCodable(reader));
  // With a picture the limits cover the sum of its frames; a frame read alone is held to them by
  // itself.
  if (FImage)
    FImage->ChargePixels(pixels, unbacked);
  else if (unbacked > MaxGIFUnbackedPixels)
    throw GIFException("Premature end of data");
  // Set directly, because SetFrameBounds would enlarge the screen to fit the frame, while here
  // ClipToScreen cuts the frame to the screen.
  FWidth = uint16_t(width);
  FHeight = uint16_t(height);
  // Starts with the transparent index if there is one, so pixels the data do not reach stay
  // see-through.
  FData.assign(size_t(pixels), Transparent && ControlExtension ? ControlExtension->TransparentIndex : 0);
  DecodeGIFPixels(reader, FData.data(), width, height, IsInterlaced(),
                  [this](const std::string& message) { ReportItemWarning(1, message); });
  ClipToScreen();
}

// A frame reaching outside the logical screen keeps only the part inside it.
// A screen of no size is taken as not given and grows to hold the frame.
void TGIFSubImage::ClipToScreen() {
  if (!FImage || FWidth == 0 || FHeight == 0) return;
  TGIFHeader& header = FImage->Header();
  if (header.Width == 0 || header.Height == 0) {
    header.Width = uint16_t(std::min(FLeft + FWidth, 0xFFFF));
    header.Height = uint16_t(std::min(FTop + FHeight, 0xFFFF));
    ReportItemWarning(1, "Image exceeds Logical Screen size");
    return;
  }
  // On a screen 100 wide, a frame at 80 with width 50 ends at 100 and keeps 20 columns. The
  // frame's left and top stay as they are.
  const int right = std::min<int>(FLeft + FWidth, header.Width);
  const int bottom = std::min<int>(FTop + FHeight, header.Height);
  if (right == FLeft + FWidth && bottom == FTop + FHeight) return;
  ReportItemWarning(1, "Image exceeds Logical Screen size");
  // A frame starting at 120 on that screen would get a width of -20, which becomes 0.
  int width = std::max(0, right - FLeft);
  int height = std::max(0, bottom - FTop);
  // Wholly outside the screen: nothing is left to show.
  if (width == 0 || height == 0) width = height = 0;
  std::vector<uint8_t> clipped(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(clipped.data() + size_t(y) * width, FData.data() + size_t(y) * FWidth, size_t(width));
  FData = std::move(clipped);
  FWidth = uint16_t(width);
  FHeight = uint16_t(height);
  if (FData.empty()) FData.shrink_to_fit();
}

// --- Trailer ---

void TGIFTrailer::SaveToStream(TStream& stream) { WriteU8(stream, Trailer); }

void TGIFTrailer::Read(TGIFReader& reader) {
  uint8_t b;
  // Data that end without a trailer are accepted silently; a different byte in its place gives a
  // warning.
  if (reader.ReadByte(b) && b != Trailer) ReportItemWarning(1, "Invalid Image trailer");
}

// --- Picture ---

TGIFImage::TGIFImage() : FHeader(std::make_unique<TGIFHeader>(this)) {}

// Frames point back to the picture, so they are destroyed while its members still exist.
TGIFImage::~TGIFImage() { FFrames.Clear(); }

void TGIFImage::Clear() {
  FFrames.Clear();
  FHeader->Clear();
  FHeader->Packed = uint8_t(((ColorResolution() << 4) & 0x70) | ((BitsPerPixel() - 1) & 7));
  // The pixel limits apply to one load, so the totals start again from zero.
  FPixelsCharged = 0;
  FUnbackedCharged = 0;
  FImageCount = 0;
  FPaletteCache.clear();
}

// Refuses a width that would cut off a frame, unlike SetFrameBounds, which enlarges the screen
// instead. SetHeight works the same way.
void TGIFImage::SetWidth(int value) {
  for (int i = 0; i < FFrames.Count(); ++i)
    if (FFrames[i]->Left() + FFrames[i]->Width() > value)
      throw GIFException("Image width too small for contained frames");
  FHeader->Width = uint16_t(std::clamp(value, 0, 0xFFFF));
}

void TGIFImage::SetHeight(int value) {
  for (int i = 0; i < FFrames.Count(); ++i)
    if (FFrames[i]->Top() + FFrames[i]->Height() > value)
      throw GIFException("Image height too small for contained frames");
  FHeader->Height = uint16_t(std::clamp(value, 0, 0xFFFF));
}

int TGIFImage::Version() const {
  if (FFrames.Count() == 0) return 0;
  int version = FHeader->RequiredVersion();
  for (int i = 0; i < FFrames.Count(); ++i) version = std::max(version, FFrames[i]->RequiredVersion());
  return version;
}

// The largest need among the global table and the frames' own tables, so one depth serves every
// frame that lacks colours of its own.
int TGIFImage::BitsPerPixel() const {
  int bits = FHeader->ColorMap().BitsNeeded();
  for (int i = 0; i < FFrames.Count(); ++i) bits = std::max(bits, FFrames[i]->ColorMap().BitsNeeded());
  return bits;
}

int TGIFImage::ColorResolution() const { return BitsPerPixel() - 1; }

void TGIFImage::ReportWarning(void* sender, int severity, const std::string& message) {
  if (WarningHandler) WarningHandler(sender, severity, message);
}

// Called by a frame before it allocates, so many frames that are each within bounds cannot
// together exceed the totals. The second total covers pixels for which the data hold no codes.
void TGIFImage::ChargePixels(int64_t count, int64_t unbacked) {
  FPixelsCharged += count;
  if (FPixelsCharged > MaxGIFTotalPixels) throw GIFException("Image dimensions too large");
  FUnbackedCharged += unbacked;
  if (FUnbackedCharged > MaxGIFUnbackedPixels) throw GIFException("Premature end of data");
}

void TGIFImage::Read(TGIFReader& reader) {
  FHeader->Read(reader);
  // Passes over stray zero bytes between blocks. False means the data ended, which Read takes as a
  // normal end even without a trailer.
  auto skipZeros = [&](uint8_t& b) {
    do
      if (!reader.ReadByte(b)) return false;
    while (b == 0);
    return true;
  };
  uint8_t b;
  if (!skipZeros(b)) return;
  while (b != Trailer) {
    // The frame reads its first byte itself, so the byte tested here is put back.
    reader.Back(1);
    if (b != ExtensionIntroducer && b != ImageSeparator) {
      ReportWarning(this, 1, "Unknown GIF block type");
      break;
    }
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Read(reader);
    FImageCount += frame->HasImageDescriptor();
    // Added only once fully read: if Read throws, that frame is lost but the earlier ones remain
    // in the list.
    FFrames.Add(std::move(frame));
    if (!skipZeros(b)) return;
  }
  // The trailer was consumed by skipZeros and is put back for TGIFTrailer. After an unknown block
  // type the loop has already stepped back.
  if (b == Trailer) reader.Back(1);
  TGIFTrailer(this).Read(reader);
}

// The first image with the extensions before it; every later block is passed
// over by its sub-blocks, images counted.
void TGIFImage::ReadFirstFrame(TGIFReader& reader) {
  FHeader->Read(reader);
  uint8_t b;
  // Repeats because a frame can end without an image, for instance when a zero byte follows its
  // extensions. Reaching the trailer before an image throws.
  while (FImageCount == 0) {
    do
      if (!reader.ReadByte(b)) throw GIFException("Image is empty");
    while (b == 0);
    if (b != ExtensionIntroducer && b != ImageSeparator) throw GIFException("Image is empty");
    reader.Back(1);
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Read(reader);
    FImageCount += frame->HasImageDescriptor();
    FFrames.Add(std::move(frame));
  }
  bool warned = false;
  while (reader.ReadByte(b) && b != Trailer) {
    if (b == ExtensionIntroducer) {
      reader.Skip(1);
      reader.SkipSubBlocks();
    } else if (b == ImageSeparator) {
      ++FImageCount;
      uint8_t d[9] = {};
      reader.ReadSome(d, 9);
      // Skips a local colour table of three bytes per entry: size bits 7 give 3 << 8 = 768 bytes.
      if (d[8] & 0x80) reader.Skip(int64_t(3) << ((d[8] & 7) + 1));
      reader.Skip(1);  // minimum code size
      reader.SkipSubBlocks();
    } else if (b != 0 && !warned) {
      // Bytes that start no block are passed over one by one, as other
      // readers do, so frames after them still count.
      ReportWarning(this, 1, "Unknown GIF block type");
      warned = true;
    }
  }
}

void TGIFImage::LoadFromStream(TStream& stream) {
  ReportProgress(0, 0, "Loading...");
  Clear();
  const int64_t start = stream.Position();
  try {
    const std::vector<uint8_t> bytes = TGIFReader::TakeStream(stream);
    TGIFReader reader(bytes.data(), bytes.size());
    if (FirstFrameOnly)
      ReadFirstFrame(reader);
    else
      Read(reader);
    // Reader positions count from the first byte taken, so the start is added; the stream ends up
    // just behind the part that was parsed.
    stream.SetPosition(start + reader.Position());
  } catch (...) {
    // On failure the stream returns to where it was and the progress ends with 0, then the
    // exception goes on to the caller.
    stream.SetPosition(start);
    ReportProgress(2, 0, "Loading...");
    throw;
  }
  ReportProgress(2, 100, "Loading...");
}

void TGIFImage::SaveToStream(TStream& stream) {
  ReportProgress(0, 0, "Saving...");
  // Comes first and throws for a picture without frames, so nothing is written in that case.
  FHeader->SaveToStream(stream);
  // Worked out once: asking per frame would walk every frame for each one.
  const int bits = BitsPerPixel();
  for (int i = 0; i < FFrames.Count(); ++i) FFrames[i]->SaveToStream(stream, bits);
  TGIFTrailer(this).SaveToStream(stream);
  ReportProgress(2, 100, "Saving...");
}

void TGIFImage::LoadFromFile(const std::string& name) {
  TFileStream stream(name, fmOpenRead);
  LoadFromStream(stream);
}

void TGIFImage::SaveToFile(const std::string& name) {
  TSafeFileStream stream(name);
  SaveToStream(stream);
  // As the last step it is not reached when SaveToStream throws, for example for a picture without
  // frames.
  stream.Commit();
}
