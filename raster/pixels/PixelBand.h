#pragma once
// True on a thread running a band of ParallelRows, where loops run whole:
// work that would hand rows to other threads and wait for them does better
// on its own there.
bool InPixelBand();
