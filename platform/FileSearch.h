#pragma once
// Finds the files matching a list of wildcard masks in a folder and, on
// request, in all its sub-folders. One walk at a time (the stop flag is the
// module's); UI thread only.
//
// Masks are separated by ';' and every blank in the list is dropped. A file
// is taken when its name matches a mask without regard to case and its
// extension equals the mask's (so "*.tif" never finds ".tiff", and "*.*"
// finds nothing). Hidden files count; folders whose name begins with '.' are
// never entered, nor links to folders (no endless walk through a loop). A
// folder that cannot be read yields nothing. An empty Folder is the current
// one, its paths then relative.
#include <functional>
#include <string>
#include <vector>

// Folder ends with '/' (or is empty); FileName has no folder. False stops the walk.
using TFileSearchCallback = std::function<bool(const std::string& Folder, const std::string& FileName)>;

// The full path of every file found, each once (exact bytes: "a.png" and
// "A.png" are two files), sorted without regard to case, ties by bytes.
std::vector<std::string> FindFiles(const std::string& Folder, const std::string& Masks, bool Recursive);
// Each folder's files mask by mask in name order (a file matched by two
// masks is handed over twice), then its sub-folders depth first.
void FindFilesWithCallback(const std::string& Folder, const std::string& Masks, bool Recursive,
                           const TFileSearchCallback& Callback);
// The running walk ends before its next file.
void StopFileSearch();
