/*
 * Builds the parameter records of filters and keeps one integer value for each entry. The builders
 * fill in control, range and default; a TFilterParams holds them in dialog order, and its Clamp
 * limits what TFilterValues stores. Values are reached by index or by Id, and both ways of setting
 * pass through SetAt. A TFilterValues points back to its record, so the record must stay alive and
 * in place while values are set or read by Id.
 */
#include "document/FilterParams.h"

#include <algorithm>
#include <stdexcept>

namespace {
TFilterParam Make(const std::string& Id, TParamControl Control, int Min, int Max, int Default, int Gap) {
  TFilterParam P;
  P.Id = Id;
  P.Control = Control;
  P.Min = Min;
  P.Max = Max;
  P.Default = Default;
  P.Gap = Gap;
  return P;
}

constexpr int DirectionCount = 8;
}  // namespace

TFilterParam MainTrackBarParam(const std::string& Id, int Min, int Max, int Default, const std::string& Format,
                               int PageSize, int Frequency) {
  TFilterParam P = Make(Id, TParamControl::MainTrackBar, Min, Max, Default, 0);
  // The main track bar has no LabelFormat of its own; its format travels in Caption.
  P.Caption = Format;
  P.PageSize = PageSize;
  P.Frequency = Frequency;
  return P;
}

TFilterParam TrackBarParam(const std::string& Id, int Min, int Max, int Default, int Gap, int PageSize,
                           int Frequency, const std::string& LabelFormat, int LabelGap) {
  TFilterParam P = Make(Id, TParamControl::TrackBar, Min, Max, Default, Gap);
  P.LabelFormat = LabelFormat;
  P.LabelGap = LabelGap;
  P.PageSize = PageSize;
  P.Frequency = Frequency;
  return P;
}

TFilterParam CheckBoxParam(const std::string& Id, const std::string& Caption, bool Default, int Gap) {
  TFilterParam P = Make(Id, TParamControl::CheckBox, 0, 1, Default, Gap);
  P.Caption = Caption;
  return P;
}

TFilterParam RadioButtonParam(const std::string& Id, const std::string& Caption, bool Default, int Gap) {
  TFilterParam P = Make(Id, TParamControl::RadioButton, 0, 1, Default, Gap);
  P.Caption = Caption;
  return P;
}

TFilterParam ColorParam(const std::string& Id, uint32_t Default, int Gap) {
  // The default is cut to 24 bits, so it fits the range and the conversion to int cannot overflow.
  return Make(Id, TParamControl::ColorEdit, 0, 0xFFFFFF, int(Default & 0xFFFFFF), Gap);
}

TFilterParam SpinParam(const std::string& Id, int Min, int Max, int Default, int Gap) {
  return Make(Id, TParamControl::SpinEdit, Min, Max, Default, Gap);
}

TFilterParam ComboParam(const std::string& Id, const std::vector<std::string>& Items, int Default, int Gap) {
  // The minimum of -1 allows for no item chosen. Three items give -1 to 2, and an empty list
  // leaves -1 alone.
  TFilterParam P = Make(Id, TParamControl::ComboBox, -1, int(Items.size()) - 1, Default, Gap);
  P.Items = Items;
  return P;
}

TFilterParam RadioGroupParam(const std::string& Id, const std::string& Caption,
                             const std::vector<std::string>& Items, int Default, int Gap) {
  TFilterParam P = Make(Id, TParamControl::RadioGroup, -1, int(Items.size()) - 1, Default, Gap);
  P.Caption = Caption;
  P.Items = Items;
  return P;
}

TFilterParam DirectionParam(const std::string& Id, int Default, int Gap) {
  return Make(Id, TParamControl::DirectionEdit, 0, DirectionCount - 1, Default, Gap);
}

TFilterParam LabelItem(const std::string& Caption, int Gap) {
  // The empty Id is harmless in lookups, since IndexOf skips entries without a value.
  TFilterParam P = Make("", TParamControl::Label, 0, 0, 0, Gap);
  P.Caption = Caption;
  return P;
}

TFilterParam BevelItem(int Gap) { return Make("", TParamControl::Bevel, 0, 0, 0, Gap); }

TFilterParam RemovedCheckBox(const std::string& Caption, int Gap) {
  TFilterParam P = Make("", TParamControl::Removed, 0, 0, 0, Gap);
  P.Caption = Caption;
  return P;
}

// The first match wins, so a duplicate Id would hide the later entry.
int TFilterParams::IndexOf(const std::string& Id) const {
  for (size_t i = 0; i < Params.size(); ++i)
    if (Params[i].HasValue() && Params[i].Id == Id) return int(i);
  return -1;
}

// An index outside the list throws std::out_of_range through at().
int TFilterParams::Clamp(int Index, int Value) const {
  const TFilterParam& P = Params.at(size_t(Index));
  switch (P.Control) {
    case TParamControl::CheckBox:
    case TParamControl::RadioButton: return Value != 0;
    case TParamControl::ColorEdit: return int(uint32_t(Value) & 0xFFFFFF);
    case TParamControl::Label:
    case TParamControl::Bevel:
    case TParamControl::Removed: return 0;
    // std::clamp requires the upper limit not to be below the lower. Should Max be less than Min,
    // every value becomes Min.
    default: return std::clamp(Value, P.Min, std::max(P.Min, P.Max));
  }
}

TFilterValues TFilterParams::Defaults() const {
  TFilterValues V(*this);
  // Goes through SetAt, so a default declared outside its range is limited too. Layout entries get
  // 0.
  for (size_t i = 0; i < Params.size(); ++i) V.SetAt(int(i), Params[i].Default);
  return V;
}

// The number counts controls of all kinds together, not per kind. Main track bar, track bar,
// removed box, check box give "TBN", "TrackBar1", "", "CheckBox3". Changing the order or dropping
// a removed entry therefore renames the keys after it.
std::vector<std::string> TFilterParams::Keys() const {
  std::vector<std::string> K;
  int Count = 0;
  for (const TFilterParam& P : Params) {
    const char* Kind = nullptr;
    switch (P.Control) {
      case TParamControl::MainTrackBar: K.push_back("TBN"); continue;
      case TParamControl::Label:
      case TParamControl::Bevel: K.push_back(""); continue;
      case TParamControl::Removed:
        // Counted although it has no key, so the controls after it keep their numbers.
        ++Count;
        K.push_back("");
        continue;
      case TParamControl::TrackBar: Kind = "TrackBar"; break;
      case TParamControl::CheckBox: Kind = "CheckBox"; break;
      case TParamControl::RadioButton: Kind = "RadioButton"; break;
      case TParamControl::ColorEdit: Kind = "ColorEdit"; break;
      case TParamControl::SpinEdit: Kind = "SpinEdit"; break;
      case TParamControl::ComboBox: Kind = "ComboBox"; break;
      case TParamControl::RadioGroup: Kind = "RadioGroup"; break;
      case TParamControl::DirectionEdit: Kind = "DirectionEdit"; break;
    }
    K.push_back(std::string(Kind) + std::to_string(++Count));
  }
  return K;
}

// Values start at 0, not at their defaults and without clamping; Defaults() is what fills them in.
TFilterValues::TFilterValues(const TFilterParams& Params) : FParams(&Params), FValues(Params.Params.size(), 0) {}

void TFilterValues::SetAt(int Index, int Value) {
  // A default-constructed object has no record and no values, so at() throws for every index.
  FValues.at(size_t(Index)) = FParams ? FParams->Clamp(Index, Value) : Value;
}

void TFilterValues::Set(const std::string& Id, int Value) {
  // Without a record no Id can be found, and the call throws just as for an unknown Id.
  const int I = FParams ? FParams->IndexOf(Id) : -1;
  if (I < 0) throw std::out_of_range("no filter parameter " + Id);
  SetAt(I, Value);
}

int TFilterValues::Get(const std::string& Id) const {
  const int I = FParams ? FParams->IndexOf(Id) : -1;
  if (I < 0) throw std::out_of_range("no filter parameter " + Id);
  return FValues[size_t(I)];
}
