#include "raster/pixels/ChannelParams.h"

#include <gtest/gtest.h>

namespace {
struct TCase {
  int Channel;
  bool R, G, B;  // the channel takes the value
};
// Every choice (5, say, with 30: R 30, G 0, B 30), one past the end, far past
// it and below the table.
constexpr TCase Cases[] = {{0, true, true, true},    {1, true, false, false},  {2, false, true, false},
                           {3, false, false, true},  {4, false, true, true},   {5, true, false, true},
                           {6, true, true, false},   {7, false, false, false}, {1000, false, false, false},
                           {-1, false, false, false}};
}  // namespace

TEST(ChannelParams, SpreadsTheValueOverTheChosenChannelsOthersZero) {
  for (const TCase& c : Cases) {
    int R = -7, G = -7, B = -7;
    ChannelParams(R, G, B, 30, c.Channel);
    EXPECT_EQ(R, c.R ? 30 : 0) << c.Channel;
    EXPECT_EQ(G, c.G ? 30 : 0) << c.Channel;
    EXPECT_EQ(B, c.B ? 30 : 0) << c.Channel;
  }
}

TEST(ChannelParams, FloatFormLeavesTheOthersAtTheNeutralFactor) {
  for (const TCase& c : Cases) {
    double R = -7, G = -7, B = -7;
    ChannelParamsFloat(R, G, B, 0.25, c.Channel);
    EXPECT_EQ(R, c.R ? 0.25 : 1.0) << c.Channel;
    EXPECT_EQ(G, c.G ? 0.25 : 1.0) << c.Channel;
    EXPECT_EQ(B, c.B ? 0.25 : 1.0) << c.Channel;
  }
}
