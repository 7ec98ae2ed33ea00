// Each driver's printer under ipptool's own test files, and the attributes it shows clients: its
// dot grid and the square resolutions, its papers and margins, the raster it reads, black only.
#include "printer_app/drivers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/ipptool_files.h"
#include "support/printer_app_server.h"
#include "support/private_cupsd.h"

namespace pixspool::printer_app {
namespace {

using testing::PrinterAppServer;
using testing::PrinterListener;
using testing::Quote;

using testing::kIpptoolTests;

/// A small grey JPEG (a black bar on white) made with cjpeg, for the suites' print jobs.
std::string WriteTestJpeg(const std::filesystem::path& dir) {
  const std::string pgm = (dir / "bar.pgm").string();
  std::ofstream out(pgm, std::ios::binary);
  // Binary PGM: a text header giving width, height and the white value, then one byte for each
  // pixel, row by row, 64 * 32 = 2048 bytes in all.
  out << "P5\n64 32\n255\n";
  // The bar covers columns 8 to 39 and rows 8 to 15, 32 x 8 pixels of 0 (black); the rest is 255
  // (white).
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) out.put(x >= 8 && x < 40 && y >= 8 && y < 16 ? 0 : 255);
  // Closed before cjpeg runs: bytes still in the stream's buffer would be missing from the file it
  // reads.
  out.close();
  const std::string jpeg = (dir / "bar.jpg").string();
  std::system(("cjpeg -grayscale -outfile " + Quote(jpeg) + " " + Quote(pgm)).c_str());
  return jpeg;
}

/// The tests of an ipptool -t run: how many passed and failed, and the failures' lines.
struct SuiteCount {
  // Skipped tests count neither here nor in `failed`.
  int passed = 0;
  int failed = 0;
  std::string failures;
};
// Goes through the output line by line, keeping whether the last result seen was a failure. A
// [PASS] line, a [FAIL] line, one line of detail and a [SKIP] line give passed 1, failed 1 and two
// lines in `failures`.
SuiteCount CountTests(const std::string& output) {
  SuiteCount count;
  std::istringstream lines(output);
  std::string line;
  bool in_failure = false;
  while (std::getline(lines, line)) {
    if (line.find("[PASS]") != std::string::npos || line.find("[SKIP]") != std::string::npos) {
      // Adds 1 for a pass and 0 for a skip; either one ends the details of a failure before it.
      count.passed += line.find("[PASS]") != std::string::npos;
      in_failure = false;
    } else if (line.find("[FAIL]") != std::string::npos) {
      ++count.failed;
      in_failure = true;
      count.failures += line + "\n";
    } else if (in_failure) {
      // Lines without a result mark, after a failure, are its details, such as what was expected.
      count.failures += line + "\n";
    }
  }
  return count;
}

// The parameter is the driver's name, as AddPrinter takes it and as kGrid is keyed.
class DriverTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DriverTest, IpptoolsOwnTestFilesPassInFull) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  ASSERT_EQ(app.AddPrinter("p", GetParam(), printer.DeviceUri()), "");
  const std::string jpeg = WriteTestJpeg(app.Dir());
  ASSERT_TRUE(testing::WaitForFirstSecondUp(app, "p"));
  // One server and one printer serve all three files in turn, so a later file meets the jobs an
  // earlier one left.
  for (const char* file : {"get-printer-attributes.test", "ipp-1.1.test", "ipp-2.0.test"}) {
    std::string output;
    const int status =
        app.Ipptool("p", "-t -f " + Quote(jpeg) + " " + Quote(testing::CopyWithQuickRepeats(file, app.Dir())),
                    &output);
    const SuiteCount count = CountTests(output);
    std::printf("%s %s: %d passed, %d failed\n", GetParam(), file, count.passed, count.failed);
    ::testing::Test::RecordProperty(std::string(GetParam()) + " " + file,
                                    std::to_string(count.passed) + " passed, " +
                                        std::to_string(count.failed) + " failed");
    // Three checks, as each misses something: the status covers a run that fails without a [FAIL]
    // line, and the count of passes covers output with no results at all, where `failed` would be
    // 0 too.
    EXPECT_EQ(status, 0) << file << ":\n" << output;
    EXPECT_EQ(count.failed, 0) << file << ":\n" << count.failures;
    EXPECT_GT(count.passed, 0) << file << ":\n" << output;
  }
}

struct DriverAttributes {
  const char* driver;
  const char* resolution;
};

TEST_P(DriverTest, ShowsItsDotGridPapersAndGreyRaster) {
  // A driver added to the suite's values needs its grid here: `at` below throws for a name not
  // found.
  static const std::map<std::string, std::string> kGrid = {
      {"la50", "144x72dpi"}, {"la100", "180x72dpi"}, {"epson", "120x72dpi"}};
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  ASSERT_EQ(app.AddPrinter("p", GetParam(), printer.DeviceUri()), "");
  std::string output;
  // -v makes ipptool print the attributes with their values, which `value` reads; -t alone reports
  // just the results.
  ASSERT_EQ(app.Ipptool("p", "-tv " + std::string(kIpptoolTests) + "/get-printer-attributes.test",
                        &output),
            0)
      << output;
  // Finds the line "NAME (type) = VALUE" and returns VALUE: "color-supported (boolean) = false"
  // gives "false". An attribute not shown gives "(none)", so a comparison fails with a readable
  // message.
  auto value = [&](const std::string& name) {
    std::smatch match;
    // The line break and spaces before the name keep it from matching the tail of a longer
    // attribute name.
    const std::regex line("\\n\\s*" + name + " \\([^)]*\\) = ([^\\n]*)");
    return std::regex_search(output, match, line) ? match[1].str() : std::string("(none)");
  };
  const std::string grid = kGrid.at(GetParam());
  // The grid first, the default; then the square resolutions clients render at.
  EXPECT_EQ(value("pwg-raster-document-resolution-supported"), grid + ",150dpi,300dpi");
  EXPECT_EQ(value("printer-resolution-supported"), grid + ",150dpi,300dpi");
  EXPECT_EQ(value("printer-resolution-default"), grid);
  EXPECT_EQ(value("pwg-raster-document-type-supported"), "black_1,sgray_8,sgray_16,srgb_8,srgb_16");
  EXPECT_NE(value("urf-supported").find("RS150-300"), std::string::npos) << value("urf-supported");
  EXPECT_EQ(value("media-supported"), "na_letter_8.5x11in,iso_a4_210x297mm,na_legal_8.5x14in");
  // Colour documents are taken and printed in black: the printer itself is not a colour one.
  EXPECT_EQ(value("print-color-mode-supported"), "auto,color,monochrome");
  EXPECT_EQ(value("print-color-mode-default"), "monochrome");
  EXPECT_EQ(value("color-supported"), "false");
  // IPP gives margins in hundredths of a millimetre: 635 is 6.35 mm, a quarter of an inch.
  const std::string database = value("media-col-database");
  for (const char* margin : {"media-bottom-margin=635", "media-left-margin=635",
                             "media-right-margin=635", "media-top-margin=635"})
    EXPECT_NE(database.find(margin), std::string::npos) << database;
  EXPECT_NE(value("document-format-supported").find("image/jpeg"), std::string::npos);
  EXPECT_NE(value("document-format-supported").find("image/png"), std::string::npos);
  EXPECT_NE(value("document-format-supported").find("image/gif"), std::string::npos);
  EXPECT_NE(value("document-format-supported").find("image/pwg-raster"), std::string::npos);
  EXPECT_NE(value("document-format-supported").find("image/urf"), std::string::npos);
  EXPECT_EQ(value("print-quality-supported"), "draft,normal,high");
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverTest, ::testing::Values("la50", "la100", "epson"));

TEST(DriverForDeviceTest, MatchesTheModelsDeviceIds) {
  // The maker alone does not decide: two EPSON rows match, by model or with ESCP9 among the
  // commands, while the ESCPL2 one gets no driver. Both spellings of the keys, short and long, are
  // covered.
  const std::pair<const char*, const char*> cases[] = {
      {"MFG:DEC;MDL:LA50;", "la50"},
      {"MANUFACTURER:Digital;MODEL:LA75 Companion;", "la50"},
      {"MFG:DEC;MDL:LA100;", "la100"},
      {"MFG:EPSON;MDL:FX-80;CMD:ESCP9;", "epson"},
      {"MFG:EPSON;MDL:MX-80;", "epson"},
      {"MFG:EPSON;MDL:ET-2750;CMD:ESCPL2,BDC;", nullptr},
      {"MFG:HP;MDL:LaserJet 4;", nullptr},
      {"", nullptr},
  };
  for (const auto& [id, driver] : cases) {
    const char* found = DriverForDevice(nullptr, "usb://x", id, nullptr);
    // Compares the text, not the pointers, and takes two nulls as equal, so the rows without a
    // driver need no case of their own.
    EXPECT_STREQ(found, driver) << id;
  }
}

}  // namespace
}  // namespace pixspool::printer_app
