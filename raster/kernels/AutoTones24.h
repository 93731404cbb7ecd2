#pragma once
// The automatic levels and contrast as pure functions over (picture,
// rectangle): they measure the central half of the rectangle and change the
// picture within the whole of it. The Adjust menu and the batch both call them.
#include "platform/Bitmap.h"
#include "platform/Types.h"

// The central half of R in each direction: its sides moved inward by three
// quarters of its size, the crossed rectangle normalised (right and bottom
// edges excluded). For a width of 100, the columns R.Left + 25 to + 74.
TRect AutoToneSample(TRect R);

// Each channel's gamma maps the mean of its sampled mid-tones (77..177)
// toward 133. False, and the picture unchanged, when a channel has no
// mid-tone in the sample.
bool AutoLevels24(TBitmap& Picture, TRect R);

// The two contrast percents, from the sample's tone shares.
struct TAutoContrast {
  int Dark = 0;   // on 0..127 around 127
  int Light = 0;  // on 128..255 around 128
};
// From the counts of grey below 77, within 77..177 and above 177: half the
// mid share less the dark (light) share, shares rounded to whole percents.
// An empty count gives no change.
TAutoContrast AutoContrastPercents(int Dark, int Mid, int Light);
// Measures the sample and applies the two contrasts on R; an empty sample
// changes nothing. True when the picture was touched.
bool AutoContrast24(TBitmap& Picture, TRect R);
