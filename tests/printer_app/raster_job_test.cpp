// PWG raster documents through each driver's raster callbacks to a stand-in printer: the pages'
// marks at their places and sizes whatever the raster's type (1, 8 or 16 bits; black, grey or
// RGB; PWG or Apple) and resolution, other raster refused with a reason, ipptool's IPP Everywhere file printing its raster pages, a job cancelled
// mid-page ended well, a printer that stops taking data shown as the printer's state.
#include "printer_app/raster_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/ipptool_files.h"
#include "support/printer_app_server.h"
#include "support/private_cupsd.h"
#include "support/rendered_pages.h"
#include "support/test_documents.h"

namespace pixspool::printer_app {
namespace {

using testing::MarkBox;
using testing::PrinterAppServer;
using testing::WaitUntil;
using testing::PrinterListener;
using testing::Quote;
using testing::Rectangle;

using testing::kIpptoolTests;

class RasterJobTest : public ::testing::TestWithParam<testing::PrinterCase> {};

TEST_P(RasterJobTest, TwoPagePwgRasterPrintsItsMarksInPlace) {
  const testing::PrinterCase& printer = GetParam();
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("p", printer.driver, listener.DeviceUri()), "");
  const std::vector<std::vector<Rectangle>> pages = {{{1, 1, 2, 1}}, {{4, 5, 1, 3}}};
  const std::string pwg = testing::PwgRaster(testing::LetterDocument(pages), printer.across, printer.down, app.Dir());
  std::string output;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(app.Ipptool("p", "-f " + Quote(pwg) + " " + Quote(testing::PrintJobTest(app.Dir())), &output),
            0)
      << output;
  const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  ASSERT_EQ(streams.size(), 1u) << app.Log();
  std::printf("%s: Print-Job to the last byte at the printer: %lld ms, %zu bytes\n",
              printer.driver, static_cast<long long>(took.count()), streams[0].size());
  ::testing::Test::RecordProperty(std::string(printer.driver) + " Print-Job to last byte (ms)",
                                  std::to_string(took.count()));
  const std::vector<std::string> printed =
      testing::SplitPages(streams[0], printer_language::IsSixel(printer.protocol));
  ASSERT_EQ(printed.size(), 2u);
  for (size_t i = 0; i < printed.size(); ++i) {
    const std::optional<MarkBox> box =
        testing::RenderedMarks(printed[i], printer.render_as, printer.protocol, app.Dir());
    ASSERT_TRUE(box.has_value()) << "page " << i + 1 << " does not render";
    const Rectangle& want = pages[i][0];
    EXPECT_TRUE(testing::AtItsPlace(*box, want.left, want.top, want.width, want.height)) << "page " << i + 1;
  }
}

TEST(RasterJobGridTest, RasterAtAnotherResolutionPrintsAtThePrintersGrid) {
  // 72 x 144 dots per inch for the LA100's 180 x 72: columns repeated, rows averaged in pairs.
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("p", "la100", listener.DeviceUri()), "");
  const std::vector<std::vector<Rectangle>> pages = {{{1.5, 2, 3, 0.5}}};
  const std::string pwg = testing::PwgRaster(testing::LetterDocument(pages), 72, 144, app.Dir());
  std::string out;
  ASSERT_EQ(app.Command("submit -d p " + Quote(pwg), &out), 0) << out;
  const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
  ASSERT_EQ(streams.size(), 1u) << app.Log();
  const auto box = testing::RenderedMarks(streams[0], "la100",
                                          printer_language::Protocol::kSixelLa100, app.Dir());
  ASSERT_TRUE(box.has_value());
  EXPECT_TRUE(testing::AtItsPlace(*box, 1.5, 2, 3, 0.5));
}

/// A PWG raster type as Ghostscript's pwgraster device makes it.
struct RasterType {
  const char* name;        // PWG's name
  int colour_space;        // cupsColorSpace: 3 black, 18 sGray, 19 sRGB, 6 CMYK
  int bits;                // cupsBitsPerColor
};

/// Ghostscript's -sDEVICE=pwgraster options for a type at `dpi` x `dpi`.
std::string GhostscriptRaster(const RasterType& type, int across, int down) {
  return "-r" + std::to_string(across) + "x" + std::to_string(down) +
         " -dcupsColorSpace=" + std::to_string(type.colour_space) +
         " -dcupsBitsPerColor=" + std::to_string(type.bits);
}

TEST(RasterJobTypesTest, EachRasterTypeAtAnyResolutionPrintsItsMarksInPlace) {
  constexpr const char* kPwg = "image/pwg-raster";
  constexpr const char* kUrf = "image/urf";
  // Sent with no printer-resolution: PAPPL's own idea of the page (150 dpi for normal quality)
  // differs from the raster's; each page is read by its own header.
  struct Case {
    RasterType type;
    int across, down;
    const char* driver;
    printer_language::Protocol protocol;
    const char* format;      // document-format: PWG or Apple raster
    const char* attributes;  // ipptool ATTR lines among the job's
  } cases[] = {
      {{"black_1", 3, 1}, 300, 300, "la50", printer_language::Protocol::kSixelLa50, kPwg, ""},
      // Draft: PAPPL's page at the grid, 72 rows an inch.
      {{"black_1", 3, 1},
       300,
       300,
       "la100",
       printer_language::Protocol::kSixelLa100,
       kPwg,
       " ATTR enum print-quality 3\n"},
      {{"black_1", 3, 1}, 144, 72, "la50", printer_language::Protocol::kSixelLa50, kPwg, ""},
      {{"black_1", 3, 1},
       150,
       150,
       "epson",
       printer_language::Protocol::kEpsonUncorrected,
       kPwg,
       " ATTR resolution printer-resolution 150dpi\n"},
      {{"sgray_8", 18, 8}, 150, 150, "la100", printer_language::Protocol::kSixelLa100, kPwg, ""},
      {{"sgray_8", 18, 8},
       300,
       300,
       "la50",
       printer_language::Protocol::kSixelLa50,
       kPwg,
       " ATTR enum print-quality 3\n"},
      {{"srgb_8", 19, 8}, 300, 300, "la100", printer_language::Protocol::kSixelLa100, kPwg, ""},
      {{"srgb_8", 19, 8},
       150,
       150,
       "epson",
       printer_language::Protocol::kEpsonUncorrected,
       kPwg,
       ""},
      {{"black_8", 3, 8}, 150, 150, "la50", printer_language::Protocol::kSixelLa50, kPwg, ""},
      {{"sgray_16", 18, 16}, 300, 300, "la50", printer_language::Protocol::kSixelLa50, kPwg, ""},
      {{"srgb_16", 19, 16}, 150, 150, "la100", printer_language::Protocol::kSixelLa100, kPwg, ""},
      // Apple raster, as phones send it: grey and sRGB at 300 dpi.
      {{"sgray_8", 18, 8}, 300, 300, "la50", printer_language::Protocol::kSixelLa50, kUrf, ""},
      {{"srgb_8", 19, 8},
       300,
       300,
       "epson",
       printer_language::Protocol::kEpsonUncorrected,
       kUrf,
       ""},
  };
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  // Low on the page: below where PAPPL's own idea of a page at another resolution would end it.
  const std::vector<std::vector<Rectangle>> pages = {{{1.5, 9, 3, 0.5}}};
  size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.type.name + " at " + std::to_string(c.across) +
                 "x" + std::to_string(c.down) + " to " + c.driver);
    PrinterListener listener;
    const std::string name = "p" + std::to_string(count++);
    ASSERT_EQ(app.AddPrinter(name, c.driver, listener.DeviceUri()), "");
    const bool urf = std::string(c.format) == kUrf;
    const std::string pwg = testing::Ghostscript(testing::LetterDocument(pages), urf ? "urf" : "pwgraster",
                                                 GhostscriptRaster(c.type, c.across, c.down),
                                                 app.Dir(), name + (urf ? ".urf" : ".pwg"));
    std::string output;
    ASSERT_EQ(app.Ipptool(name, "-d filetype=" + std::string(c.format) + " -f " + Quote(pwg) + " " +
                                    Quote(testing::PrintJobTest(app.Dir(), c.attributes)),
                          &output),
              0)
        << output;
    const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
    ASSERT_EQ(streams.size(), 1u) << app.Log();
    const std::string render_as = c.protocol == printer_language::Protocol::kEpsonUncorrected
                                      ? "epson-uncorrected"
                                      : c.driver;
    const auto box = testing::RenderedMarks(streams[0], render_as, c.protocol, app.Dir());
    ASSERT_TRUE(box.has_value());
    EXPECT_TRUE(testing::AtItsPlace(*box, 1.5, 9, 3, 0.5, 0.04));
  }
}

/// An ipptool test file: Print-Job of $filename as PWG raster, then the job's attributes until it
/// ends, which must be aborted for document-format-error (with `message`, a regular expression,
/// as its job-state-message unless empty).
std::string RefusedJobTest(const std::filesystem::path& dir, const std::string& message) {
  const auto test = dir / "refused.test";
  std::ofstream(test)
      << "{\n NAME \"Print-Job\"\n OPERATION Print-Job\n GROUP operation-attributes-tag\n"
         " ATTR charset attributes-charset utf-8\n"
         " ATTR naturalLanguage attributes-natural-language en\n"
         " ATTR uri printer-uri $uri\n ATTR name requesting-user-name $user\n"
         " ATTR mimeMediaType document-format image/pwg-raster\n FILE $filename\n"
         " STATUS successful-ok\n EXPECT job-id OF-TYPE integer DEFINE-VALUE job_id\n}\n"
         "{\n NAME \"Get-Job-Attributes\"\n OPERATION Get-Job-Attributes\n"
         " GROUP operation-attributes-tag\n ATTR charset attributes-charset utf-8\n"
         " ATTR naturalLanguage attributes-natural-language en\n"
         " ATTR uri printer-uri $uri\n ATTR integer job-id $job_id\n"
         " ATTR name requesting-user-name $user\n DELAY 0,0.1\n STATUS successful-ok\n"
         " EXPECT job-state WITH-VALUE 8 REPEAT-NO-MATCH REPEAT-LIMIT 100\n"
         " EXPECT job-state-reasons WITH-VALUE document-format-error\n"
      << (message.empty() ? "" : " EXPECT job-state-message WITH-VALUE \"/" + message + "/\"\n")
      << " DISPLAY job-state-message\n}\n";
  return test.string();
}

TEST(RasterJobTypesTest, OtherRasterIsRefusedWithAReason) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("p", "la50", listener.DeviceUri()), "");
  const std::vector<std::vector<Rectangle>> pages = {{{1, 1, 2, 1}}};
  // CMYK is refused by the application; 16 bits a colour reaches it as 8-bit rows of its bytes.
  const std::pair<RasterType, const char*> cases[] = {{{"cmyk_8", 6, 8}, "does not print"},
                                                      {{"cmyk_16", 6, 16}, "does not print"}};
  for (const auto& [type, message] : cases) {
    SCOPED_TRACE(type.name);
    const std::string pwg = testing::Ghostscript(testing::LetterDocument(pages), "pwgraster",
                                                 GhostscriptRaster(type, 72, 72), app.Dir(),
                                                 std::string(type.name) + ".pwg");
    std::string output;
    EXPECT_EQ(app.Ipptool("p", "-tv -f " + Quote(pwg) + " " + Quote(RefusedJobTest(app.Dir(), message)), &output), 0)
        << output;
  }
  EXPECT_NE(app.Log().find("Unable to print page 1: its colour space is not black, grey or RGB"),
            std::string::npos)
      << app.Log();
}

/// Writes what ipptool's IPP Everywhere file reads into `dir`: its pages as Ghostscript makes
/// them, for the types and resolutions the printers take, and empty stand-ins for the rest
/// (ipptool reads every file a test names before it knows whether the test runs); the JPEG
/// pictures; the other files' documents, empty, their tests skipped (PDF, PostScript).
void WriteIppEverywhereSamples(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  for (const char* file : {"ipp-1.1.test", "ipp-2.0.test", "ipp-everywhere.test"})
    testing::CopyWithQuickRepeats(file, dir);
  for (const char* file : {"document-a4.pdf", "document-letter.pdf", "document-a4.ps", "document-letter.ps"})
    std::ofstream(dir / file).flush();
  testing::Picture(64, 32, 8, 8, 32, 8, true, dir);
  fs::copy_file(dir / "picture.jpg", dir / "gray.jpg");
  fs::copy_file(dir / "picture.jpg", dir / "color.jpg");
  const RasterType printed[] = {
      {"black-1", 3, 1}, {"sgray-8", 18, 8}, {"srgb-8", 19, 8}, {"srgb-16", 19, 16}};
  const char* kinds[] = {"black-1", "cmyk-8", "sgray-8", "srgb-8", "srgb-16"};
  struct Document {
    const char* name;
    int width, height;  // points
  } documents[] = {{"color.jpg-4x6", 288, 432}, {"gray.jpg-4x6", 288, 432}, {"document-a4", 595, 842},
                   {"document-letter", 612, 792}, {"onepage-a4", 595, 842}, {"onepage-letter", 612, 792}};
  const std::string page =
      "%!PS\n0.5 setgray 36 36 72 72 rectfill\n0 setgray 72 144 144 36 rectfill\nshowpage\n";
  for (int dpi : {150, 180, 300, 360, 600, 720}) {
    for (const char* kind : kinds) {
      const std::string folder = "pwg-raster-samples-" + std::to_string(dpi) + "dpi/" + kind;
      fs::create_directories(dir / folder);
      const RasterType* type = nullptr;
      for (const RasterType& t : printed)
        if (std::string(t.name) == kind && (dpi == 150 || dpi == 300)) type = &t;
      for (const Document& document : documents) {
        const std::string name = folder + "/" + document.name + "-" + kind + "-" + std::to_string(dpi) + "dpi.pwg";
        if (type == nullptr) {
          std::ofstream(dir / name).flush();
          continue;
        }
        testing::Ghostscript(page, "pwgraster",
                             GhostscriptRaster(*type, dpi, dpi) + " -dDEVICEWIDTHPOINTS=" +
                                 std::to_string(document.width) + " -dDEVICEHEIGHTPOINTS=" +
                                 std::to_string(document.height) + " -dFIXEDMEDIA",
                             dir, name);
      }
    }
  }
}

TEST(RasterJobIppEverywhereTest, IppEverywhereTestFilePrintsItsRasterPages) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("p", "la50", listener.DeviceUri()), "");
  const std::filesystem::path dir = app.Dir() / "ipp-everywhere";
  std::filesystem::create_directories(dir);
  WriteIppEverywhereSamples(dir);
  ASSERT_TRUE(testing::WaitForFirstSecondUp(app, "p"));
  std::string output;
  // -I: on past a failed test, as the file's raster pages come after its attribute checks.
  // NOPRINT: the IPP/1.1 file's own print tests, its PDF and PostScript, are not these.
  app.Ipptool("p", "-I -t -d NOPRINT=1 -f " + Quote((dir / "picture.jpg").string()) + " " +
                       Quote((dir / "ipp-everywhere.test").string()),
              &output);
  int passed = 0, failed = 0, skipped = 0, raster_printed = 0;
  std::string failures;  // each failed test's line and the EXPECTED lines under it
  bool in_failure = false;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const bool pass = line.find("[PASS]") != std::string::npos;
    const bool skip = line.find("[SKIP]") != std::string::npos;
    const bool fail = line.find("[FAIL]") != std::string::npos;
    passed += pass;
    skipped += skip;
    failed += fail;
    if (pass || skip || fail) in_failure = fail;
    if (in_failure && (fail || line.find("EXPECTED:") != std::string::npos)) failures += line + "\n";
    // A test repeated (the printer busy with the one before) shows its count, "[0001]", on a line
    // of its own before its result.
    if (line.find("dpi, ") != std::string::npos && line.rfind("    Print ", 0) == 0 &&
        (pass || fail)) {
      EXPECT_TRUE(pass) << line;
      raster_printed += pass;
    }
  }
  std::printf("ipp-everywhere.test: %d passed, %d failed, %d skipped; %d raster pages printed\n",
              passed, failed, skipped, raster_printed);
  ::testing::Test::RecordProperty("ipp-everywhere.test",
                                  std::to_string(passed) + " passed, " + std::to_string(failed) +
                                      " failed, " + std::to_string(skipped) + " skipped");
  EXPECT_EQ(output.find("cannot be read"), std::string::npos) << output;
  // Every sample of black_1, sgray_8, srgb_8 and srgb_16 at 150 and 300 dpi, each plain,
  // deflated and gzipped.
  EXPECT_EQ(raster_printed, 2 * (6 + 6 + 5 + 1) * 3) << output;
  // What is left: overrides-supported, which a printer names only if it honours "overrides"
  // (PAPPL does not), and the IPP/1.1 file's job-hold-until-specified, PAPPL's own job reasons.
  std::string unexplained = failures;
  for (const char* known : {"    PWG 5100.14 section 5.1/5.2 - Required Operations and Attributes     [FAIL]\n",
                            "        EXPECTED: overrides-supported\n",
                            "    Print-Job with job-hold-until                                        [FAIL]\n",
                            "        EXPECTED: job-state-reasons\n"})
    for (size_t at; (at = unexplained.find(known)) != std::string::npos;)
      unexplained.erase(at, std::string(known).size());
  EXPECT_EQ(unexplained, "") << failures;
  const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
  EXPECT_FALSE(streams.empty());
}

INSTANTIATE_TEST_SUITE_P(Printers, RasterJobTest, ::testing::ValuesIn(testing::kPagePrinters),
                         [](const auto& info) { return std::string(info.param.driver); });

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(RasterJobStallTest, AStalledPrinterIsOfflineAndACancelledJobEndsItsStreamWell) {
  // The printer's time limit: 1 second without taking data.
  PrinterAppServer app({"PIXSPOOL_PRINTER_TIMEOUT=1"});
  ASSERT_TRUE(app.Ok()) << app.Error();
  testing::StallingListener listener;
  ASSERT_EQ(app.AddPrinter("p", "la50", listener.DeviceUri()), "");
  // Grey pages: halftoned, every band full of dots, some 9 MB of Sixel, far more than the
  // sockets between the application and the printer hold (up to 4 MB).
  constexpr size_t kPages = 64;
  const std::string pwg =
      testing::PwgRaster(testing::LetterDocument(std::vector<std::vector<Rectangle>>(kPages), 0.5),
                         testing::kPagePrinters[0].across, testing::kPagePrinters[0].down, app.Dir());
  std::string out;
  listener.SetReading(false);  // from the start: the first page does not fit in the sockets
  // The submit sub-command waits for the job; the document itself is received whole at once.
  struct Submit {
    std::thread thread;
    testing::StallingListener& listener;
    ~Submit() {  // also when a check fails: the printer takes the rest and the upload ends
      listener.SetReading(true);
      if (thread.joinable()) thread.join();
    }
  } submit{std::thread([&] { app.Command("submit -d p " + Quote(pwg)); }), listener};
  ASSERT_TRUE(WaitUntil([&] {
    app.Command("status -d p", &out);
    return out.find("offline") != std::string::npos;
  }, 10)) << out << app.Log().substr(app.Log().size() > 3000 ? app.Log().size() - 3000 : 0);
  ASSERT_EQ(app.Command("cancel -d p", &out), 0) << out;
  listener.SetReading(true);
  ASSERT_TRUE(WaitUntil([&] { return listener.Ended().size() == 1; })) << app.Log();
  submit.thread.join();
  const std::string stream = listener.Ended()[0];
  EXPECT_EQ(stream.substr(stream.size() - 3), "\033\\\f") << "graphics left, the page fed";
  EXPECT_EQ(Count(stream, "\033Pq"), Count(stream, "\033\\")) << "every page ended";
  EXPECT_LT(Count(stream, "\f"), kPages) << "the job stopped early";
  ASSERT_TRUE(WaitUntil([&] {
    app.Command("status -d p", &out);
    return out.find("offline") == std::string::npos;
  })) << out;
  ASSERT_EQ(app.Command("jobs -d p", &out), 0);
  EXPECT_NE(out.find("canceled"), std::string::npos) << out;
}

}  // namespace
}  // namespace pixspool::printer_app
