#pragma once
// The 10-layer 6000 x 4000 document of the layered benchmarks, cut from the
// shared photograph: masks, opacities, the normal and multiply blend modes,
// one drop shadow.
#include "document/MyImageLayered.h"

void BuildBenchDocument(TMyImageLayered& Doc);
