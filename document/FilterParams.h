#pragma once
// A filter's parameters, declared once: what each one is (its control, range
// and default) and in which order the dialog builds it. The filter dialog
// builds its controls from the record, Repeat re-applies with the values the
// controls hold, and the batch and plug-in calls read the same record; the
// pixel routine takes the values and nothing else. Ranges are enforced here
// (Clamp), not again in each routine. Pure C++: no Qt.
#include <cstdint>
#include <string>
#include <vector>

enum class TParamControl : uint8_t {
  MainTrackBar,   // the base's own track bar; key "TBN"
  TrackBar,       // key "TrackBar<n>"
  CheckBox,       // "CheckBox<n>", 0 or 1
  RadioButton,    // "RadioButton<n>", 0 or 1
  ColorEdit,      // "ColorEdit<n>", a colour 0x00BBGGRR
  SpinEdit,       // "SpinEdit<n>"
  ComboBox,       // "ComboBox<n>", item index
  RadioGroup,     // "RadioGroup<n>", item index
  DirectionEdit,  // "DirectionEdit<n>", 0 .. 7
  Label,          // layout only: no value, no key
  Bevel,          // layout only: no value, no key
  Removed,        // a control built and destroyed again: keeps its running number, no value, no key
};

struct TFilterParam {
  std::string Id;       // what the filter's code calls it
  TParamControl Control = TParamControl::TrackBar;
  std::string Caption;  // check box, radio button, radio group, label; the main track bar's label format
  int Min = 0, Max = 0, Default = 0;
  int Gap = 0;          // pixels above the control, at 96 dots per inch
  // A further track bar's label above it: the format of its position ("" for none) and its gap.
  std::string LabelFormat;
  int LabelGap = 8;
  int PageSize = 1, Frequency = 1;
  std::vector<std::string> Items;  // combo box and radio group

  bool HasValue() const {
    return Control != TParamControl::Label && Control != TParamControl::Bevel && Control != TParamControl::Removed;
  }
};

// Builders for the declaration lists of the dialogs.
TFilterParam MainTrackBarParam(const std::string& Id, int Min, int Max, int Default, const std::string& Format = "",
                               int PageSize = 5, int Frequency = 5);
TFilterParam TrackBarParam(const std::string& Id, int Min, int Max, int Default, int Gap, int PageSize = 5,
                           int Frequency = 5, const std::string& LabelFormat = "", int LabelGap = 8);
TFilterParam CheckBoxParam(const std::string& Id, const std::string& Caption, bool Default, int Gap);
TFilterParam RadioButtonParam(const std::string& Id, const std::string& Caption, bool Default, int Gap);
TFilterParam ColorParam(const std::string& Id, uint32_t Default, int Gap);
TFilterParam SpinParam(const std::string& Id, int Min, int Max, int Default, int Gap);
TFilterParam ComboParam(const std::string& Id, const std::vector<std::string>& Items, int Default, int Gap);
TFilterParam RadioGroupParam(const std::string& Id, const std::string& Caption,
                             const std::vector<std::string>& Items, int Default, int Gap);
TFilterParam DirectionParam(const std::string& Id, int Default, int Gap);
TFilterParam LabelItem(const std::string& Caption, int Gap);
TFilterParam BevelItem(int Gap);
// A check box a derived dialog destroys: its number stays taken.
TFilterParam RemovedCheckBox(const std::string& Caption, int Gap);

class TFilterValues;

struct TFilterParams {
  std::vector<TFilterParam> Params;
  bool AlwaysLive = false;   // previews on every change; no Preview button, no live box
  bool ResetButton = false;  // "Réinitialiser" restores the defaults

  // The index of Id; -1 when none.
  int IndexOf(const std::string& Id) const;
  // Value limited to the parameter's range (index lists, 0/1, 24-bit colours, 8 directions).
  int Clamp(int Index, int Value) const;
  TFilterValues Defaults() const;
  // The dialog-values key of each parameter, in order ("" for layout items):
  // "TBN" for the main track bar, else the kind and one running number shared
  // by every kind, in the order the controls are built.
  std::vector<std::string> Keys() const;
};

// One value per parameter of a record, already within range.
class TFilterValues {
 public:
  TFilterValues() = default;
  explicit TFilterValues(const TFilterParams& Params);
  // Stores the clamped value; an unknown Id is a programming error (std::out_of_range).
  void Set(const std::string& Id, int Value);
  void SetAt(int Index, int Value);
  int Get(const std::string& Id) const;
  int At(int Index) const { return FValues.at(size_t(Index)); }
  bool Flag(const std::string& Id) const { return Get(Id) != 0; }
  uint32_t Color(const std::string& Id) const { return uint32_t(Get(Id)); }
  int Count() const { return int(FValues.size()); }
  friend bool operator==(const TFilterValues& A, const TFilterValues& B) { return A.FValues == B.FValues; }

 private:
  const TFilterParams* FParams = nullptr;
  std::vector<int> FValues;
};
