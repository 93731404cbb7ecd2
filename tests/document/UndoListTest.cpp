#include <gtest/gtest.h>

#include "UndoFixtures.h"

using namespace undo_test;

namespace {

// An item without pixels that logs its undo and redo.
class TLogItem : public TUndoBmpItem {
 public:
  TLogItem(std::string AName, std::string* ALog) : TUndoBmpItem(nullptr, TRect(), nullptr), Log(ALog) {
    Name = std::move(AName);
  }
  void Undo() override { *Log += "u" + Name + " "; }
  void Redo() override { *Log += "r" + Name + " "; }
  std::string* Log;
};

// Runs a script on a list of capacity 4: "a" adds the next item (named 1, 2,
// ...), "u" undo, "r" redo, "c" drops the last item (a cancelled command),
// "k" confirms it, "dN" deletes index N, "R" deletes the redo items, "C" clears.
struct TScript {
  TUndoList List{4};
  std::string Log;
  int Next = 1;
  void Run(const std::string& Ops) {
    for (size_t i = 0; i < Ops.size(); ++i) {
      switch (Ops[i]) {
        case 'a': List.Add(std::make_unique<TLogItem>(std::to_string(Next++), &Log)); break;
        case 'u': List.Undo(); break;
        case 'r': List.Redo(); break;
        case 'c': List.DeleteLast(); break;
        case 'k': List.Confirm(); break;
        case 'R': List.DeleteRedoItems(); break;
        case 'C': List.Clear(); break;
        case 'd': List.Delete(Ops[++i] - '0'); break;
      }
    }
  }
  std::string Names() const {
    std::string S;
    for (int i = 0; i < List.GetCount(); ++i) S += List.GetItem(i)->Name;
    return S;
  }
};

}  // namespace

TEST(UndoList, CapacityDroppedAndRedoTail) {
  struct TCase {
    const char* Ops;
    const char* Names;
    int Current;
    bool Dropped;
  } Cases[] = {
      {"", "", -1, false},
      {"aaaa", "1234", 3, false},
      {"aaaaa", "2345", 3, true},         // the fifth action discards the oldest
      {"aaauu", "123", 0, false},         // undo leaves items in the list
      {"aaauua", "14", 1, false},         // an action after two undos discards them first
      {"aaaauuuuu", "1234", -1, false},   // undo with nothing left changes nothing
      {"aaar", "123", 2, false},          // redo with nothing after Current
      {"aaaauua", "125", 2, false},
      // A cancelled command leaves the redo tail, the oldest item and Dropped as they were.
      {"aaauuac", "123", 0, false},
      {"aaaaac", "1234", 3, false},
      {"aaaaaaac", "3456", 3, true},
      {"aaaauuuac", "1234", 0, false},
      // Once confirmed (or after any other change of the list), the discarded items are gone.
      {"aaauuakc", "1", 0, false},
      {"aaauuauc", "1", 0, false},
      {"aaaaakc", "234", 2, true},
      // Delete keeps Current on a valid item.
      {"aaad0", "23", 1, false},
      {"aaad2", "12", 1, false},
      {"aaaud1", "13", 0, false},
      {"aaauud0", "23", -1, false},
      {"aaad7", "123", 2, false},
      {"aaauR", "12", 1, false},
      {"aaaaaC", "", -1, false},
  };
  for (const TCase& C : Cases) {
    TScript S;
    S.Run(C.Ops);
    EXPECT_EQ(S.Names(), C.Names) << C.Ops;
    EXPECT_EQ(S.List.Current(), C.Current) << C.Ops;
    EXPECT_EQ(S.List.Dropped, C.Dropped) << C.Ops;
    // The names list keeps in step with the items.
    std::string Text;
    for (char N : std::string(C.Names)) Text += std::string(1, N) + "\n";
    EXPECT_EQ(S.List.GetNamesText(), Text) << C.Ops;
  }
}

TEST(UndoList, WindowHistoryOf12KeepsTheLast24) {
  TUndoList List(2 * 12);
  std::string Log;
  for (int i = 1; i <= 25; ++i) List.Add(std::make_unique<TLogItem>(std::to_string(i), &Log));
  EXPECT_EQ(List.GetCount(), 24);
  EXPECT_EQ(List.Current(), 23);
  EXPECT_TRUE(List.Dropped);
  EXPECT_EQ(List.GetItem(0)->Name, "2");
  EXPECT_EQ(List.Names().front(), "2");
  List.Clear();
  EXPECT_FALSE(List.Dropped);
}

TEST(UndoList, UndoAndRedoOrder) {
  TScript S;
  S.Run("aaa");
  EXPECT_EQ(S.List.GetCurrentItem()->Name, "3");
  EXPECT_EQ(S.List.GetPreviousItem()->Name, "2");
  EXPECT_EQ(S.List.GetNextItem(), nullptr);
  S.Run("u");
  EXPECT_EQ(S.List.GetNextItem()->Name, "3");  // the item just undone
  S.Run("uuu");
  EXPECT_EQ(S.List.GetCurrentItem(), nullptr);
  EXPECT_EQ(S.List.GetPreviousItem(), nullptr);
  S.Run("rr");
  EXPECT_EQ(S.Log, "u3 u2 u1 r1 r2 ");
  S.Log.clear();
  S.List.UndoAll();
  EXPECT_EQ(S.Log, "u3 u2 u1 ");
  EXPECT_EQ(S.List.Current(), -1);
  S.Log.clear();
  S.List.RedoAll();
  EXPECT_EQ(S.Log, "r1 r2 r3 ");
  EXPECT_EQ(S.List.Current(), 2);
  EXPECT_EQ(S.List.GetItem(3), nullptr);
  EXPECT_EQ(S.List.GetItem(-1), nullptr);
}

TEST(UndoList, SerialsAndValues) {
  std::string Log;
  const int32_t Before = LastUndoSerial();
  TLogItem A("a", &Log), B("b", &Log);
  EXPECT_EQ(A.Serial, Before + 1);
  EXPECT_EQ(B.Serial, Before + 2);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(A.GetParam(i), 0);
  A.SetParam(uvResolution, 72000);
  A.SetParam(10, -5);
  A.SetParam(0, 9);
  A.SetParam(11, 9);
  EXPECT_EQ(A.GetParam(4), 72000);
  EXPECT_EQ(A.GetParam(10), -5);
  EXPECT_EQ(A.GetParam(0), 0);
  EXPECT_EQ(A.GetParam(11), 0);
}

// --- pixel snapshots ---

namespace {

struct TPicture {
  TBitmap Image = Gradient(10, 8, 1);
  TBitmap Mask = RampMask(10, 8);
  // A change inside (2, 1)-(7, 5).
  void Paint() {
    for (int y = 1; y < 5; ++y)
      for (int x = 2; x < 7; ++x) {
        Image.SetPixel(x, y, clRed);
        Mask.SetPixel(x, y, RGB(90, 90, 90));
      }
  }
};

}  // namespace

TEST(UndoBmpItem, RegionSwapByTarget) {
  for (int Target = 0; Target < 3; ++Target) {
    TPicture P;
    const auto Image0 = PixelsOf(P.Image), Mask0 = PixelsOf(P.Mask);
    TUndoBmpItem Item(Target == 2 ? nullptr : &P.Image, TRect(7, 5, 2, 1), Target == 1 ? nullptr : &P.Mask);
    EXPECT_EQ(Item.Target, Target);
    EXPECT_TRUE(Item.IsRegion);
    EXPECT_EQ(Item.Rect, TRect(2, 1, 7, 5));  // normalised
    P.Paint();
    const auto Image1 = PixelsOf(P.Image), Mask1 = PixelsOf(P.Mask);
    Item.Undo();
    EXPECT_EQ(PixelsOf(P.Image) == Image0, Target != 2) << Target;
    EXPECT_EQ(PixelsOf(P.Mask) == Mask0, Target != 1) << Target;
    Item.Redo();
    EXPECT_EQ(PixelsOf(P.Image), Image1);
    EXPECT_EQ(PixelsOf(P.Mask), Mask1);
    EXPECT_EQ(Item.MemorySize(), (Target != 2 ? 5 * 4 * 3 : 0) + (Target != 1 ? 5 * 4 : 0));
  }
}

TEST(UndoBmpItem, WholeSnapshotSurvivesAResize) {
  TPicture P;
  const auto Image0 = PixelsOf(P.Image), Mask0 = PixelsOf(P.Mask);
  TUndoBmpItem Item(&P.Image, &P.Mask);
  EXPECT_FALSE(Item.IsRegion);
  EXPECT_EQ(Item.Rect, TRect(0, 0, 10, 8));
  EXPECT_TRUE(Item.SameSize());
  // A crop: the bitmaps are smaller now.
  P.Image = Gradient(4, 3, 9);
  P.Mask = RampMask(4, 3);
  const auto Image1 = PixelsOf(P.Image), Mask1 = PixelsOf(P.Mask);
  EXPECT_FALSE(Item.SameSize());
  Item.Undo();
  EXPECT_EQ(P.Image.Width(), 10);
  EXPECT_EQ(P.Mask.Height(), 8);
  EXPECT_EQ(PixelsOf(P.Image), Image0);
  EXPECT_EQ(PixelsOf(P.Mask), Mask0);
  Item.Redo();
  EXPECT_EQ(P.Image.Width(), 4);
  EXPECT_EQ(PixelsOf(P.Image), Image1);
  EXPECT_EQ(PixelsOf(P.Mask), Mask1);
  // Only the mask changed size: a mask-only item follows the mask.
  TUndoBmpItem MaskItem(nullptr, &P.Mask);
  EXPECT_EQ(MaskItem.Target, 2);
  EXPECT_EQ(MaskItem.Rect, TRect(0, 0, 4, 3));
  P.Mask.Clear();
  EXPECT_FALSE(MaskItem.SameSize());
  MaskItem.Undo();
  EXPECT_EQ(PixelsOf(P.Mask), Mask1);
}

TEST(UndoBmpItem, RestoreKeepsTheSnapshot) {
  TPicture P;
  const auto Image0 = PixelsOf(P.Image);
  TUndoBmpItem Item(&P.Image, TRect(0, 0, 10, 8), &P.Mask);
  for (int i = 0; i < 2; ++i) {
    P.Paint();
    Item.Restore();
    EXPECT_EQ(PixelsOf(P.Image), Image0);
  }
  // A whole item gives back its size on Restore as well.
  TUndoBmpItem Whole(&P.Image, nullptr);
  P.Image = Gradient(3, 3, 4);
  Whole.Restore();
  EXPECT_EQ(PixelsOf(P.Image), Image0);
}

TEST(UndoBmpItem, RestorePercent) {
  TPicture P;
  TUndoBmpItem Item(&P.Image, TRect(2, 1, 7, 5), nullptr);
  P.Paint();
  const auto Painted = PixelsOf(P.Image);
  Item.RestorePercent(0);
  EXPECT_EQ(PixelsOf(P.Image), Painted);
  Item.RestorePercent(50);
  const TColor Half = P.Image.GetPixel(3, 2);
  EXPECT_NE(Half, Painted[2 * 10 + 3]);
  TPicture Q;
  TUndoBmpItem Reference(&Q.Image, TRect(2, 1, 7, 5), nullptr);
  Q.Paint();
  Item.RestorePercent(100);
  Reference.Restore();
  EXPECT_EQ(PixelsOf(P.Image), PixelsOf(Q.Image));
  // A whole item does nothing at any percentage.
  TUndoBmpItem Whole(&P.Image, nullptr);
  P.Paint();
  const auto Again = PixelsOf(P.Image);
  for (int Percent : {0, 50, 100, 150}) {
    Whole.RestorePercent(Percent);
    EXPECT_EQ(PixelsOf(P.Image), Again);
  }
}

TEST(UndoBmpItem, RestoreMaskedBringsBackWhereTheMaskIsDark) {
  TPicture P;
  const auto Image0 = PixelsOf(P.Image);
  TUndoBmpItem Item(&P.Image, TRect(2, 1, 7, 5), nullptr);
  P.Paint();
  TBitmap Selection = Solid(10, 8, clWhite);
  Selection.SetPixel(3, 2, clBlack);
  Item.RestoreMasked(&Selection);
  EXPECT_EQ(P.Image.GetPixel(3, 2), Image0[2 * 10 + 3]);
  EXPECT_EQ(P.Image.GetPixel(4, 2), clRed);
}

TEST(UndoBmpItem, StoreRectTakesThePaintersCopy) {
  TPicture P;
  const TBitmap Before = P.Image;
  TUndoBmpItem Item(&P.Image, TRect(), nullptr);
  EXPECT_EQ(Item.MemorySize(), 0);  // nothing before the first stroke
  P.Paint();
  Item.StoreRect(&Before, nullptr, TRect(2, 1, 7, 5));
  EXPECT_EQ(Item.Rect, TRect(2, 1, 7, 5));
  EXPECT_TRUE(Item.IsRegion);
  Item.Undo();
  EXPECT_EQ(PixelsOf(P.Image), PixelsOf(Before));
  // Clipped to the picture.
  Item.StoreRect(&Before, nullptr, TRect(-5, -5, 3, 2));
  EXPECT_EQ(Item.Rect, TRect(0, 0, 3, 2));
}

// A live preview stores the same rectangle at every change: the saved pixels
// are overwritten where they are, and undo and the masked restores read the
// copy given last. Another size takes a new store.
TEST(UndoBmpItem, StoreRectOfTheHeldSizeOverwritesTheSavedPixels) {
  TPicture P;
  TBitmap Mask = Solid(10, 8, clBlack);
  TUndoBmpItem Item(&P.Image, TRect(2, 1, 7, 5), &Mask);
  const TBitmap First = Solid(10, 8, clBlue), Second = Solid(10, 8, clLime);
  const TBitmap FirstMask = Solid(10, 8, RGB(40, 40, 40)), SecondMask = Solid(10, 8, RGB(90, 90, 90));
  Item.StoreRect(&First, &FirstMask, TRect(1, 1, 6, 5));
  const uint8_t* Held = Item.SavedImage.Data();
  const uint8_t* HeldMask = Item.SavedMask.Data();
  Item.StoreRect(&Second, &SecondMask, TRect(3, 2, 8, 6));
  EXPECT_EQ(Item.SavedImage.Data(), Held);
  EXPECT_EQ(Item.SavedMask.Data(), HeldMask);
  EXPECT_EQ(Item.Rect, TRect(3, 2, 8, 6));
  P.Paint();
  Item.Restore();
  EXPECT_EQ(P.Image.GetPixel(3, 2), clLime);
  EXPECT_EQ(P.Image.GetPixel(7, 5), clLime);
  EXPECT_EQ(Mask.GetPixel(3, 2), RGB(90, 90, 90));
  EXPECT_EQ(Mask.GetPixel(1, 1), clBlack);
  // Another size: a new store of its own.
  Item.StoreRect(&First, &FirstMask, TRect(0, 0, 2, 2));
  EXPECT_EQ(Item.Rect, TRect(0, 0, 2, 2));
  EXPECT_EQ(Item.SavedImage.Width(), 2);
  Item.Restore();
  EXPECT_EQ(P.Image.GetPixel(1, 1), clBlue);
}

TEST(UndoBmpItem, NestedItemsGoWithTheirParent) {
  TPicture P, Q;
  auto Parent = std::make_unique<TUndoBmpItem>(&P.Image, TRect(0, 0, 10, 8), nullptr);
  Parent->Nested.Add(std::make_unique<TUndoBmpItem>(&Q.Image, TRect(0, 0, 10, 8), nullptr));
  const auto P0 = PixelsOf(P.Image), Q0 = PixelsOf(Q.Image);
  P.Paint();
  Q.Paint();
  EXPECT_EQ(Parent->MemorySize(), 2 * 10 * 8 * 3);
  Parent->Undo();
  EXPECT_EQ(PixelsOf(P.Image), P0);
  EXPECT_EQ(PixelsOf(Q.Image), Q0);
  Parent->Redo();
  EXPECT_EQ(P.Image.GetPixel(3, 2), clRed);
  EXPECT_EQ(Q.Image.GetPixel(3, 2), clRed);
}

TEST(UndoList, NestedListsKeepTheirLast77Items) {
  std::string Log;
  TUndoBmpItem Parent(nullptr, TRect(), nullptr);
  EXPECT_EQ(Parent.Nested.Capacity(), 77);
  for (int i = 1; i <= 80; ++i) Parent.Nested.Add(std::make_unique<TLogItem>(std::to_string(i), &Log));
  EXPECT_EQ(Parent.Nested.GetCount(), 77);
  EXPECT_TRUE(Parent.Nested.Dropped);
  EXPECT_EQ(Parent.Nested.GetItem(0)->Name, "4");

  // An all-layers item over 80 upper layers holds the upper 77 of them.
  TUndoWindow W;
  W.Navigator.NewFromBitmap(Gradient(4, 4, 1), nullptr, "#0");
  for (int i = 1; i <= 80; ++i) W.Navigator.AddColorLayer(TColor(i), 50, "#" + std::to_string(i), false);
  ASSERT_EQ(W.Doc.Layers.GetCount(), 81);
  TUndoShowHideAll Item(W.Doc.Layers.GetItem(0));
  Item.Navigator = &W.Navigator;
  Item.AddLayerInfos();
  ASSERT_EQ(Item.Nested.GetCount(), 77);
  EXPECT_TRUE(Item.Nested.Dropped);
  EXPECT_EQ(dynamic_cast<TUndoLayerItem*>(Item.Nested.GetItem(0))->LayerIndex, 4);
  EXPECT_EQ(dynamic_cast<TUndoLayerItem*>(Item.Nested.GetItem(76))->LayerIndex, 80);
}
