#include "raster/pixels/ChannelParams.h"

#include <iterator>

namespace {
// Bit 0 R, 1 G, 2 B for each choice; a choice outside the table takes none.
constexpr unsigned ChannelBits[] = {7, 1, 2, 4, 6, 5, 3};

template <typename T>
void Spread(T& R, T& G, T& B, T Value, int Channel, T Neutral) {
  const unsigned Bits = Channel >= 0 && Channel < int(std::size(ChannelBits)) ? ChannelBits[Channel] : 0;
  R = Bits & 1 ? Value : Neutral;
  G = Bits & 2 ? Value : Neutral;
  B = Bits & 4 ? Value : Neutral;
}
}  // namespace

void ChannelParams(int& R, int& G, int& B, int Value, int Channel) { Spread(R, G, B, Value, Channel, 0); }

void ChannelParamsFloat(double& R, double& G, double& B, double Value, int Channel) {
  Spread(R, G, B, Value, Channel, 1.0);
}
