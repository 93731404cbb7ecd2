#pragma once
// One foreign-format reader on outside bytes: every answer must be a picture
// or one of the program's errors; what loads is written and read once more.
#include <cstddef>
#include <cstdint>

#include "formats/foreign/GraphicEx.h"
#include "platform/Exceptions.h"
#include "platform/Graphic.h"
#include "platform/Streams.h"

inline void FuzzForeignReader(TGraphicClass cls, const uint8_t* data, size_t size) {
  auto graphic = cls->Create();
  auto& reader = dynamic_cast<TGraphicExGraphic&>(*graphic);
  TBytesReadStream stream(data, size);
  if (reader.CanLoadStream(stream) && stream.Position() != 0) __builtin_trap();
  try {
    reader.ReadImageProperties(stream, 0);
  } catch (const Exception&) {
  }
  stream.SetPosition(0);
  try {
    reader.LoadFromStream(stream);
  } catch (const Exception&) {
    return;
  }
  if (reader.GetEmpty()) return;
  TMemoryStream written;
  try {
    reader.SaveToStream(written);
  } catch (const Exception&) {
    return;
  }
  written.SetPosition(0);
  auto again = cls->Create();
  try {
    again->LoadFromStream(written);
  } catch (const Exception&) {
  }
}
