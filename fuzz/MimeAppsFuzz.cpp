// The user's mimeapps.list as the program reads and rewrites it: read and
// written back unchanged it keeps every byte; the program's three lines set,
// every other non-blank line stays, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/DesktopEntries.h"
#include "platform/DesktopThumbnailer.h"

namespace {

std::vector<std::string> Lines(const std::string& Bytes) {
  std::vector<std::string> Out;
  size_t Start = 0;
  while (Start <= Bytes.size()) {
    size_t End = Bytes.find('\n', Start);
    std::string L = Bytes.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
    // A last line without its ending gets one: any CR before it is the line's own.
    while (!L.empty() && L.back() == '\r') L.pop_back();
    Out.push_back(L);
    if (End == std::string::npos) break;
    Start = End + 1;
  }
  return Out;
}

bool Blank(const std::string& L) { return L.find_first_not_of(" \t\r") == std::string::npos; }

// A line the program may rewrite or drop: one of its keys, however spaced.
bool OwnKeyLine(const std::string& L) {
  const size_t First = L.find_first_not_of(" \t");
  if (First == std::string::npos) return false;
  for (const char* Type : NativeMimeTypes) {
    const std::string T = Type;
    if (L.compare(First, T.size(), T) != 0) continue;
    const size_t After = L.find_first_not_of(" \t", First + T.size());
    if (After != std::string::npos && L[After] == '=') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TMimeAppsList List(Bytes);
  if (List.Bytes() != Bytes) std::abort();
  for (const char* Type : NativeMimeTypes) List.SetValue(DefaultApplicationsGroup, Type, "quadrivelle.desktop");
  for (const char* Type : NativeMimeTypes) {
    const std::vector<std::string> Ids = List.Values(DefaultApplicationsGroup, Type);
    if (Ids.size() != 1 || Ids[0] != "quadrivelle.desktop") std::abort();
  }
  // Every other line of the input is still there, in order.
  std::vector<std::string> Kept;
  for (const std::string& L : Lines(Bytes))
    if (!Blank(L) && !OwnKeyLine(L)) Kept.push_back(L);
  size_t Next = 0;
  for (const std::string& L : Lines(List.Bytes()))
    if (Next < Kept.size() && L == Kept[Next]) ++Next;
  if (Next != Kept.size()) std::abort();
  // Written again, nothing moves.
  TMimeAppsList Again(List.Bytes());
  for (const char* Type : NativeMimeTypes) Again.SetValue(DefaultApplicationsGroup, Type, "quadrivelle.desktop");
  if (Again.Bytes() != List.Bytes()) std::abort();
  return 0;
}
