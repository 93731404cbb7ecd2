#pragma once
// Checks and file operations on pictures that the commands of every
// subsystem share: whether a format can hold what a document uses, the
// neighbouring picture files of a folder, open-with, copy, move, rename and
// trash of an image file, and the image information text.
#include <cstdint>
#include <string>

class TMainForm;
class TMyImageLayered;

// The first of the layers, the background's alpha and its transparent colour
// that FileName's format cannot keep.
enum class TSaveLoss { None, Layers, Alpha, Transparency };
TSaveLoss SaveFormatLoss(const TMyImageLayered& Doc, const std::string& FileName);

// Before a save into FileName's format: asks (Yes/No) about what the format
// would lose. True to go on.
bool CheckSaveFormat(const TMyImageLayered& Doc, const std::string& FileName);

// The picture files of FileName's folder, sorted without regard to case.
// Which 0 the first, 1 the previous, 2 the next, 3 the last; empty when there
// is none (fewer than two files, or already at that end).
std::string GetSiblingImageFile(const std::string& FileName, int Which);

enum TImageFileOperation { ifoOpenWith = 0, ifoCopy = 1, ifoMove = 2, ifoRename = 3, ifoTrash = 4 };
// Caption: the cleaned caption of the command. Result receives the file name
// the operation leads to, and stays empty when nothing was done.
void ImageFileOperation(TMainForm& Main, const std::string& Caption, const std::string& FileName, int Operation,
                        std::string& Result);

// The text of File > Infos for Doc, shown under FileName: its folder, size
// and date, or "<non enregistré>" and now while it has no file (HasFile
// false); HistoryMemory is its undo list's total; PrintUnit 1 gives the
// printed size in inches, anything else in centimetres. Flattens Doc to
// count its colours.
std::string ImageInfoText(TMyImageLayered& Doc, int64_t HistoryMemory, const std::string& FileName, bool HasFile,
                          int PrintUnit);
