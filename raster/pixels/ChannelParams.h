#pragma once
// One filter parameter spread over the colour channels a dialog's channel
// choice names: 0 all three, 1 R, 2 G, 3 B, 4 G and B, 5 R and B, 6 R and G.
// The channels not chosen, and all three for a choice above 6, get the
// neutral value: 0 for the integer form, the factor 1.0 for the float form.

void ChannelParams(int& R, int& G, int& B, int Value, int Channel);
void ChannelParamsFloat(double& R, double& G, double& B, double Value, int Channel);
