// The .qdv path file: a fixed header and one record per vertex, coordinates
// relative to the path's bounds with handles. The reader takes untrusted
// bytes: the count is checked against the bytes that are there, coordinates
// are capped, and the path is replaced only once the whole file has been read.
#include <new>

#include "document/InvalidData.h"
#include "document/PathControl.h"
#include "platform/Exceptions.h"

namespace {
const char Signature[16] = {'Q', 'u', 'a', 'd', 'r', 'i', 'v', 'e', 'l', 'l', 'e', ' ', 'P', 'a', 't', 'h'};
constexpr int ReservedBytes = 32;
// A vertex is two 32-bit coordinates, 8 bytes. A Bezier record adds an in and an out handle, each
// two coordinates and a flag: 8 + 12 + 12 = 32. Both sizes must follow any change to the records
// WritePath writes, as ReadFile checks the count with them.
constexpr int StraightRecordBytes = 8, BezierRecordBytes = 32;

[[noreturn]] void InvalidPathFile() { throw EReadError(InvalidDataMessage); }

int32_t ReadCoordinate(TStream& Stream) {
  const int32_t V = ReadI32LE(Stream);
  if (V < -MaxPathCoordinate || V > MaxPathCoordinate) InvalidPathFile();
  return V;
}

void ShowPathFileError() {
  if (ShowPathFileErrors) ShowInvalidDataFileError();
}
}  // namespace

bool TPathControl::WritePath(TStream& Stream) {
  bool Ok = false;
  try {
    // Built in memory and written in one piece.
    TMemoryStream Out;
    Out.WriteBuffer(Signature, sizeof Signature);
    const uint8_t Zeros[ReservedBytes] = {};
    Out.WriteBuffer(Zeros, ReservedBytes);
    WriteI32LE(Out, BezierMode ? 1 : 0);
    WriteI32LE(Out, LoopClosed ? 1 : 0);
    WriteI32LE(Out, GetVertexCount());
    // Coordinates are stored from the top left of the bounds: with the bounds at (100, 50), a
    // vertex at (130, 70) is written as 30, 20. Where the path stood is not in the file, so
    // ReadPath takes a target rectangle.
    TRect B;
    GetPathBounds(1, B);
    const TPoint Origin(B.Left, B.Top);
    auto put = [&Out, Origin](TPoint P) {
      // Taken in 64 bits, as the difference of two 32-bit coordinates can overflow an int.
      WriteI32LE(Out, int32_t(int64_t(P.X) - Origin.X));
      WriteI32LE(Out, int32_t(int64_t(P.Y) - Origin.Y));
    };
    for (int i = 0; i < GetVertexCount(); ++i) {
      put(VertexPoint(i));
      if (!BezierMode) continue;
      put(EffectiveHandleIn(i));
      WriteI32LE(Out, Vertices[size_t(i)].HandleInActive ? 1 : 0);
      put(EffectiveHandleOut(i));
      WriteI32LE(Out, Vertices[size_t(i)].HandleOutActive ? 1 : 0);
    }
    Stream.WriteBuffer(Out.Memory(), int64_t(Out.Data().size()));
    Ok = true;
  } catch (const Exception&) {
  } catch (const std::bad_alloc&) {
  }
  if (!Ok) ShowPathFileError();
  return Ok;
}

void TPathControl::ReadFile(TStream& Stream, std::vector<TPathVertexData>& Read, bool& Bezier, bool& Closed) {
  char Sig[sizeof Signature];
  Stream.ReadBuffer(Sig, sizeof Sig);
  if (!std::equal(Sig, Sig + sizeof Sig, Signature)) InvalidPathFile();
  uint8_t Reserved[ReservedBytes];
  Stream.ReadBuffer(Reserved, ReservedBytes);
  Bezier = ReadI32LE(Stream) > 0;
  Closed = ReadI32LE(Stream) > 0;
  const int32_t N = ReadI32LE(Stream);
  // A count of zero or less is accepted as an empty path: ReadPath then replaces the current path
  // with no vertices.
  if (N <= 0) return;
  const int RecordBytes = Bezier ? BezierRecordBytes : StraightRecordBytes;
  // The product needs 64 bits: 100,000,000 Bezier records make 3,200,000,000 bytes, above the
  // int32 range. Checked before reserve, so a false count cannot ask for memory the file does not
  // back. Bytes after the last record are ignored.
  if (int64_t(N) * RecordBytes > Stream.Remaining()) InvalidPathFile();
  Read.reserve(size_t(N));
  for (int32_t i = 0; i < N; ++i) {
    TPathVertexData V;
    V.Point.X = ReadCoordinate(Stream);
    V.Point.Y = ReadCoordinate(Stream);
    if (Bezier) {
      V.HandleIn.X = ReadCoordinate(Stream);
      V.HandleIn.Y = ReadCoordinate(Stream);
      V.HandleInActive = ReadI32LE(Stream) != 0;
      V.HandleOut.X = ReadCoordinate(Stream);
      V.HandleOut.Y = ReadCoordinate(Stream);
      V.HandleOutActive = ReadI32LE(Stream) != 0;
    }
    Read.push_back(V);
  }
}

bool TPathControl::ReadPath(TStream& Stream, const TRect& Target) {
  std::vector<TPathVertexData> Read;
  bool Bezier = false, Closed = false;
  bool Ok = false;
  try {
    ReadFile(Stream, Read, Bezier, Closed);
    Ok = true;
  } catch (const Exception&) {
  } catch (const std::bad_alloc&) {
  }
  if (!Ok) {
    // The path on screen stays as it was, with its modified state.
    ShowPathFileError();
    return false;
  }
  UpdateLock = true;
  ClearPath();
  BezierMode = Bezier;
  LoopClosed = Closed;
  Vertices = std::move(Read);
  FitIntoRect(Target, true);
  UpdateLock = false;
  DrawPath();
  // Cleared after the rebuild, so a freshly loaded path counts as unmodified.
  Modified = false;
  Change(3);
  return true;
}

bool TPathControl::SaveToFile(const std::string& FileName) {
  TSafeFileStream File(FileName);
  // WritePath has already reported its failure, so no second message is shown and Commit is not
  // reached.
  if (!WritePath(File)) return false;
  try {
    File.Commit();
  } catch (const Exception&) {
    ShowPathFileError();
    return false;
  }
  // Reached only after Commit, so a failed save keeps the modified state.
  Modified = false;
  return true;
}

bool TPathControl::LoadFromFile(const std::string& FileName, const TRect& Target) {
  TMemoryStream Data;
  Data.LoadFromFile(FileName);
  return ReadPath(Data, Target);
}
