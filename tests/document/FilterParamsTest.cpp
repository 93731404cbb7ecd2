/*
 * Describes filter dialogs as lists of parameters and checks the values and control keys derived
 * from them. Defaults gives a set of values that remembers each parameter's range, and Set brings
 * whatever it is given into that range, so a filter reading them need not check again. Keys names
 * the controls in list order with a single running number, which makes the order of the list part
 * of the result.
 */
#include "document/FilterParams.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(FilterParams, RangesAreCheckedInOnePlace) {
  TFilterParams P;
  P.Params = {MainTrackBarParam("Level", 1, 12, 3),
              LabelItem("Réglages", 8),
              CheckBoxParam("Soft", "Adoucir", true, 8),
              ColorParam("Colour", 0x1FFFFFFF, 8),
              ComboParam("Mode", {"Un", "Deux"}, 1, 8),
              DirectionParam("Direction", 7, 8),
              SpinParam("Size", -5, 20, 3, 8),
              BevelItem(4),
              RadioGroupParam("Shape", "Forme", {"A", "B", "C"}, 0, 8),
              TrackBarParam("Gain", 0, 300, 100, 4, 10, 10, "Gain : %d%%")};
  const TFilterValues D = P.Defaults();
  EXPECT_EQ(D.Get("Level"), 3);
  EXPECT_TRUE(D.Flag("Soft"));
  EXPECT_EQ(D.Color("Colour"), 0xFFFFFFu);  // a colour edit holds a colour, never clNone
  EXPECT_EQ(D.Get("Gain"), 100);

  // A copy, so that D still holds the defaults for the last comparison.
  TFilterValues V = D;
  // Each row is a value set and the value read back. Ranges stop at the nearest bound, so Level 13
  // gives 12; Mode goes down to -1, one below its first entry; a flag of 5 becomes 1; a colour
  // keeps its low 24 bits, so 0x1234567 gives 0x234567.
  struct {
    const char* Id;
    int In, Out;
  } Cases[] = {{"Level", 0, 1},      {"Level", 13, 12}, {"Soft", 5, 1},      {"Mode", 2, 1},
               {"Mode", -3, -1},     {"Direction", 8, 7}, {"Size", -6, -5}, {"Size", 21, 20},
               {"Shape", 3, 2},      {"Gain", 301, 300}, {"Colour", 0x1234567, 0x234567}};
  for (const auto& C : Cases) {
    V.Set(C.Id, C.In);
    EXPECT_EQ(V.Get(C.Id), C.Out) << C.Id << " " << C.In;
  }
  EXPECT_THROW(V.Set("Nothing", 1), std::out_of_range);
  EXPECT_EQ(P.IndexOf(""), -1);  // layout items carry no value
  EXPECT_FALSE(V == D);
}

TEST(FilterParams, KeysShareOneCounter) {
  TFilterParams P;
  P.Params = {MainTrackBarParam("Level", 1, 12, 3), TrackBarParam("Radius", 1, 12, 1, 4),
              LabelItem("Seuil", 8), TrackBarParam("Threshold", 0, 255, 0, 4), CheckBoxParam("Soft", "Adoucir", true, 8),
              RadioButtonParam("Light", "Luminosité", true, 8), ColorParam("C", 0, 8), SpinParam("S", 1, 2, 1, 8),
              ComboParam("M", {"a"}, 0, 8), RadioGroupParam("G", "g", {"a"}, 0, 8), DirectionParam("D", 0, 8)};
  // The number does not start again for each kind of control. The main track bar has a fixed key,
  // and the label has an empty one and uses up no number, so the track bar after it is TrackBar2.
  EXPECT_EQ(P.Keys(), (std::vector<std::string>{"TBN", "TrackBar1", "", "TrackBar2", "CheckBox3", "RadioButton4",
                                                "ColorEdit5", "SpinEdit6", "ComboBox7", "RadioGroup8",
                                                "DirectionEdit9"}));
}

// A derived dialog that destroys a control of its parent keeps the numbers after it.
TEST(FilterParams, ARemovedControlKeepsItsNumber) {
  TFilterParams P;
  P.Params = {MainTrackBarParam("Level", 1, 12, 3), TrackBarParam("Radius", 1, 12, 1, 4),
              RemovedCheckBox("Adoucir", 8), RadioButtonParam("Light", "Luminosité", true, 8)};
  // The removed check box has an empty key like a label, but it still uses up number 2, so the
  // radio button is number 3.
  EXPECT_EQ(P.Keys(), (std::vector<std::string>{"TBN", "TrackBar1", "", "RadioButton3"}));
  EXPECT_EQ(P.IndexOf(""), -1);
  EXPECT_EQ(P.Defaults().Get("Light"), 1);
}
