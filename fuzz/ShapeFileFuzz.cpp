// Selection files come from users: any bytes must read or fail cleanly, and
// whatever reads must draw, test, save and read again.
#include <cstddef>
#include <cstdint>

#include "document/ShapeManager.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ShowShapeFileErrors = false;
  TBytesReadStream s(data, size);
  TShapeManager m;
  TMyShape kind = ssRect;
  TRect r;
  if (!m.LoadFromStream(s, kind, r)) return 0;
  TBitmap b(48, 40, pf24bit);
  for (uint8_t style = 0; style <= 4; ++style) {
    m.Draw(b, TRect(-3, 2, 45, 37), kind, style);
    m.Draw(b.Canvas(), TRect(5, 5, 9, 7), kind, style);
  }
  m.HitTest(TRect(0, 0, r.Right, r.Bottom), TPoint(r.Right / 2, r.Bottom / 2), kind);
  // Pictures of the outline's size only when small.
  if (m.Bounds.Right < 200 && m.Bounds.Bottom < 200) {
    m.Draw(b, TRect(-100, -100, 2 * m.Bounds.Right + 2, 3 * m.Bounds.Bottom + 3), kind, 1);
    try {
      m.FlipRotate(2);
      TRect g;
      m.GrowBitmapOutline(2, g);
    } catch (const Exception&) {
    }
  }
  TMemoryStream out;
  if (m.SaveToStream(out, kind, r)) {
    out.SetPosition(0);
    TShapeManager back;
    back.LoadFromStream(out, kind, r);
  }
  return 0;
}
