// pixprint against the interactive program: a picture already in the option's layout and colours
// gives the same bytes as `pixspool -g` in all 16 modes, and --render of each dump gives the
// picture back, dot by dot at the printer's proportions; text told from pictures by its bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/emulated_option.h"
#include "conversion/convert.h"
#include "conversion/paper.h"
#include "pixprint/pixprint_support.h"
#include "support/time_scale.h"

namespace pixspool::testing {
namespace {

// A mode combines resolution, size and printer protocol, with colours and a negative mixed in, and
// is translated into the options of each program. Both programs read the same PNG for a
// resolution; the interactive runs are started together, then collected in order and compared byte
// for byte with the printing tool's output. The dump is also rendered, reduced to one value per
// dot and compared with paper worked out from the emulated board, so agreement on a wrong picture
// would still fail. A separate table tests how text is told from pictures.
struct Mode {
  bool high, small;
  printer_language::Protocol protocol;
  const char* colours;  // "" the default selection
  bool negative;
};

// The protocol loop is innermost and has four values, so i % 4 follows the protocol. Colours
// therefore go with the second and fourth protocols and the negative with the fourth; reordering
// the loops or the list changes these pairings.
std::vector<Mode> AllModes() {
  std::vector<Mode> modes;
  int i = 0;
  for (bool high : {true, false})
    for (bool small : {true, false})
      for (printer_language::Protocol p :
           {printer_language::Protocol::kSixelLa50, printer_language::Protocol::kSixelLa100,
            printer_language::Protocol::kEpsonCorrected,
            printer_language::Protocol::kEpsonUncorrected}) {
        // Every other mode with colours of its own, every fourth negative as well.
        modes.push_back({high, small, p, i % 2 == 1 ? (high ? "13" : "1A3F") : "", i % 4 == 3});
        ++i;
      }
  return modes;
}

std::string ModeName(const Mode& m) {
  const char* protocols[] = {"La50", "La100", "EpsonCorrected", "EpsonUncorrected"};
  // The protocol's numeric value indexes the array, here and in the option tables below, so their
  // order must follow the enumeration. An empty colours string is tested by its first character,
  // the terminating NUL.
  return std::string(m.small ? "Small" : "Large") + (m.high ? "High" : "Medium") +
         protocols[static_cast<int>(m.protocol)] + (*m.colours ? "Colours" : "") +
         (m.negative ? "Negative" : "");
}

// The first protocol needs no switch, hence the nullptr. Colours are absent because this program
// gets them from the PIXSHADE variable. The name given is out.bin, but the file is read back as
// OUT.BIN.
std::vector<std::string> PixspoolOptions(const Mode& m) {
  std::vector<std::string> options = {"-g", m.high ? "-r2" : "-r1", m.small ? "-ss" : "-sl",
                                      "-fout.bin"};
  const char* protocol[] = {nullptr, "-l", "-e", "-ei"};
  if (protocol[static_cast<int>(m.protocol)]) options.push_back(protocol[static_cast<int>(m.protocol)]);
  if (m.negative) options.push_back("-n");
  return options;
}

const char* PrinterName(printer_language::Protocol p) {
  const char* names[] = {"la50", "la100", "epson", "epson-uncorrected"};
  return names[static_cast<int>(p)];
}

// The options deliberately differ in form: a value as a separate word, after an equals sign, or
// joined to the letter as in -c13. Without -c the default selection applies.
std::vector<std::string> PixprintOptions(const Mode& m) {
  std::vector<std::string> options = {"-r", m.high ? "high" : "medium", "--size",
                                      m.small ? "small" : "large",
                                      std::string("--printer=") + PrinterName(m.protocol)};
  if (*m.colours) options.push_back(std::string("-c") + m.colours);
  if (m.negative) options.push_back("-n");
  return options;
}

// A picture in the option's layout whose colours vary in every direction and every plane.
std::unique_ptr<picture::Picture> LayoutPicture(bool high) {
  auto picture = std::make_unique<picture::Picture>();
  // Has to come before the loops, which take the picture's width from it.
  picture::ClearPicture(*picture, high);
  const int colours = high ? 4 : 16;
  // For example, x = 100 and y = 60 give 14 ^ 12 ^ 61 ^ 7 = 56, which is colour 8 of 16 in medium
  // resolution and colour 0 of 4 in high.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < picture->width; ++x)
      picture->colour[y][x] = static_cast<uint8_t>(((x / 7) ^ (y / 5) ^ (x * y / 97) ^ (x + 2 * y) / 31) % colours);
  return picture;
}

// Makes one picture per resolution before the test and keeps it both in memory, for the expected
// paper, and as a PNG, for the programs. The array is indexed by the bool: 1 is high, 0 is medium.
class SameDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (bool high : {true, false}) {
      pictures_[high] = LayoutPicture(high);
      WritePalettePng(*pictures_[high], PicturePath(high));
    }
  }
  fs::path PicturePath(bool high) const { return dir_.path() / (high ? "high.png" : "medium.png"); }
  TempDir dir_;
  std::unique_ptr<picture::Picture> pictures_[2];
};

TEST_F(SameDumpTest, EveryModeAsPixspoolDumpsItAndRenderedBack) {
  const std::vector<Mode> modes = AllModes();
  // The interactive dumps, all 16 side by side, their pauses for keys short.
  std::vector<ToolLaunch> launches;
  // Index i ties together a mode, its launch, its process and its run directory; the collecting
  // loop relies on all four staying in step.
  std::vector<pid_t> pids;
  for (size_t i = 0; i < modes.size(); ++i) {
    // Every run writes a file of the same name, so runs going on at the same time need separate
    // directories.
    const fs::path run_dir = dir_.path() / ("run" + std::to_string(i));
    fs::create_directory(run_dir);
    ToolLaunch launch;
    launch.binary = PIXSPOOL_BINARY;
    launch.args = PixspoolOptions(modes[i]);
    launch.env = {{"PIXSPOOL_PICTURE", PicturePath(modes[i].high).string()},
                  {platform::kTimeScaleVariable, kUnwatchedTimeScale}};
    if (*modes[i].colours) launch.env.push_back({"PIXSHADE", modes[i].colours});
    launch.dir = run_dir;
    launches.push_back(launch);
    pids.push_back(StartTool(launch, run_dir, 0));
  }
  for (size_t i = 0; i < modes.size(); ++i) {
    const Mode& m = modes[i];
    SCOPED_TRACE(ModeName(m));
    const fs::path run_dir = dir_.path() / ("run" + std::to_string(i));
    const ToolRun interactive = FinishTool(pids[i], launches[i], run_dir, 0);
    ASSERT_EQ(interactive.status, 0) << interactive.err;
    const std::string expected = ReadFileBytes(run_dir / "OUT.BIN");
    // Keeps two empty or nearly empty outputs from passing as equal.
    ASSERT_GT(expected.size(), 1000u);

    ToolLaunch print;
    print.args = PixprintOptions(m);
    print.args.push_back(PicturePath(m.high).string());
    const ToolRun printed = RunTool(print, run_dir);
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.err, "");
    // Compared inside EXPECT_TRUE so that a failure reports the two sizes and not the binary
    // contents.
    EXPECT_TRUE(printed.out == expected) << printed.out.size() << " bytes, not " << expected.size();

    // Rendered: each dot a block of the printer's dot shape; the blocks give back the paper.
    ToolLaunch render;
    render.args = {"--render", std::string("-p") + PrinterName(m.protocol)};
    render.stdin_path = (run_dir / "OUT.BIN").string();
    const ToolRun rendered = RunTool(render, run_dir);
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const DotImage pixels = ReadDarkPixels(rendered.out);
    const conversion::DotShape shape = conversion::PrinterDot(m.protocol);
    // The size must be a whole number of dots, or the divisions below would drop pixels at the
    // edge.
    ASSERT_EQ(pixels.width % shape.width, 0);
    ASSERT_EQ(pixels.height % shape.height, 0);
    DotImage dots(pixels.width / shape.width, pixels.height / shape.height);
    int ragged = 0;
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x) {
        // The block's top-left pixel stands for the whole dot. With a dot 3 pixels wide, x = 7 is
        // compared with pixel 6 and belongs to dot 2.
        const bool dot = pixels.At(x - x % shape.width, y - y % shape.height);
        ragged += pixels.At(x, y) != dot;
        if (x % shape.width == 0 && y % shape.height == 0) dots.Set(x / shape.width, y / shape.height, dot);
      }
    EXPECT_EQ(ragged, 0) << "pixels that differ from the rest of their dot";

    board::EmulatedGraphicsOption option;
    option.Load(*pictures_[m.high]);
    bool selection[16];
    // Without colours of its own a mode prints every colour except 0. Otherwise the selection
    // starts empty and the next loop fills it.
    for (int c = 0; c < 16; ++c) selection[c] = *m.colours ? false : c != 0;
    // Each character is one hexadecimal digit: "1A3F" selects 1, 10, 3 and 15, and "13" selects 1
    // and 3, not thirteen.
    for (const char* d = m.colours; *d; ++d) selection[std::stoi(std::string(1, *d), nullptr, 16)] = true;
    DotImage paper = ExpectedPaper(option, m.small, m.high, selection, m.negative);
    // The left margin in dots, which stays 0 for both Epson protocols. Only the LA100 and
    // corrected Epson papers are reshaped before the comparison; the other two are used as
    // computed.
    int left = 0;
    if (m.protocol == printer_language::Protocol::kSixelLa50) left = m.small ? 182 : 96;
    if (m.protocol == printer_language::Protocol::kSixelLa100) {
      paper = StretchedForLa100(paper);
      left = m.small ? 227 : 113;
    }
    if (m.protocol == printer_language::Protocol::kEpsonCorrected) paper = MergedForEpson(paper);
    EXPECT_TRUE(SameDots(dots, paper, left));
  }
}

// PNM and GIF headers are printable ASCII, so only their signatures rule them out. A character or
// SGR sequence cut off at the end still counts as text, while empty input does not.
TEST(LooksLikeTextTest, TextByItsBytesAndNoPicturesSignature) {
  struct Case {
    const char* what;
    // A std::string can hold a NUL, provided the length is given as in that case. The UTF-8
    // literal is split before its e because a hex escape would take that letter as another digit.
    std::string bytes;
    bool text;
  } cases[] = {
      {"ASCII with tabs, form feeds, CR LF and overstrikes", "a\tb\r\n\fB\bB_\bu\n", true},
      {"UTF-8", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x9C\xF0\x9F\x98\x80", true},
      {"Latin-1", "caf\xE9 \xA3", true},
      {"a UTF-8 character cut at the end", "caf\xC3", true},
      {"SGR, and SGR cut at the end", "\033[1mbold\033[0m \033[4", true},
      {"nothing", "", false},
      {"a NUL", std::string("a\0b", 3), false},
      {"another escape", "\033(0q", false},
      {"DEL", "a\x7F", false},
      {"a C1 control as Latin-1", "a\x85", false},
      {"PNM, raw and plain", "P6\n3 2\n255\n", false},
      {"plain PBM", "P1\n2 2\n0 1 1 0\n", false},
      {"GIF", "GIF89a", false},
      {"PNG", "\x89PNG\r\n\x1A\n", false},
      {"JPEG", "\xFF\xD8\xFF\xE0", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        conversion::LooksLikeText(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
        c.text)
        << c.what;
}

}  // namespace
}  // namespace pixspool::testing
