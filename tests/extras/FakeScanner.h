#pragma once
// A scanner that records what is asked of it and, when enabled, hands over
// the pictures it was given, as a device would.
#include <functional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/qt/scan/Scanner.h"

struct TFakeScanner : TScanner {
  // What it offers.
  bool Loads = true;
  std::vector<std::string> Sources{"fake:0", "fake:1"};
  int Type = ptRGB;
  TScanFix32 Dpi = ToScanFix32(300);
  int Unit = unInches;
  std::vector<TBitmap> Pictures;
  bool IgnoreCancel = false;      // goes on sending after Cancel
  std::string Choice;             // what the selection dialog picks; empty: cancelled
  std::function<void(int)> BeforePicture;  // called with the picture's index
  std::function<void()> WhileEnabled;

  // What it was asked.
  std::vector<std::string> Calls;
  std::vector<int> TypesSet;
  std::string Opened;
  bool CloseAfter = false;
  int Sent = 0;

  bool LoadSourceManager() override {
    Calls.push_back("load");
    return Loads;
  }
  void UnloadSourceManager() override { Calls.push_back("unload"); }
  bool OpenSourceManager() override {
    Calls.push_back("open manager");
    return true;
  }
  void CloseSourceManager() override { Calls.push_back("close manager"); }
  int SourceCount() override { return int(Sources.size()); }
  bool SelectSource() override {
    Calls.push_back("select");
    if (Choice.empty()) return false;
    DefaultSourceName = Choice;
    return true;
  }
  std::string DefaultSource() override {
    for (const std::string& S : Sources)
      if (S == DefaultSourceName) return S;
    return Sources.empty() ? "" : Sources.front();
  }
  bool OpenSource() override {
    Opened = DefaultSource();
    Calls.push_back("open " + Opened);
    return true;
  }
  void SetMemoryTransfer() override { Calls.push_back("memory"); }
  int PixelType() override { return Type; }
  std::vector<int> PixelTypes() override { return {ptBlackWhite, ptGray, ptRGB, ptCMYK}; }
  bool SetPixelType(int T) override {
    TypesSet.push_back(T);
    Type = T;
    return true;
  }
  void Enable(bool, bool, bool CloseAfterTransfer) override {
    Calls.push_back("enable");
    CloseAfter = CloseAfterTransfer;
    if (WhileEnabled) WhileEnabled();
    for (size_t I = 0; I < Pictures.size(); ++I) {
      if (BeforePicture) BeforePicture(int(I));
      TBitmap Copy = Pictures[I];
      bool Cancel = false;
      ++Sent;
      OnImageReceived(Copy, Cancel);
      if (Cancel && !IgnoreCancel) break;
    }
  }
  bool Resolution(TScanFix32& Value, int& U) override {
    Value = Dpi;
    U = Unit;
    return true;
  }
};
