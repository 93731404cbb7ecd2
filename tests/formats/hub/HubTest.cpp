/*
 * Runs the hub's image opening and saving roads against recording fakes, and checks its format
 * tables and file filters. THubFixture installs a fake event handler and a fake windowing layer,
 * so a test reads back the events raised, the messages shown and the dialogs requested. Opens and
 * saves return 1 when done, 0 when vetoed or cancelled and -1 on failure. Events are compared as
 * numbers: 0 and 1 before and after a load, 2 and 3 before and after a save, 4 for a failure. The
 * tests share global dialog settings, format words and a temporary folder, so each one sets up
 * what it relies on.
 */
#include "formats/hub/BmpOE2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "document/MyImageLayered.h"
#include "formats/bmp/BitmapGraphic.h"
#include "formats/hub/FileFormatList.h"
#include "formats/hub/FileWords.h"
#include "formats/hub/GraphicUtils.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "tests/formats/hub/HubTestSupport.h"
#include "ReferenceTools.h"

using namespace hubtest;

namespace {

// The expected texts must match the hub's messages byte for byte, with the file name standing
// where %s is.
const std::string kOpenFailed = "Impossible d'ouvrir l'image dans le fichier \"%s\" !";
const std::string kSaveFailed = "Impossible d'enregistrer l'image dans le fichier \"%s\" !";

// Only the first %s is replaced. A pattern without one makes find return npos, and replace then
// throws std::out_of_range.
std::string Msg(const std::string& pattern, const std::string& file) {
  std::string out = pattern;
  out.replace(out.find("%s"), 2, file);
  return out;
}

// Writes through TBitmapGraphic directly and not through the hub, so preparing a file adds no
// events or messages to the fakes. The default size of 6 x 4 is what the open tests expect back.
std::string WriteTestBmp(const std::string& name, int w = 6, int h = 4) {
  TBitmap b(w, h, pf24bit);
  // The three bytes of this colour differ, so swapped channels would show up in a GetPixel
  // comparison.
  b.FillColor(0x3366CC);
  const std::string path = TempFilePath(name);
  TBitmapGraphic(b).SaveToFile(path);
  return path;
}

// A veto returns 0 without a message or failure event, while an exception in the handler is turned
// into -1, event 4 and a message. The missing file still gets its before-load event, so its record
// is {0, 4}.
TEST(HubOpen, EventAndVetoTable) {
  const std::string good = WriteTestBmp("hub_open.bmp");
  const std::string missing = TempFilePath("hub_missing.bmp");
  struct {
    const char* What;
    std::string File;
    // The event number at which the fake handler refuses or raises; -1 equals no event and leaves
    // the handler passive.
    int Veto, Throw;
    bool Skip;
    int Result;
    std::vector<int> Events;
    bool Message;
  } cases[] = {
      {"plain", good, -1, -1, false, 1, {0, 1}, false},
      {"veto before load", good, 0, -1, false, 0, {0}, false},
      {"veto after load", good, 1, -1, false, 0, {0, 1}, false},
      {"handler raises before load", good, -1, 0, false, -1, {0, 4}, true},
      {"handler raises after load", good, -1, 1, false, -1, {0, 1, 4}, true},
      {"missing file", missing, -1, -1, false, -1, {0, 4}, true},
      {"missing file, message skipped", missing, -1, -1, true, -1, {0, 4}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // A new fixture for each row starts with empty event and message lists, so the counts below
    // belong to this row alone.
    THubFixture hub;
    hub.Hook.Veto = c.Veto;
    hub.Hook.Throw = c.Throw;
    TReadRequest request;
    request.SkipErrorMessage = c.Skip;
    // Size and pixel format both differ from the 6 x 4 file, so an untouched target can be told
    // from a loaded one.
    TBitmap target(2, 2, pf8bit);
    // The hub takes the name by reference and writes a dialog's choice into it, so the table's
    // constant entry is copied first.
    std::string name = c.File;
    TPictureFacts facts;
    EXPECT_EQ(ReadImageFile(name, target, facts, request, ""), c.Result);
    EXPECT_EQ(hub.Hook.Kinds(), c.Events);
    if (c.Message) {
      ASSERT_EQ(hub.Ui.Messages.size(), 1u);
      EXPECT_EQ(hub.Ui.Messages[0], Msg(kOpenFailed, c.File));
      EXPECT_EQ(hub.Ui.Kinds[0], 1);    // error
      EXPECT_EQ(hub.Ui.Buttons[0], 4);  // OK
    } else {
      EXPECT_TRUE(hub.Ui.Messages.empty());
    }
    // The silence was the request's alone: a plain open of the same file speaks.
    if (c.Skip) {
      std::string again = c.File;
      // The skipped open left no message, so a count of 1 after this call can only come from this
      // call. The recorded events were compared earlier, because this open adds its own.
      EXPECT_EQ(OpenImageFile(again, target, ""), c.Result);
      EXPECT_EQ(hub.Ui.Messages.size(), 1u);
    }
    if (c.Result == 1) {
      EXPECT_EQ(target.Width(), 6);
      EXPECT_EQ(target.GetPixel(0, 0), 0x3366CC);
      EXPECT_EQ(facts.SourceWidth, 6);
      EXPECT_EQ(facts.SourceHeight, 4);
    } else if (c.Result == 0) {
      // A veto leaves the caller's bitmap untouched.
      EXPECT_EQ(target.Width(), 2);
      EXPECT_EQ(target.PixelFormat(), pf8bit);
    }
  }
}

// Before the load there is no picture to hand over, so a handler must accept a null pointer at
// that event. The picture may be gone once the call returns, which is why its class is compared
// through the recorded type_info, which lives as long as the program.
TEST(HubOpen, RegistryRoadPassesNoObjectBeforeLoadAndThePictureAfter) {
  THubFixture hub;
  const std::string good = WriteTestBmp("hub_objects.bmp");
  TBitmap target;
  std::string name = good;
  ASSERT_EQ(OpenImageFile(name, target, ""), 1);
  // Stops the test here if an event is lacking, since the lines below index the list.
  ASSERT_EQ(hub.Hook.Events.size(), 2u);
  EXPECT_EQ(hub.Hook.Events[0].Picture, nullptr);
  ASSERT_NE(hub.Hook.Events[1].Type, nullptr);
  EXPECT_EQ(*hub.Hook.Events[1].Type, typeid(TBitmapGraphic));
  EXPECT_EQ(hub.Hook.Events[1].FileName, good);
}

TEST(HubOpen, ExtensionsNoReaderKnowsFailWithTheOpenMessage) {
  // Upper-case extensions reach the same reader; unknown ones go to the camera RAW road.
  const std::string upper = WriteTestBmp("HUB_UPPER.BMP");
  // Three bytes are no image in any format, so the file exists and can be opened but must still
  // fail to decode.
  const std::string unknown = TempFilePath("hub_file.xyz");
  SaveFileBytes(unknown, "abc", 3);
  const std::string emf = TempFilePath("hub_file.emf");
  SaveFileBytes(emf, "abc", 3);
  struct {
    std::string File;
    int Result;
  } cases[] = {{upper, 1}, {unknown, -1}, {emf, -1}, {TempFilePath("no_extension"), -1}};
  // The last row names a file this test does not create. The three failing rows must end in the
  // same open message, whichever reader was tried.
  for (const auto& c : cases) {
    THubFixture hub;
    TBitmap target;
    std::string name = c.File;
    EXPECT_EQ(OpenImageFile(name, target, ""), c.Result) << c.File;
    if (c.Result < 0) {
      ASSERT_EQ(hub.Ui.Messages.size(), 1u);
      EXPECT_EQ(hub.Ui.Messages[0], Msg(kOpenFailed, c.File));
    }
  }
}

// The quiet road reports through its result alone: a failure gives -1 without even event 4, and a
// success gives 1 without events 0 and 1.
TEST(HubOpen, QuietOpenRaisesNothingAndShowsNothing) {
  THubFixture hub;
  std::string missing = TempFilePath("hub_quiet_missing.bmp");
  TBitmap target;
  EXPECT_EQ(OpenImageFileQuiet(missing, target), -1);
  EXPECT_TRUE(hub.Hook.Events.empty());
  EXPECT_TRUE(hub.Ui.Messages.empty());
  std::string good = WriteTestBmp("hub_quiet.bmp");
  EXPECT_EQ(OpenImageFileQuiet(good, target), 1);
  EXPECT_TRUE(hub.Hook.Events.empty());
}

// An empty name is what brings up the open dialog. Cancelling returns 0, leaves the name empty and
// raises no event, because no load was begun.
TEST(HubOpen, DialogCancelAndChoice) {
  THubFixture hub;
  HubDialogSettings.OpenTitle = "Ouvrir";
  HubDialogSettings.PreviewChecked = true;
  // The fake writes this into the request even when it answers as cancelled, which it does as long
  // as Answer is empty.
  hub.Ui.PreviewAnswer = false;
  std::string name;
  TBitmap target;
  EXPECT_EQ(OpenImageFile(name, target, "/tmp"), 0);
  EXPECT_TRUE(name.empty());
  EXPECT_TRUE(hub.Hook.Events.empty());
  // The preview box's state is kept, confirmed or not.
  EXPECT_FALSE(HubDialogSettings.PreviewChecked);
  EXPECT_EQ(hub.Ui.LastOpen.Title, "Ouvrir");
  EXPECT_EQ(hub.Ui.LastOpen.InitialDir, "/tmp");
  EXPECT_EQ(hub.Ui.LastOpen.Filter, BuildOpenFilter(true, false, true, false));
  EXPECT_EQ(hub.Ui.LastOpen.Options, fdHideReadOnly | fdFileMustExist | fdEnableSizing);
  // The message queue is pumped at least once even though the dialog was cancelled.
  EXPECT_GE(hub.Ui.Pumps, 1);
  // A non-empty Answer makes the fake dialog confirm; the chosen path must then come back in the
  // caller's name.
  hub.Ui.Answer = WriteTestBmp("hub_dialog.bmp");
  EXPECT_EQ(OpenImageFile(name, target, ""), 1);
  EXPECT_EQ(name, hub.Ui.Answer);
}

// A missing writer is found before the before-save event, so those rows record only {4}, whereas a
// raising handler gives {2, 4}. A veto at event 3 comes too late: the file is written and the
// result stays 1.
TEST(HubSave, EventAndVetoTable) {
  struct {
    const char* What;
    const char* Name;
    int Veto, Throw;
    bool Skip;
    int Result;
    std::vector<int> Events;
    bool Message, Written;
  } cases[] = {
      {"bmp", "hub_save.bmp", -1, -1, false, 1, {2, 3}, false, true},
      {"dib", "hub_save.DIB", -1, -1, false, 1, {2, 3}, false, true},
      {"rle", "hub_save.rle", -1, -1, false, 1, {2, 3}, false, true},
      {"veto before save", "hub_veto.bmp", 2, -1, false, 0, {2}, false, false},
      {"after-save veto ignored", "hub_after.bmp", 3, -1, false, 1, {2, 3}, false, true},
      {"handler raises", "hub_raise.bmp", -1, 2, false, -1, {2, 4}, true, false},
      {"no writer", "hub_save.psd", -1, -1, false, -1, {4}, true, false},
      {"no writer, skipped", "hub_skip.psd", -1, -1, true, -1, {4}, false, false},
      {"no extension", "hub_save", -1, -1, false, -1, {4}, true, false},
      {"jpeg", "hub_save.JPG", -1, -1, false, 1, {2, 3}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    THubFixture hub;
    hub.Hook.Veto = c.Veto;
    hub.Hook.Throw = c.Throw;
    hub.Write.SkipErrorMessage = c.Skip;
    TBitmap picture(5, 3, pf24bit);
    picture.FillColor(clRed);
    const std::string path = TempFilePath(c.Name);
    // A file left by an earlier run would make the FileExists check below pass or fail for the
    // wrong reason.
    DeleteFile(path);
    std::string name = path;
    EXPECT_EQ(SaveImageFile(name, picture, hub.Write, ""), c.Result);
    EXPECT_EQ(hub.Hook.Kinds(), c.Events);
    if (c.Message) {
      ASSERT_EQ(hub.Ui.Messages.size(), 1u);
      EXPECT_EQ(hub.Ui.Messages[0], Msg(kSaveFailed, path));
    } else {
      EXPECT_TRUE(hub.Ui.Messages.empty());
    }
    EXPECT_EQ(FileExists(path), c.Written);
    // Saving never changes the caller's picture.
    EXPECT_EQ(picture.PixelFormat(), pf24bit);
  }
}

// The graphic handed to the handler wraps the caller's own bitmap and not a copy. A change made at
// the before-save event therefore reaches the file.
TEST(HubSave, BitmapEventsCarryTheCallersPicture) {
  THubFixture hub;
  TBitmap picture(4, 4, pf24bit);
  // The fake calls OnEvent before it looks at Veto and Throw. The ASSERT inside needs a lambda
  // returning void, and on failure it leaves only the lambda, not the test.
  hub.Hook.OnEvent = [&](TPersistent* p, TLoadSaveEvent e) {
    auto* g = dynamic_cast<TBitmapGraphic*>(p);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(&g->Bitmap(), &picture);
    // The handler prepares the picture before it is written.
    if (e == leBeforeSave) picture.FillColor(clBlue);
  };
  std::string name = TempFilePath("hub_prepared.bmp");
  ASSERT_EQ(SaveImageFile(name, picture, hub.Write, ""), 1);
  TBitmapGraphic back;
  // Read without the hub: a hub load would call OnEvent with a null picture before loading and
  // trip its assertion.
  back.LoadFromFile(name);
  EXPECT_EQ(back.Bitmap().GetPixel(1, 1), clBlue);
}

// Silence must end with the quiet call. If it lingered in shared state, the failing .psd save
// would show nothing and the count would be 0.
TEST(HubSave, AQuietOpenDoesNotSilenceTheSaveMessage) {
  THubFixture hub;
  std::string missing = TempFilePath("hub_quiet_first.bmp");
  TBitmap picture(2, 2);
  EXPECT_EQ(OpenImageFileQuiet(missing, picture), -1);
  std::string name = TempFilePath("hub_quiet.psd");
  EXPECT_EQ(SaveImageFile(name, picture, hub.Write, ""), -1);
  EXPECT_EQ(hub.Ui.Messages.size(), 1u);
}

TEST(HubSave, TargaIsRunLengthEncodedAsTheOptionSays) {
  THubFixture hub;
  // One plain colour makes the encoded size predictable, and 40 pixels fit in a single run packet
  // of at most 128.
  TBitmap picture(40, 3, pf24bit);
  picture.FillColor(0x3366CC);
  for (bool rle : {true, false}) {
    hub.Write.TargaRle = rle;
    std::string name = TempFilePath(rle ? "hub_rle.tga" : "hub_raw.tga");
    ASSERT_EQ(SaveImageFile(name, picture, hub.Write, ""), 1);
    const auto bytes = LoadFileBytes(name);
    ASSERT_GT(bytes.size(), 18u);
    // Byte 2 of a Targa header is the image type: 10 for run-length encoded true colour, 2 for
    // uncompressed.
    EXPECT_EQ(bytes[2], rle ? 10 : 2) << rle;
    // After the 18-byte header, each encoded row is one packet of a count byte and three colour
    // bytes: 18 + 3 * 4 = 30. The 120 pixels would fit in one packet, so this size also shows that
    // runs stop at the row's end. Raw, the file takes 18 + 40 * 3 * 3 = 378 bytes.
    EXPECT_EQ(bytes.size(), rle ? 18u + 3 * 4 : 18u + 40 * 3 * 3) << rle;
    TBitmap back;
    std::string again = name;
    ASSERT_EQ(OpenImageFile(again, back, ""), 1);
    // The last pixel of the last row is right only if the rows before it were decoded to their
    // full length.
    EXPECT_EQ(back.GetPixel(39, 2), picture.GetPixel(39, 2));
  }
}

TEST(HubSave, ResolutionWrittenIntoTheBmp) {
  THubFixture hub;
  hub.Write.Resolution = 300;
  TBitmap picture(3, 3);
  std::string name = TempFilePath("hub_dpi.bmp");
  ASSERT_EQ(SaveImageFile(name, picture, hub.Write, ""), 1);
  const auto bytes = LoadFileBytes(name);
  // BMP stores pixels per metre: 300 / 0.0254 = 11811.02, kept as 11811. The horizontal value lies
  // 24 bytes into the info header, which follows the 14-byte file header, hence offset 38; the
  // vertical one is the next four bytes.
  EXPECT_EQ(GetU32LE(bytes.data() + 38), 11811u);
  EXPECT_EQ(GetU32LE(bytes.data() + 42), 11811u);
}

// Every writer that stores a resolution gets the options' one; it reads back.
TEST(HubSave, ResolutionReadsBackFromEveryWriterThatStoresIt) {
  for (const char* ext : {".bmp", ".png", ".tif", ".jpg"}) {
    SCOPED_TRACE(ext);
    THubFixture hub;
    hub.Write.Resolution = 300;
    TBitmap picture(3, 3);
    std::string name = TempFilePath(std::string("hub_dpi_back") + ext);
    ASSERT_EQ(SaveImageFile(name, picture, hub.Write, ""), 1);
    // Formats that store whole pixels per metre need rounding on the way back: 11811 * 0.0254 =
    // 299.9994, which would become 299 if truncated.
    EXPECT_EQ(GetImageResolution(name), 300);
  }
}

TEST(HubSave, JpegCarriesTheMetadataOptions) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  const std::string source = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/orientation/landscape_6.jpg";
  // Asks exiftool for one tag. -s3 prints the bare value and -n keeps it numeric, so an
  // orientation reads "6" and not a phrase. A tag that is absent gives an empty string, and so
  // does a failed popen.
  auto tag = [](const std::string& file, const std::string& name) {
    std::string out;
    if (FILE* p = popen(("exiftool -s3 -n -" + name + " '" + file + "'").c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  // Each row pairs a metadata source with the tags expected in the saved JPEG. A null exifWidth
  // leaves that tag unchecked, while "" demands that it be absent.
  struct Case {
    bool keep;
    std::string sourceFile;
    const char* orientation;  // "" none
    const char* exifWidth;    // "" no EXIF block
  } cases[] = {
      {true, source, "6", nullptr},          // the source's EXIF kept
      {false, source, "", ""},               // nothing kept
      {true, TempFilePath("hub_src.bmp"), "1", "8"},  // a foreign source: a fresh minimal block
  };
  for (const Case& c : cases) {
    THubFixture hub;
    hub.Write.KeepMetadata = c.keep;
    // Set for all rows, so the second row also shows that KeepMetadata = false wins over it. In
    // the third row the width of 8 comes from the picture being saved.
    hub.Write.BuildExifForForeign = true;
    hub.Write.SourceFileName = c.sourceFile;
    // The comment and the resolution are expected in every row: they come from the request itself
    // and do not depend on KeepMetadata.
    hub.Write.Comment = "note";
    hub.Write.Resolution = 150;
    TBitmap picture(8, 6);
    picture.FillColor(clRed);
    std::string name = TempFilePath("hub_meta.jpg");
    ASSERT_EQ(SaveImageFile(name, picture, hub.Write, ""), 1);
    EXPECT_EQ(tag(name, "Comment"), "note") << c.sourceFile;
    EXPECT_EQ(tag(name, "Orientation"), c.orientation) << c.sourceFile << " " << c.keep;
    if (c.exifWidth) EXPECT_EQ(tag(name, "ExifImageWidth"), c.exifWidth) << c.sourceFile << " " << c.keep;
    EXPECT_EQ(tag(name, "XResolution"), "150") << c.sourceFile << " " << c.keep;
  }
}

TEST(HubSave, KeepFileDate) {
  const std::string source = WriteTestBmp("hub_source.bmp");
  const int64_t old = 1000000000;  // 2001
  // Without a source date far from the present, a copied date could not be told from a fresh one.
  ASSERT_TRUE(SetFileAge(source, old));
  struct {
    std::string Source;
    bool Keep;
    bool Old;
  } cases[] = {{source, true, true}, {source, false, false}, {TempFilePath("hub_no_source.bmp"), true, false}};
  // A source that does not exist must not make the save fail; the file simply gets a current date.
  for (const auto& c : cases) {
    THubFixture hub;
    hub.Write.KeepFileDate = c.Keep;
    hub.Write.SourceFileName = c.Source;
    TBitmap picture(2, 2);
    // All rows write the same file. The first leaves it with the old date, so the second also
    // proves that overwriting renews it.
    std::string name = TempFilePath("hub_dated.bmp");
    ASSERT_EQ(SaveImageFile(name, picture, hub.Write, ""), 1);
    EXPECT_EQ(FileAge(name) == old, c.Old) << c.Source << " " << c.Keep;
  }
}

// The .qdi extension sends the save to the layered document, and the handler then receives the
// document itself instead of a bitmap graphic.
TEST(HubSave, NativeSaveGoesThroughTheDocument) {
  THubFixture hub;
  TMyImageLayered document;
  TBitmap background(2, 2, pf24bit);
  document.NewFromBitmap(background, nullptr, "fond");
  TBitmap flat(2, 2);
  // A native write that fails (no such folder) is reported by the result alone.
  std::string name = TempFilePath("hub_no_folder/hub_doc.qdi");
  EXPECT_EQ(SaveImageOrLayers(name, flat, &document, hub.Write, ""), -1);
  // One event only: unlike the bitmap road, a failed native write raises no event 4.
  ASSERT_EQ(hub.Hook.Events.size(), 1u);
  EXPECT_EQ(hub.Hook.Events[0].Event, leBeforeSave);
  EXPECT_EQ(hub.Hook.Events[0].Picture, &document);
  EXPECT_TRUE(hub.Ui.Messages.empty());
  hub.Hook.Events.clear();
  // With the same unusable folder the result changes from -1 to 0, so the veto is obeyed before
  // any write is tried.
  hub.Hook.Veto = 2;
  EXPECT_EQ(SaveImageOrLayers(name, flat, &document, hub.Write, ""), 0);
  // Other extensions save the flattened picture.
  hub.Hook.Veto = -1;
  hub.Hook.Events.clear();
  std::string flatName = TempFilePath("hub_flat.bmp");
  EXPECT_EQ(SaveImageOrLayers(flatName, flat, &document, hub.Write, ""), 1);
  ASSERT_EQ(hub.Hook.Events.size(), 2u);
  EXPECT_EQ(*hub.Hook.Events[0].Type, typeid(TBitmapGraphic));
}

// Answer stays empty until the end, so the first three dialogs are cancelled: SaveImageFile gives
// 0 and ExecuteSaveDialog an empty string. What is tested is the request each one recorded.
TEST(HubSave, SaveDialogRequest) {
  THubFixture hub;
  HubDialogSettings.SaveTitle = "Enregistrer";
  std::string name;
  TBitmap picture(2, 2);
  const std::string dir = TempFolder();
  EXPECT_EQ(SaveImageFile(name, picture, hub.Write, dir), 0);
  EXPECT_EQ(hub.Ui.LastSave.FilterIndex, 1);
  EXPECT_EQ(hub.Ui.LastSave.InitialDir, dir);
  EXPECT_EQ(hub.Ui.LastSave.Title, "Enregistrer");
  EXPECT_EQ(hub.Ui.LastSave.Filter, BuildSaveFilter());
  EXPECT_EQ(hub.Ui.LastSave.Options, fdOverwritePrompt | fdHideReadOnly | fdPathMustExist | fdEnableSizing);
  EXPECT_EQ(ExecuteSaveDialog("/x/photo.TIFF"), "");
  // The filter index counts from 1, while FindSaveFormat counts rows from 0: .TIFF is row 7, so
  // index 8.
  EXPECT_EQ(hub.Ui.LastSave.FilterIndex, 8);
  EXPECT_EQ(hub.Ui.LastSave.FileName, "/x/photo.TIFF");
  EXPECT_EQ(ExecuteSaveDialog("/x/photo.psd"), "");
  EXPECT_EQ(hub.Ui.LastSave.FilterIndex, 1);
  // An extension that cannot be saved falls back to the first filter and is taken off the proposed
  // name, so the dialog does not offer photo.psd as a BMP.
  EXPECT_EQ(hub.Ui.LastSave.FileName, "/x/photo");
  hub.Ui.Answer = TempFilePath("hub_chosen.bmp");
  EXPECT_EQ(SaveImageFile(name, picture, hub.Write, ""), 1);
  EXPECT_EQ(name, hub.Ui.Answer);
}

// The extension may be given bare or as part of a path. It is lower-cased and "jpeg" becomes
// "jpe"; without a description, the upper-cased extension serves as the filter's label.
TEST(HubDialogs, SingleExtension) {
  THubFixture hub;
  EXPECT_EQ(OpenDialogForExtension(".jpeg", "", "/tmp", "Titre"), "");
  EXPECT_EQ(hub.Ui.LastOpen.Filter, "JPE|*.jpe");
  EXPECT_EQ(hub.Ui.LastOpen.DefaultExt, "jpe");
  EXPECT_EQ(hub.Ui.LastOpen.FileName, "");
  EXPECT_EQ(hub.Ui.LastOpen.Title, "Titre");
  hub.Ui.Answer = "/tmp/a.qds";
  EXPECT_EQ(SaveDialogForExtension("/home/me/shape.QDS", "Sélection", "", ""), "/tmp/a.qds");
  EXPECT_EQ(hub.Ui.LastSave.Filter, "Sélection|*.qds");
  // The folder is dropped from the proposed name but its case is kept, although the filter uses
  // the lower-case extension.
  EXPECT_EQ(hub.Ui.LastSave.FileName, "shape.QDS");
  EXPECT_TRUE(hub.Ui.LastSave.Translucent);
}

// The row numbers are positions in the save filter, so a new format in the middle shifts every
// later row and the dialog's filter index with it.
TEST(HubTables, SaveFormatTable) {
  EXPECT_EQ(GetSaveFormatCount(), 8);
  EXPECT_EQ(BuildSaveFilter(),
            "BMP (*.bmp)|*.bmp|GIF (*.gif)|*.gif|JPEG (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif|"
            "Quadrivelle (*.qdi)|*.qdi|PNG (*.png)|*.png|RLE (*.rle)|*.rle|Targa (*.tga)|*.tga|"
            "TIFF (*.tif;*.tiff)|*.tif;*.tiff");
  struct {
    const char* Name;
    int Row;
  } rows[] = {{"a.bmp", 0}, {"a.GIF", 1}, {"a.jfif", 2}, {"a.jpe", 2}, {"a.qdi", 3}, {"a.png", 4},
              {"a.rle", 5}, {"a.tga", 6}, {"a.TIFF", 7}, {"a.tif", 7}, {"a.ti", -1}, {"a.jp", -1},
              {"a.j", -1},  {"bmp", -1},  {"a.", -1},    {"", -1},      {"a.psd", -1}, {"a.dib", -1}};
  // The whole extension must match, in either case: "a.ti" and "a.jp" are mere beginnings, and
  // "bmp" has no dot. "a.dib" has no row here even though SaveImageFile accepts that extension.
  for (const auto& r : rows) {
    EXPECT_EQ(FindSaveFormat(r.Name), r.Row) << r.Name;
    EXPECT_EQ(IsSaveFormatFile(r.Name), r.Row >= 0) << r.Name;
  }
  // Column 0 is the label with the first extension, 1 the bare name and 2 the first extension with
  // its dot. A row or column out of range, such as row 8 of 0 to 7, gives an empty string.
  EXPECT_EQ(GetSaveFormatText(2, 0), "JPEG (*.jpg)");
  EXPECT_EQ(GetSaveFormatText(2, 1), "JPEG");
  EXPECT_EQ(GetSaveFormatText(7, 2), ".tif");
  EXPECT_EQ(GetSaveFormatText(3, 1), "Quadrivelle");
  EXPECT_EQ(GetSaveFormatText(8, 1), "");
  EXPECT_EQ(GetSaveFormatText(0, 3), "");
  EXPECT_EQ(GetSaveFormatText(-1, 0), "");
}

// Only the last extension counts, so "a.png.jpg" is judged as a JPEG, and "png" without a dot has
// no capability at all.
TEST(HubTables, CapabilityPredicates) {
  struct {
    const char* Name;
    bool Transparency, Layers, Alpha, Indexed, Palette8;
  } cases[] = {
      {"a.qdi", true, true, true, false, false},   {"a.PNG", true, false, true, true, false},
      {"a.gif", true, false, false, true, false},  {"a.tif", false, false, true, true, false},
      {"a.tiff", false, false, true, true, false},  {"a.bmp", false, false, true, true, false},
      {"a.tga", false, false, true, false, true},  {"a.rle", false, false, false, false, true},
      {"a.jpg", false, false, false, false, false}, {"a.png.jpg", false, false, false, false, false},
      {"png", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FormatKeepsTransparency(c.Name), c.Transparency);
    EXPECT_EQ(FormatKeepsLayers(c.Name), c.Layers);
    EXPECT_EQ(FormatKeepsAlpha(c.Name), c.Alpha);
    EXPECT_EQ(FormatStoresIndexedColors(c.Name), c.Indexed);
    EXPECT_EQ(FormatStores8BitPalette(c.Name), c.Palette8);
  }
}

TEST(HubTables, OpenFilterText) {
  // Groups are in order of their description and the extensions within each group are
  // alphabetical, so the text does not show the order of registration.
  const std::string classes =
      "Alias/Wavefront (*.rla;*.rpf)|*.rla;*.rpf|Autodesk (*.cel;*.pic)|*.cel;*.pic|"
      "BMP (*.bmp;*.dib;*.rle)|*.bmp;*.dib;*.rle|Dr. Halo (*.cut)|*.cut|GIF (*.gif)|*.gif|"
      "Icône (*.ico)|*.ico|JPEG (*.jfif;*.jpe;*.jpeg;*.jpg)|*.jfif;*.jpe;*.jpeg;*.jpg|"
      "Metafile (*.emf;*.wmf)|*.emf;*.wmf|Paintbrush (*.pcc;*.pcx;*.scr)|*.pcc;*.pcx;*.scr|"
      "Paintshop Pro (*.psp;*.tub)|*.psp;*.tub|Photo-CD (*.pcd)|*.pcd|Photoshop (*.pdd;*.psd)|*.pdd;*.psd|"
      "PNG (*.png)|*.png|Portable map (*.pbm;*.pgm;*.ppm)|*.pbm;*.pgm;*.ppm|"
      "Quadrivelle Image (*.qdi)|*.qdi|Quadrivelle Sélection (*.qds)|*.qds|"
      "Quadrivelle Tracé vectoriel (*.qdv)|*.qdv|SGI (*.bw;*.rgb;*.rgba;*.sgi)|*.bw;*.rgb;*.rgba;*.sgi|"
      "Targa (*.icb;*.tga;*.vda;*.vst;*.win)|*.icb;*.tga;*.vda;*.vst;*.win|"
      "TIFF (*.btf;*.fax;*.tf8;*.tif;*.tiff)|*.btf;*.fax;*.tf8;*.tif;*.tiff";
  EXPECT_EQ(BuildOpenFilter(true, false, true, false),
            "Images les plus courantes|*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.tga;*.bmp;*.gif;*.qdi|"
            "Toutes les images|*.*|" + classes);
  EXPECT_EQ(BuildOpenFilter(false, false, false, false), classes);
  // With the last flag set, jpeg, tiff and rgba disappear; their first three letters, jpe, tif and
  // rgb, are in the same lists. jfif stays, as no jfi stands in for it.
  const std::string dropped = BuildOpenFilter(false, false, false, true);
  EXPECT_EQ(dropped.find(";*.jpeg"), std::string::npos);
  EXPECT_EQ(dropped.find(";*.tiff"), std::string::npos);
  EXPECT_EQ(dropped.find(";*.rgba"), std::string::npos);
  EXPECT_NE(dropped.find("JPEG (*.jfif;*.jpe;*.jpg)|*.jfif;*.jpe;*.jpg|"), std::string::npos);
  const std::string all = GetAllImagesMask();
  // The first 24 characters reach just past "*.cel;", enough to show that the mask is sorted
  // across all formats and not group by group.
  EXPECT_EQ(all.substr(0, 24), "*.bmp;*.btf;*.bw;*.cel;*");
  EXPECT_NE(all.find(";*.qdi;"), std::string::npos);
  EXPECT_EQ(all.find("; "), std::string::npos);
  EXPECT_EQ(BuildOpenFilter(false, true, false, false).substr(0, 18), "Toutes les images|");
}

// The description is read when RegisterNativeFormats runs, so changing FileKindImage takes effect
// only after another call.
TEST(HubTables, RegisterNativeFormatsTakesTheCurrentWords) {
  const std::string saved = FileKindImage;
  FileKindImage = "Quadrivelle Picture";
  RegisterNativeFormats();
  // EXPECT and not ASSERT, so that a failure here still reaches the lines that restore the word.
  // Other tests compare the filter with the usual description.
  EXPECT_NE(BuildOpenFilter(false, false, false, false).find("|Quadrivelle Picture (*.qdi)|*.qdi|"),
            std::string::npos);
  FileKindImage = saved;
  RegisterNativeFormats();
  EXPECT_NE(FileFormatList().ClassOfExtension("ico"), nullptr);
  EXPECT_NE(BuildOpenFilter(false, false, false, false).find("|Quadrivelle Image (*.qdi)|"), std::string::npos);
}

}  // namespace

namespace {

// A 24-bit bitmap has no room for the icon's mask, so transparency is carried by a key colour that
// replaces the masked pixels.
TEST(HubOpen, IconsOpenAsKeyedTrueColour) {
  THubFixture hub;
  std::string name = std::string(QD_SHARED_DIR) + "/corpora/image-rs/images/ico/images/bmp-24bpp-mask.ico";
  TBitmap target;
  TPictureFacts facts;
  ASSERT_EQ(ReadImageFile(name, target, facts, TReadRequest(), ""), 1);
  EXPECT_EQ(target.PixelFormat(), pf24bit);
  EXPECT_TRUE(target.Transparent());
  // Only the low 24 bits are the colour; the top byte is left out of the comparison.
  EXPECT_EQ(target.TransparentColor() & 0xFFFFFF, 0xDCEDCE);
  EXPECT_EQ(facts.SourceWidth, target.Width());
  // The mask's transparent pixels take the key colour.
  bool keyed = false;
  // One keyed pixel is enough: both loop conditions test the flag, so the scan ends at the first
  // match.
  for (int y = 0; y < target.Height() && !keyed; ++y)
    for (int x = 0; x < target.Width() && !keyed; ++x) keyed = target.GetPixel(x, y) == 0xDCEDCE;
  EXPECT_TRUE(keyed);
}

}  // namespace
