// Camera maker notes: where each maker's directory starts and how its offsets
// count, the Canon sub-fields, the formatters, errors and hostile notes, and
// the corpus's Canon, Nikon, Olympus and Fujifilm notes against exiftool.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "../jpeg/JpegTestUtil.h"
#include "ExifBuilder.h"
#include "formats/metadata/ImageInfo.h"
#include "formats/metadata/ImgData.h"
#include "platform/Text.h"

using namespace jpegtest;
using exiftest::TExifBuilder;

namespace {

struct TNoteEntry {
  uint16_t Tag, Type;
  uint32_t Count;
  std::string Value;  // in the note's byte order
};

// A maker-note directory after header; values of more than 4 bytes follow it
// and their offsets count from the position of offset 0 (origin, in the note).
std::string NoteBytes(const TExifBuilder& order, const std::string& header, const std::vector<TNoteEntry>& entries,
                      int64_t origin, uint16_t count = 0) {
  std::string dir = order.U16(count ? count : uint16_t(entries.size())), data;
  const size_t dataAt = header.size() + 2 + 12 * entries.size() + 4;
  for (const TNoteEntry& e : entries) {
    dir += order.U16(e.Tag) + order.U16(e.Type) + order.U32(e.Count);
    if (e.Value.size() <= 4) {
      dir += e.Value + std::string(4 - e.Value.size(), '\0');
    } else {
      dir += order.U32(uint32_t(int64_t(dataAt + data.size()) - origin));
      data += e.Value;
    }
  }
  return header + dir + order.U32(0) + data;
}

std::string Shorts(const TExifBuilder& order, const std::vector<uint16_t>& v) {
  std::string s;
  for (uint16_t x : v) s += order.U16(x);
  return s;
}

// An EXIF block with Make, Model, ExifVersion and a maker note made by note
// from the note's TIFF offset.
std::string BlockWithNote(bool motorola, const std::string& make, const std::string& version,
                          const std::function<std::string(uint32_t)>& note, const std::string& model = "Model") {
  auto build = [&](uint32_t at, uint32_t& noteAt) {
    TExifBuilder b(motorola);
    const int exif = b.AddIfd();
    b.Ascii(0, 0x010F, make);
    b.Ascii(0, 0x0110, model);
    b.Link(0, 0x8769, exif);
    if (!version.empty()) b.Undefined(exif, 0x9000, version);
    b.Undefined(exif, 0x927C, note(at));
    noteAt = b.ValueOffset(exif, 0x927C);
    return b.App1();
  };
  uint32_t at = 0;
  build(0, at);
  uint32_t again = 0;
  return build(at, again);
}

std::unique_ptr<TImageInfo> ReadBlock(const std::string& block, TimgData* owner = nullptr) {
  auto info = std::make_unique<TImageInfo>(owner);
  info->ReadExifBlock(block);
  return info;
}

std::string Text(const TImageInfo& info, const std::string& name) {
  TTagEntry e;
  return info.FindExifTag(name, e) ? e.DisplayText : std::string("<absent>");
}

TEST(MsInfo, CanonSubFieldsAndCustomFunctions) {
  for (bool motorola : {false, true}) {
    SCOPED_TRACE(motorola ? "MM" : "II");
    const TExifBuilder order(motorola);
    // Camera settings: position 2 macro 1, position 3 self timer 10, position 5 flash 16.
    std::vector<uint16_t> settings(40, 0);
    settings[0] = 80;
    settings[1] = 1;
    settings[2] = 10;
    settings[4] = 16;
    settings[13] = 65535;  // contrast low
    settings[16] = 7;      // CCD ISO not listed
    std::vector<uint16_t> shot(30, 0);
    shot[7] = 3;
    shot[15] = 65504;
    const std::vector<uint16_t> functions = {10, 0x0101, 0x0701, 0x0E00, 0x1001, 0x0F05, 5000};
    const std::string block = BlockWithNote(motorola, "Canon", "0220", [&](uint32_t at) {
      return NoteBytes(order, "",
                       {{0x0001, 3, uint32_t(settings.size()), Shorts(order, settings)},
                        {0x0004, 3, uint32_t(shot.size()), Shorts(order, shot)},
                        {0x0009, 2, 8, std::string("Pat Doe\0", 8)},
                        {0x000F, 3, uint32_t(functions.size()), Shorts(order, functions)}},
                       -int64_t(at));
    });
    const auto info = ReadBlock(block);
    EXPECT_TRUE(info->MakerNoteDecoded);
    EXPECT_EQ(Text(*info, "Macro mode"), "Macro");
    EXPECT_EQ(Text(*info, "Self Timer"), "10");
    EXPECT_EQ(Text(*info, "Flash Mode"), "External flash");
    EXPECT_EQ(Text(*info, "Contrast"), "Low");
    EXPECT_EQ(Text(*info, "CCD ISO"), "<absent>");  // a number not in the list gives nothing
    EXPECT_EQ(Text(*info, "Compression Rate"), "SuperFine");
    EXPECT_EQ(Text(*info, "White balance"), "Tungsten");
    EXPECT_EQ(Text(*info, "Flash bias"), "-1 EV");
    EXPECT_EQ(Text(*info, "Noise Reduction"), " On");  // the label's own leading space
    EXPECT_EQ(Text(*info, "AEB Sequence"), " 0, -, + / Disabled");
    EXPECT_EQ(Text(*info, "Superimposed Display"), " On");
    EXPECT_EQ(Text(*info, "Shutter Release w/o CF Card"), "<absent>");  // setting 5 is not listed
    EXPECT_EQ(Text(*info, "OwnerName"), "\"Pat Doe.\"");
    TTagEntry e;
    ASSERT_TRUE(info->FindExifTag("Noise Reduction", e));
    EXPECT_EQ(e.Origin, 1u);
    EXPECT_EQ(e.Format, 2);
    // The sub-field lines come first, then the value list itself.
    EXPECT_NE(info->MakerNoteText.find("\r\nMacro mode = Macro\r\nSelf Timer = 10\r\n"), std::string::npos);
    EXPECT_NE(info->MakerNoteText.find("\r\nExposureInfo1 = 80, 1, 10, 0, 16, "), std::string::npos);
    EXPECT_LT(info->MakerNoteText.find("\r\nNoise Reduction =  On"), info->MakerNoteText.find("\r\nCustomFunctions = "));
    ASSERT_TRUE(info->FindExifTag("ExposureInfo1", e));
    EXPECT_EQ(e.DisplayText.rfind("\r\nMacro mode = Macro", 0), 0u);
  }
}

TEST(MsInfo, NikonNotesOfEachKind) {
  // A D-series note with its own TIFF header: directory at 18, offsets from
  // the header at 10, in the byte order that header states.
  for (bool blockMotorola : {false, true}) {
    for (bool noteMotorola : {false, true}) {
      SCOPED_TRACE(std::string(blockMotorola ? "MM" : "II") + " block, " + (noteMotorola ? "MM" : "II") + " note");
      const TExifBuilder order(noteMotorola);
      const std::string header = std::string("Nikon\0\2\x10\0\0", 10) + (noteMotorola ? std::string("MM\0*", 4)
                                                                                     : std::string("II*\0", 4)) +
                                 order.U32(8);
      const std::string lens = order.U32(180) + order.U32(10) + order.U32(700) + order.U32(10) + order.U32(35) +
                               order.U32(10) + order.U32(45) + order.U32(10);
      const std::string block = BlockWithNote(blockMotorola, "NIKON CORPORATION", "0221", [&](uint32_t) {
        return NoteBytes(order, header,
                         {{0x0002, 3, 2, order.U16(0) + order.U16(200)},
                          {0x0084, 5, 4, lens},
                          {0x008D, 2, 9, std::string("MODE2   \0", 9)},
                          {0x0010, 7, 4, "skip"}},
                         10);
      });
      const auto info = ReadBlock(block);
      EXPECT_TRUE(info->MakerNoteDecoded);
      EXPECT_EQ(Text(*info, "ISOSpeed"), "0, 200");
      EXPECT_EQ(Text(*info, "LensInformation"), "18.0-70.0(mm)  F3.5-F4.5");
      EXPECT_EQ(Text(*info, "ColorMode"), "Mode 2 (Adobe RGB)");
      EXPECT_EQ(info->MotorolaOrder, blockMotorola);  // the block's order comes back
      EXPECT_EQ(info->MakerNoteText.find("Skip"), std::string::npos);
      EXPECT_NE(info->MakerNoteText.find("\r\nLens information = 18.0-70.0(mm)  F3.5-F4.5"), std::string::npos);
    }
  }
  // An early note with the "Nikon" header: first table, directory at 8.
  const TExifBuilder ii(false);
  const std::string first = BlockWithNote(false, "NIKON", "0210", [&](uint32_t at) {
    return NoteBytes(ii, std::string("Nikon\0\1\0", 8), {{0x0003, 3, 1, ii.U16(12)}, {0x0009, 3, 1, ii.U16(1)}},
                     -int64_t(at));
  });
  EXPECT_EQ(Text(*ReadBlock(first), "Quality"), "2 Mpixel Fine");
  // Without the header: second table from the note's start.
  const std::string bare = BlockWithNote(false, "NIKON", "0210", [&](uint32_t at) {
    return NoteBytes(ii, "", {{0x0007, 2, 5, std::string("AUTO\0", 5)}}, -int64_t(at));
  });
  EXPECT_EQ(Text(*ReadBlock(bare), "FocusMode"), "\"AUTO.\"");
  // A D model without EXIF version, read from a TIFF file, uses the header kind too.
  const TExifBuilder mm(true);
  TExifBuilder tiff(true);
  const int exif = tiff.AddIfd();
  tiff.Ascii(0, 0x010F, "NIKON CORPORATION");
  tiff.Ascii(0, 0x0110, "NIKON D1X");
  tiff.Link(0, 0x8769, exif);
  tiff.Undefined(exif, 0x927C,
                 NoteBytes(mm, std::string("Nikon\0\2\0\0\0MM\0*\0\0\0\x08", 18), {{0x0004, 2, 5, std::string("FINE\0", 5)}}, 10));
  TImageInfo fromTiff;
  fromTiff.ReadTiffBlock(tiff.Tiff());
  EXPECT_EQ(Text(fromTiff, "Quality"), "\"FINE.\"");
}

TEST(MsInfo, OtherMakersAndTheirTables) {
  const TExifBuilder ii(false), mm(true);
  // Olympus: Macro 0 reads Normal, Skip rows leave no trace, an unlisted tag
  // gives only a text line.
  const std::string olympus = BlockWithNote(false, "OLYMPUS OPTICAL CO.,LTD", "0210", [&](uint32_t at) {
    return NoteBytes(ii, std::string("OLYMP\0\1\0", 8),
                     {{0x0201, 3, 1, ii.U16(2)}, {0x0202, 3, 1, ii.U16(0)}, {0x0203, 3, 1, ii.U16(0)},
                      {0x0209, 7, 8, "OLYMPUS!"}, {0x7777, 3, 1, ii.U16(5)}},
                     -int64_t(at));
  });
  const auto o = ReadBlock(olympus);
  EXPECT_TRUE(o->MakerNoteDecoded);
  EXPECT_EQ(Text(*o, "JpegQual"), "HQ");
  EXPECT_EQ(Text(*o, "Macro"), "Normal");
  EXPECT_EQ(Text(*o, "Skip"), "<absent>");
  EXPECT_EQ(Text(*o, "Camera ID"), "<absent>");  // entries keep the row's name
  EXPECT_EQ(Text(*o, "CameraID"), "\"OLYMPUS!\"");
  EXPECT_EQ(Text(*o, "Unknown"), "<absent>");
  EXPECT_EQ(o->MakerNoteText, "\r\nJpegQual = HQ\r\nMacro = Normal\r\nCamera ID = \"OLYMPUS!\"\r\nUnknown = 5");

  // Fuji notes are little-endian whatever the block's order; offsets from the note.
  const std::string fuji = BlockWithNote(true, "FUJIFILM", "0210", [&](uint32_t) {
    return NoteBytes(ii, std::string("FUJIFILM\x0C\0\0\0", 12),
                     {{0x0000, 7, 4, "0130"}, {0x1001, 3, 1, ii.U16(3)}, {0x1000, 2, 8, std::string("NORMAL \0", 8)},
                      {0x1031, 3, 1, ii.U16(768)}},
                     0);
  });
  const auto f = ReadBlock(fuji);
  EXPECT_TRUE(f->MakerNoteDecoded);
  EXPECT_TRUE(f->MotorolaOrder);
  EXPECT_EQ(Text(*f, "Sharpness"), "Normal");
  EXPECT_EQ(Text(*f, "Quality"), "\"NORMAL .\"");
  EXPECT_EQ(Text(*f, "PictureMode"), "Manual exposure");

  // Casio: "QVC" notes use the second table from byte 6.
  const std::string casio = BlockWithNote(true, "CASIO COMPUTER CO.,LTD", "0221", [&](uint32_t at) {
    return NoteBytes(mm, std::string("QVC\0\0\0", 6), {{0x3001, 3, 1, mm.U16(1)}, {0x0E00, 3, 1, mm.U16(7)}},
                     -int64_t(at));
  });
  const auto c = ReadBlock(casio);
  EXPECT_EQ(Text(*c, "SelfTimer"), "On");
  EXPECT_NE(c->MakerNoteText.find("\r\n\tPrint Image Matching Info = 7"), std::string::npos);
  const std::string casio1 = BlockWithNote(true, "CASIO", "0210", [&](uint32_t at) {
    return NoteBytes(mm, "", {{0x000A, 4, 1, mm.U32(65537)}}, -int64_t(at));
  });
  EXPECT_EQ(Text(*ReadBlock(casio1), "DigitalZoom"), "2X Digital Zoom");

  // Sanyo, Seiko, Minolta.
  const std::string sanyo = BlockWithNote(false, "SANYO Electric Co.,Ltd.", "0210", [&](uint32_t at) {
    return NoteBytes(ii, std::string("SANYO\0\1\0", 8), {{0x0201, 3, 1, ii.U16(3)}}, -int64_t(at));
  });
  EXPECT_EQ(Text(*ReadBlock(sanyo), "JpegQuality"), "3");
  const std::string seiko = BlockWithNote(false, "SEIKO EPSON", "0210", [&](uint32_t at) {
    return NoteBytes(ii, std::string("SEIKO\0\1\0", 8), {{0x0300, 3, 1, ii.U16(4)}, {0x0F00, 3, 1, ii.U16(1)}},
                     -int64_t(at));
  });
  const auto s = ReadBlock(seiko);
  EXPECT_EQ(Text(*s, "??"), "4");
  EXPECT_EQ(s->MakerNoteText, "\r\n?? = 4");  // "skip" in any case
  const std::string minolta = BlockWithNote(true, "Minolta Co., Ltd.", "0210", [&](uint32_t at) {
    return NoteBytes(mm, "", {{0x0000, 7, 4, "MLT0"}}, -int64_t(at));
  });
  EXPECT_EQ(Text(*ReadBlock(minolta), "ModelID"), "\"MLT0\"");

  // An unknown maker adds nothing.
  const std::string other = BlockWithNote(false, "Apple", "0221", [&](uint32_t at) {
    return NoteBytes(ii, "", {{0x0001, 3, 1, ii.U16(1)}}, -int64_t(at));
  });
  const auto a = ReadBlock(other);
  EXPECT_FALSE(a->MakerNoteDecoded);
  EXPECT_TRUE(a->MakerNoteText.empty());
  for (const TTagEntry& t : a->Tags) EXPECT_EQ(t.Origin, 0u);
  EXPECT_EQ(a->MakerNote.size(), 18u);
}

TEST(MsInfo, ValuesOutsideTheNoteAndBrokenNotes) {
  const TExifBuilder ii(false);
  // A value whose offset leaves the note is taken from the block at that TIFF offset.
  const std::string outside = BlockWithNote(false, "Canon", "0220", [&](uint32_t) {
    std::string note = NoteBytes(ii, "", {{0x0009, 2, 6, "xxxxxx"}}, 0);
    TExifBuilder probe(false);  // the main directory as BlockWithNote lays it out
    probe.Ascii(0, 0x010F, "Canon");
    probe.Ascii(0, 0x0110, "Model");
    probe.Link(0, 0x8769, probe.AddIfd());
    note.replace(10, 4, ii.U32(probe.ValueOffset(0, 0x010F)));
    return note;
  });
  const auto o = ReadBlock(outside);
  EXPECT_EQ(Text(*o, "OwnerName"), "\"Canon.\"");

  // A note too short for its directory: the error text tells, the EXIF tags stay.
  TimgData data;
  const std::string shortNote =
      BlockWithNote(false, "OLYMPUS", "0210", [](uint32_t) { return std::string("OLYMP\0\1", 7); });
  data.SetExifSection(shortNote, true);
  EXPECT_NE(data.ErrorText.find("Error Detected = "), std::string::npos);
  EXPECT_TRUE(data.ExifInfo->MakerNoteDecoded);
  EXPECT_EQ(data.ExifInfo->CameraMake, "OLYMPUS");

  // An entry count far above what the note holds reads only the entries there.
  const std::string many = BlockWithNote(false, "Canon", "0220", [&](uint32_t at) {
    return NoteBytes(ii, "", {{0x0006, 2, 4, "IMG"}, {0x0008, 4, 1, ii.U32(7)}}, -int64_t(at), 0xFFFF);
  });
  const auto m = ReadBlock(many);
  EXPECT_EQ(Text(*m, "ImageType"), "\"IMG.\"");
  EXPECT_EQ(Text(*m, "ImageNumber"), "7");
  EXPECT_LE(m->Tags.size(), 20u);
}

// ---- the corpus

// exiftool's view of a maker note: the bytes of each entry of its top
// directory (as far as its dump shows them) and its named values.
struct TMakerNoteDump {
  struct TEntry {
    int Tag = 0;
    Bytes Data;
    bool Cut = false;  // the dump left bytes out
  };
  std::vector<TEntry> Entries;
  std::map<std::string, std::string> Values;  // by tag name, numbers as they stand
};

TMakerNoteDump DumpMakerNote(const std::string& file) {
  TMakerNoteDump dump;
  // The verbose dump first, then the tags' values.
  const std::string text = RunText("exiftool -v3 -n -s -MakerNotes:all " + Quote(file) + " 2>/dev/null");
  std::istringstream in(text);
  std::string prefix;  // of the lines of the note's directory
  bool done = false;
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(" : ");
    if (colon != std::string::npos && line[0] != ' ') dump.Values[Trim(line.substr(0, colon))] = line.substr(colon + 3);
    if (done) continue;
    if (prefix.empty()) {
      const size_t plus = line.find("+ [MakerNotes directory");
      if (plus != std::string::npos) prefix = line.substr(0, plus) + "| ";
      continue;
    }
    if (line.rfind(prefix, 0) != 0) {
      done = true;
      continue;
    }
    const std::string rest = line.substr(prefix.size());
    if (rest.rfind("    - Tag 0x", 0) == 0) {
      dump.Entries.push_back({int(std::stoul(rest.substr(12, 4), nullptr, 16)), {}, false});
    } else if (rest.rfind("        ", 0) == 0 && !dump.Entries.empty()) {
      if (rest.find("[snip") != std::string::npos) {
        dump.Entries.back().Cut = true;
        continue;
      }
      std::istringstream hex(rest.substr(rest.find(':') + 1, 48));
      for (std::string b; hex >> b;) dump.Entries.back().Data.push_back(uint8_t(std::stoul(b, nullptr, 16)));
    }
  }
  return dump;
}

TEST(MsInfoCorpus, NotesOfFourMakersAgreeWithExiftool) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  struct TFile {
    const char* Name;
    size_t MinEntries;
  };
  const TFile files[] = {
      {"jpg/Canon_PowerShot_S40.jpg", 6},  {"jpg/Canon_DIGITAL_IXUS_400.jpg", 6}, {"jpg/exif-org/canon-ixus.jpg", 5},
      {"jpg/tests/22-canon_tags.jpg", 6},      {"jpg/Nikon_COOLPIX_P1.jpg", 15},      {"jpg/gps/DSCN0010.jpg", 15},
      {"jpg/exif-org/nikon-e950.jpg", 6},  {"jpg/tests/87_OSError.jpg", 15},      {"jpg/tests/32-lens_data.jpeg", 10},
      {"jpg/exif-org/olympus-c960.jpg", 4}, {"jpg/Fujifilm_FinePix6900ZOOM.jpg", 12},
      {"jpg/exif-org/fujifilm-finepix40i.jpg", 10}, {"jpg/Fujifilm_FinePix_E500.jpg", 12},
  };
  for (const TFile& f : files) {
    const std::string file = kExifCorpus + "/" + f.Name;
    SCOPED_TRACE(file);
    TimgData data;
    ASSERT_TRUE(data.ReadImageMetadata(file));
    const TImageInfo& info = *data.ExifInfo;
    EXPECT_TRUE(info.MakerNoteDecoded);
    const TMakerNoteDump dump = DumpMakerNote(file);
    const bool canon = info.CameraMake == "Canon";
    // Every entry we list is one of the note's own, byte for byte.
    size_t compared = 0;
    for (const TTagEntry& e : info.Tags) {
      if (e.Origin != 1 || (canon && e.TagNumber == 0)) continue;  // Canon's sub-fields, below
      SCOPED_TRACE(e.TagName);
      const auto ref = std::find_if(dump.Entries.begin(), dump.Entries.end(),
                                    [&e](const TMakerNoteDump::TEntry& r) { return r.Tag == e.TagNumber; });
      ASSERT_NE(ref, dump.Entries.end());
      const Bytes ours(e.RawBytes.begin(), e.RawBytes.end());
      if (ref->Cut)
        EXPECT_EQ(Bytes(ours.begin(), ours.begin() + long(std::min(ours.size(), ref->Data.size()))), ref->Data);
      else
        EXPECT_EQ(ours, ref->Data);
      ++compared;
    }
    EXPECT_GE(compared, f.MinEntries);
    if (!canon) continue;
    // Camera settings against exiftool's names for the same positions.
    const std::pair<const char*, std::pair<const char*, const char*>> fields[] = {
        {"MacroMode", {"Macro mode", "1:Macro,2:Normal"}},
        {"SelfTimer", {"Self Timer", ""}},
        {"CanonFlashMode", {"Flash Mode", "0:Not fired,1:Auto,2:On,3:Red-eye,4:Slow sync,5:Auto+red-eye,"
                                          "6:On+red eye,16:External flash"}},
        {"ContinuousDrive", {"Drive Mode", "0:Single,1:Continuous"}},
        {"CanonExposureMode", {"Exposure Mode", ""}},
        {"MeteringMode", {"Metering Mode", ""}},
    };
    for (const auto& [name, field] : fields) {
      SCOPED_TRACE(name);
      if (!dump.Values.count(name)) continue;  // a short settings list
      const std::string number = std::to_string(std::stoi(dump.Values.at(name)) & 0xFFFF);
      bool found = true;
      const std::string expected = *field.second ? CodeLabel(field.second, number, found) : number;
      TTagEntry e;
      if (info.FindExifTag(field.first, e))
        EXPECT_EQ(e.DisplayText, expected);
      else
        EXPECT_TRUE(Trim(expected).empty());
    }
  }
}

TEST(MsInfoCorpus, EveryNoteOfTheCorpusDecodesOrIsLeftAlone) {
  int decoded = 0;
  for (auto& f : std::filesystem::recursive_directory_iterator(kExifCorpus + "/jpg")) {
    if (!f.is_regular_file()) continue;
    TimgData data;
    data.ReadImageMetadata(f.path().string());
    if (!data.ExifInfo || data.ExifInfo->MakerNote.empty()) continue;
    SCOPED_TRACE(f.path().string());
    const std::string maker = AnsiUpperCase(data.ExifInfo->CameraMake.substr(0, 5));
    const bool known = maker == "NIKON" || maker == "OLYMP" || maker == "CASIO" || maker == "FUJIF" ||
                       maker == "CANON" || maker == "SEIKO" || maker == "SANYO" || maker == "MINOL";
    EXPECT_EQ(data.ExifInfo->MakerNoteDecoded, known);
    if (known) ++decoded;
  }
  EXPECT_GE(decoded, 30);
}

}  // namespace
