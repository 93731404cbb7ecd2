/*
 * Saves, loads, copies and renders the settings of a text layer. SaveToStream and LoadFromStream
 * walk the same fields in the same order with nothing in the data to mark a field, so a change in
 * one needs the same change in the other. Render draws nothing itself: it hands the layer to the
 * updater held in a file-wide pointer.
 */
#include "document/TextData.h"

#include "document/StoredStrings.h"
#include "platform/Exceptions.h"

namespace {

TTextLayerUpdater* InstalledUpdater = nullptr;

}  // namespace

void TTextData::Assign(const TLayerData* Source) {
  // Null, other kinds of layer data and the object itself are skipped and leave this data
  // unchanged.
  if (const auto* Text = dynamic_cast<const TTextData*>(Source); Text && Text != this) *this = *Text;
}

void TTextData::SaveToStream(TStream& S) const {
  WriteU8(S, Reserved1);
  WriteStoredString(S, FontName);
  WriteI16LE(S, FontSize);
  WriteI16LE(S, FontType);
  WriteI32LE(S, TextColor);
  WriteI16LE(S, Alignment);
  WriteI16LE(S, SpacingX);
  WriteU8(S, FontStyle);
  WriteI16LE(S, Angle);
  WriteI16LE(S, SpacingY);
  WriteU8(S, Smooth);
  WriteU8(S, Outline);
  WriteI32LE(S, Opacity);
  WriteU8(S, Shadow);
  WriteI32LE(S, ShadowColor);
  WriteI32LE(S, ShadowDX);
  WriteI32LE(S, ShadowDY);
  WriteI32LE(S, ShadowOpacity);
  WriteI32LE(S, ShadowBlur);
  WriteU8(S, ShadowDiffusion);
  WriteI32LE(S, OutlineColor);
  WriteI32LE(S, Blur);
  WriteU8(S, Negative);
  WriteU8(S, Bevel);
  WriteU8(S, UsePattern);
  WriteStoredString(S, PatternFile);
  WriteI32LE(S, int32_t(Lines.size()));
  // An empty line still takes its 4-byte length, which is what LoadFromStream checks the count
  // against.
  for (const std::string& Line : Lines) WriteStoredString(S, Line);
  WriteI32LE(S, Reserved2);
  WriteI32LE(S, Reserved3);
}

void TTextData::LoadFromStream(TStream& S) {
  // Read into a copy so that a damaged record leaves the data as it was.
  TTextData D;
  D.Reserved1 = ReadU8(S);
  D.FontName = ReadStoredString(S);
  D.FontSize = ReadI16LE(S);
  D.FontType = ReadI16LE(S);
  D.TextColor = ReadI32LE(S);
  D.Alignment = ReadI16LE(S);
  D.SpacingX = ReadI16LE(S);
  D.FontStyle = ReadU8(S);
  D.Angle = ReadI16LE(S);
  D.SpacingY = ReadI16LE(S);
  D.Smooth = ReadU8(S);
  D.Outline = ReadU8(S);
  D.Opacity = ReadI32LE(S);
  D.Shadow = ReadU8(S);
  D.ShadowColor = ReadI32LE(S);
  D.ShadowDX = ReadI32LE(S);
  D.ShadowDY = ReadI32LE(S);
  D.ShadowOpacity = ReadI32LE(S);
  D.ShadowBlur = ReadI32LE(S);
  D.ShadowDiffusion = ReadU8(S);
  D.OutlineColor = ReadI32LE(S);
  D.Blur = ReadI32LE(S);
  D.Negative = ReadU8(S);
  D.Bevel = ReadU8(S);
  D.UsePattern = ReadU8(S);
  D.PatternFile = ReadStoredString(S);
  // With 40 bytes left, 10 lines pass the check below and 11 are refused before any line is read.
  const int32_t Count = ReadI32LE(S);
  // Each line takes at least its 4-byte length.
  if (Count > S.Remaining() / 4) throw EReadError("Text line count out of range");
  for (int32_t i = 0; i < Count; ++i) D.Lines.push_back(ReadStoredString(S));
  D.Reserved2 = ReadI32LE(S);
  D.Reserved3 = ReadI32LE(S);
  *this = std::move(D);
}

void InstallTextLayerUpdater(TTextLayerUpdater* Updater) { InstalledUpdater = Updater; }

TTextLayerUpdater* CurrentTextLayerUpdater() { return InstalledUpdater; }

void TTextData::Render(TLayerItem& Item) {
  // A picture that has pixels is kept, so a caller that changed the text clears the picture first,
  // as TUndoTextData does.
  if (Item.Image.Empty() && InstalledUpdater) InstalledUpdater->UpdateTextLayer(Item);
}
