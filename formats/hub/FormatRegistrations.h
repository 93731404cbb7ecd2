#pragma once
// Where every picture class joins the program: the start-up registrations of
// the registry and the classes of the hub's own readers and writers. A class
// not built yet is a pending class: its rows exist, and loading or writing
// through it raises, which the hub reports with its standard message.
#include <string>

#include "platform/Graphic.h"

class TFileFormatList;

// One class reference per name; its objects raise EInvalidGraphic on load.
TGraphicClass PendingGraphicClass(const std::string& className);

// The foreign-reader unit's registrations, then the hub's, in start-up order.
void RegisterForeignFormats(TFileFormatList& list);
void RegisterHubFormats(TFileFormatList& list);
void UnregisterHubFormats(TFileFormatList& list);
// The entries of the formats the hub reads and writes itself.
void RegisterBuiltInFormats(TFileFormatList& list);

// The picture classes the hub creates itself.
enum THubClass { hcPng, hcGif, hcJpeg, hcQdi, hcQds, hcQdv, hcRaw, hcTiff, hcTarga, hcIcon, hcMetafile };
TGraphicClass HubClass(THubClass which);
