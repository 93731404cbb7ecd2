/*
 * Keeps a list of pointers to command rows and runs a chosen row on an edit context. RunCommand
 * settles permission, parameter values and name, then hands over to RunPixels, RunLayers or
 * RunDialog by the row's road. On each road a TCommandWork carries the target to the row's Run,
 * and its Stop flag decides the result. Only RunPixels opens the undo item, cancels it on an
 * exception and records Repeat, whose entry comes back in through RunCommand.
 */
#include "document/Commands.h"

#include <algorithm>

#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"
#include "document/UndoList.h"
#include "platform/Text.h"
#include "raster/pixels/FilterEvent.h"

namespace {

// A function-local static, so the list exists at the first AddCommands call, even one made during
// static initialisation.
std::vector<const TCommand*>& Rows() {
  static std::vector<const TCommand*> R;
  return R;
}

// Progress of the work goes to the context's sink while the road runs it.
struct TProgressScope {
  TFilterProgressEvent* Previous;
  bool Set;
  // The previous callback is read before Sink replaces it. A null Sink leaves the current callback
  // in place, and the destructor then changes nothing.
  explicit TProgressScope(TFilterProgressEvent* Sink) : Previous(CurrentProgressCallback()), Set(Sink != nullptr) {
    if (Set) InstallProgressCallback(Sink);
  }
  ~TProgressScope() {
    if (Set) InstallProgressCallback(Previous);
  }
};

// A per-pixel work over the whole picture takes no copy of it for undo: it
// fills a new picture (memory recycled from an earlier one) from the layer's
// in one pass, the two change places, and the undo item keeps the old one.
bool TakesNewPictureRoad(const TEditContext& Ctx, const TCommand& Command, const TLayerItem& Layer) {
  // A work on this road reports no progress, so a context with a progress sink takes the ordinary
  // road.
  if (!Command.PerPixel || Command.UndoKind != ukImage || Ctx.Progress) return false;
  const TBitmap& P = Layer.Image;
  const TRect R = Ctx.WorkRect();
  // The new picture starts without the old pixels, so the work rectangle must cover all of it: for
  // a width of 800, Right = 800 passes and 799 does not.
  return P.PixelFormat() == pf24bit && !P.Empty() && R.Left <= 0 && R.Top <= 0 && R.Right >= P.Width() &&
         R.Bottom >= P.Height();
}

// False when the work stopped; the layer is then untouched.
bool RunIntoNewPicture(TEditContext& Ctx, const TCommand& Command, TLayerItem& Layer, const TFilterValues& Values,
                       const std::string& Name, TBitmap& Result) {
  const TBitmap& Old = Layer.Image;
  Result.SetPixelFormat(pf24bit);
  // The size is set without preparing the contents, so the work has to write every pixel of
  // Result.
  Result.SetSizeForOverwrite(Old.Width(), Old.Height());
  const TBitmap NoBefore;
  TCommandWork Work{Ctx, Layer, Result, NoBefore, TRect(0, 0, Old.Width(), Old.Height()), Values, Name};
  Work.Row = &Command;
  // Makes Work.Source() return the old picture, while Work.Picture is the one being filled.
  Work.From = &Old;
  Command.Run(Work);
  return !Work.Stop;
}

bool RunPixels(TEditContext& Ctx, const TCommand& Command, const TCommandOrigin& Origin, const TFilterValues& Values,
               const std::string& Name) {
  TLayerItem* Layer = Ctx.Layer();
  if (!Layer || Ctx.WarnIfNoPixels()) return false;
  TCommandHost* Window = Ctx.Window;
  TBusy Busy(Window);
  const bool NewPicture = TakesNewPictureRoad(Ctx, Command, *Layer);
  // Compared with the current item after BeginUndoableAction to learn whether a new item was
  // really opened. Without one, AdoptImage would replace the picture of an earlier step.
  const TUndoBmpItem* Previous = Ctx.History.GetCurrentItem();
  BeginUndoableAction(Ctx, Command.UndoKind, Name, NewPicture);
  TUndoBmpItem* Item = Ctx.History.GetCurrentItem();
  // Filters that change the mask too are not faded.
  if (Command.UndoKind == ukImageMask && Item) Item->SetParam(uvNoFade, 1);
  // The new picture's road leaves the layer alone until it has the whole result.
  bool LayerTouched = true;
  try {
    TProgressScope Progress(Ctx.Progress);
    if (NewPicture && Item && Item != Previous) {
      LayerTouched = false;
      TBitmap Result;
      if (!RunIntoNewPicture(Ctx, Command, *Layer, Values, Name, Result)) return false;
      // After the exchange Result holds the old pixels, which the undo item then takes over. From
      // here on the layer counts as touched.
      if (!Layer->Image.ExchangePixels(Result)) return false;
      LayerTouched = true;
      Item->AdoptImage(std::move(Result));
    } else {
      TCommandWork Work{Ctx, *Layer, Layer->Image, Ctx.BeforeImage(), Ctx.WorkRect(), Values, Name};
      Work.Row = &Command;
      Command.Run(Work);
      // A stopped work skips the restore, the repaint and the Repeat record.
      if (Work.Stop) return false;
    }
  } catch (...) {
    CancelCommand(Ctx, LayerTouched);
    throw;
  }
  // The work handles a rectangle, but the selection may have another shape, so this must come
  // before the repaint shows the result.
  RestoreOutsideSelection(Ctx, 1);
  if (Window) Window->InvalidateImage();
  if (Command.RepeatKind < 0) {
    if (Window) Window->AfterCommandRefresh();
    return true;
  }
  TCommandOrigin Again = Origin;
  // Without a clicked item, the row's own address serves as the sender.
  if (!Again.Sender) Again.Sender = &Command;
  const TFilterValues Kept = Values;
  // The closure keeps copies of the origin and values but only a reference to the row, so the row
  // must outlive the Repeat entry. Repeating goes through RunCommand, so guard and availability
  // are tested again, and the kept values are used instead of the defaults.
  RememberLastCommand(Ctx, Name, Again.Sender, Command.RepeatKind,
                      [&Command, Again, Kept](TEditContext& On, const void* Sender) {
                        TCommandOrigin O = Again;
                        O.Sender = Sender;
                        RunCommand(On, Command, O, &Kept);
                      });
  return true;
}

bool RunLayers(TEditContext& Ctx, const TCommand& Command, const TFilterValues& Values, const std::string& Name) {
  TLayerItem* Layer = Ctx.Layer();
  if (!Layer) return false;
  TBusy Busy(Ctx.Window);
  TCommandWork Work{Ctx, *Layer, Layer->Image, Ctx.BeforeImage(), Ctx.WorkRect(), Values, Name};
  Work.Row = &Command;
  Command.Run(Work);
  // Runs after a stopped work too. Only Work.Stop is read afterwards, not the layer, which the
  // work may have changed or removed from the stack.
  if (Ctx.Window) Ctx.Window->UpdateCommandStates();
  return !Work.Stop;
}

// A modal dialog must not run under the busy cursor; its own cycle opens the undo item.
bool RunDialog(TEditContext& Ctx, const TCommand& Command, const TFilterValues& Values, const std::string& Name,
               const void* Sender) {
  TLayerItem* Layer = Ctx.Layer();
  if (!Layer) return false;
  TCommandWork Work{Ctx, *Layer, Layer->Image, Ctx.BeforeImage(), Ctx.WorkRect(), Values, Name};
  Work.Row = &Command;
  Work.Sender = Sender;
  Command.Run(Work);
  return !Work.Stop;
}

}  // namespace

// Stores addresses into the caller's table, which must therefore stay alive. A replacement takes
// the old row's place, so the order of Commands() is kept.
void AddCommands(const TCommand* Add, size_t Count) {
  std::vector<const TCommand*>& R = Rows();
  for (size_t i = 0; i < Count; ++i) {
    const TCommand* Row = &Add[i];
    bool Replaced = false;
    for (const TCommand*& Old : R)
      if (std::string(Old->Name) == Row->Name) {
        Old = Row;
        Replaced = true;
      }
    if (!Replaced) R.push_back(Row);
  }
}

const TCommand* FindCommand(const std::string& Name) {
  for (const TCommand* Row : Rows())
    if (Name == Row->Name) return Row;
  return nullptr;
}

// Rows without a button are passed over; if two rows name the same button, the one added first
// wins.
const TCommand* FindCommandByButton(const std::string& Button) {
  for (const TCommand* Row : Rows())
    if (Row->Button && Button == Row->Button) return Row;
  return nullptr;
}

const std::vector<const TCommand*>& Commands() { return Rows(); }

// Captions in Origin win over the row's. A null parent caption becomes an empty text, since a
// std::string cannot be built from a null pointer.
std::string CommandName(const TCommand& Command, const TCommandOrigin& Origin) {
  const std::string Item = CleanMenuCaption(Origin.Caption.empty() ? Command.Caption : Origin.Caption);
  const std::string Parent =
      CleanMenuCaption(!Origin.ParentCaption.empty() ? Origin.ParentCaption
                                                      : Command.ParentCaption ? Command.ParentCaption : "");
  switch (Command.Naming) {
    case TCommandNaming::Parent: return Parent;
    case TCommandNaming::ParentAndItem: return Parent + " " + Item;
    default: return Item;
  }
}

bool CommandAvailable(const TCommand& Command, const TEditContext& Ctx) {
  return !Command.Available || Command.Available(Ctx);
}

// RunAlone is tested first because such a row may be asked about with a null Ctx; for other rows a
// null Ctx means false.
bool CommandRunnable(const TCommand& Command, const TEditContext* Ctx) {
  if (Command.RunAlone) return true;
  return Ctx && CommandAvailable(Command, *Ctx);
}

bool RunCommand(TEditContext& Ctx, const TCommand& Command, const TCommandOrigin& Origin,
                const TFilterValues* Values) {
  if (Command.RunAlone) {
    Command.RunAlone();
    return true;
  }
  if (!Command.Run) return false;
  // The guard comes before the availability rule and is skipped when the context has no window.
  if (Command.Guard && Ctx.Window && !Ctx.Window->CheckCommandAllowed()) return false;
  // The menu disables the item then; a shortcut, a twin or Repeat must not run it either.
  if (!CommandAvailable(Command, Ctx)) return false;
  // The caller's values win, then the record's defaults, then an empty set. Chosen is a local copy
  // because the work holds only a reference to its values.
  const TFilterValues Chosen = Values ? *Values : Command.Params ? Command.Params().Defaults() : TFilterValues();
  const std::string Name = CommandName(Command, Origin);
  if (Command.Road == TCommandRoad::Layers) return RunLayers(Ctx, Command, Chosen, Name);
  if (Command.Road == TCommandRoad::Dialog) return RunDialog(Ctx, Command, Chosen, Name, Origin.Sender);
  return RunPixels(Ctx, Command, Origin, Chosen, Name);
}
