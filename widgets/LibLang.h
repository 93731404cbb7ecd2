#pragma once
// The program-wide UI words shared by every subsystem, French by default.
// The language library step replaces them once at start-up; everyone else
// reads them through these variables, never through literals. A word filled
// by a library entry carries that entry's name.
#include <string>

#include "platform/SharedWords.h"

// The words of the floors below the widgets (file dialogs, the document
// checks): platform/SharedWords.h.
extern std::string GetShpMsgStreamError;  // invalid data file
// Preview of the open dialog.
extern std::string GetDlgPictureFmt;  // %d x %d
extern std::string GetDlgPicturePreview;
extern std::string GetDlgPictureNone;
extern std::string WordImageProperties;
extern std::string WordModeRGBA;
extern std::string WordTransparent;
extern std::string WordAnimatedGif;
// Message box buttons and headings.
extern std::string GetDlgYes;
extern std::string GetDlgNo;
extern std::string GetDlgOk;
extern std::string GetDlgCancel;
extern std::string GetDlgWarning;
extern std::string GetDlgError;
extern std::string GetDlgInformation;
extern std::string GetDlgConfirmation;
extern std::string GetDlgInput;
// Key names of shortcut texts.
extern std::string GetMnuBkSp;
extern std::string GetMnuTab;
extern std::string GetMnuEsc;
extern std::string GetMnuEnter;
extern std::string GetMnuSpace;
extern std::string GetMnuPgUp;
extern std::string GetMnuPgDn;
extern std::string GetMnuEnd;
extern std::string GetMnuHome;
extern std::string GetMnuLeft;
extern std::string GetMnuUp;
extern std::string GetMnuRight;
extern std::string GetMnuDown;
extern std::string GetMnuIns;
extern std::string GetMnuDel;
extern std::string GetMnuShift;
extern std::string GetMnuCtrl;
extern std::string GetMnuAlt;
// Byte-size units.
extern std::string GetDlgByte;
extern std::string GetDlgBytes;
extern std::string GetDlgKb;
extern std::string GetDlgMb;
extern std::string GetDlgGb;
