#pragma once
// Edit > "Répéter": the program-wide record of the last command that
// completed (a direct command or a filter dialog confirmed with OK), the
// conditions under which it is offered, and its run. The command roads fill
// it; CancelCommand forgets it; the Edit menu asks RepeatMenuCaption and
// RepeatAvailable when it opens and calls MenuEditionRepeterClick.
#include <functional>
#include <string>

// The extra condition under which Repeat is offered.
enum TRepeatKind : int {
  rkAlways = 0,
  rkNoSelectionOrRect = 1,  // no selection shown, or a plain rectangle not inverted
  rkNotInverted = 2,        // no selection shown, or not inverted
  rkSelection = 3,          // a selection shown, not inverted
  rkLayerMask = 4,          // the active layer has a mask
  rkPattern = 5,            // a pattern is defined
};

class TEditContext;

// What Repeat calls, on the context of the active window, with the remembered sender.
using TRepeatHandler = std::function<void(TEditContext& Ctx, const void* Sender)>;

struct TLastFilter {
  std::string Name;              // shown after "Répéter"
  const void* Sender = nullptr;  // the menu item or button, or the filter dialog; identity only
  TRepeatHandler Handler;        // empty: nothing to repeat
  int Kind = rkAlways;
};

const TLastFilter& LastFilter();
// Overwrites the record, then refreshes after the command (thumbnail, before-copies).
void RememberLastCommand(TEditContext& Ctx, const std::string& Name, const void* Sender, int Kind, TRepeatHandler Handler);
// No handler, no object: Repeat is unavailable until the next command completes.
void ForgetLastCommand();

// RepeatText (the UI text "Répéter"), then a blank and the name when a command is remembered.
std::string RepeatMenuCaption(const std::string& RepeatText);
// Whether the context meets the condition of a Repeat kind.
bool RepeatKindAllows(const TEditContext& Ctx, int Kind);
// The context takes pixel commands: its image is true colour, the
// active layer is a visible, unlocked picture layer and the background
// picture carries no transparent colour.
bool ActiveLayerTakesPixelCommands(const TEditContext& Ctx);
// Remembered, the pixel conditions and the record's kind. (While a tool
// dialog holds the main window the whole Edit menu is off.)
bool RepeatAvailable(const TEditContext& Ctx);
// Runs the handler with the remembered sender, then repaints and refreshes.
// Nothing without a handler. An exception of the command passes on.
void MenuEditionRepeterClick(TEditContext& Ctx);

// The filter bar's toggle flag: set after a quick adjustment (the paired
// brightness, contrast, saturation and gamma buttons), so that the partner
// button takes that step back; cleared whenever the selection is shown,
// hidden or changed.
bool QuickAdjustToggle();
void SetQuickAdjustToggle(bool On);
