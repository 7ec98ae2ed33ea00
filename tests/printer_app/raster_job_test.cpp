// PWG raster documents through each driver's raster callbacks to a stand-in printer: the pages'
// marks at their places and sizes, a job cancelled mid-page ended well, a printer that stops
// taking data shown as the printer's state.
#include "printer_app/raster_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "support/printer_app_server.h"
#include "support/private_cupsd.h"
#include "support/rendered_pages.h"

namespace pixspool::printer_app {
namespace {

using testing::MarkBox;
using testing::PrinterAppServer;
using testing::PrinterListener;
using testing::Quote;

struct PrinterCase {
  const char* driver;
  const char* render_as;  // pixprint's name for the printer
  Protocol protocol;
  int across, down;  // dots per inch
};

constexpr PrinterCase kPrinters[] = {
    {"la50", "la50", Protocol::kSixelLa50, 144, 72},
    {"la100", "la100", Protocol::kSixelLa100, 180, 72},
    {"epson", "epson-uncorrected", Protocol::kEpsonUncorrected, 120, 72},
};

/// A rectangle on a Letter page, in inches from the paper's top left corner.
struct Rectangle {
  double left, top, width, height;
};

/// A PostScript document of Letter pages, each with its rectangles filled black (`grey` for the
/// whole page instead when `grey` is below 1).
std::string LetterDocument(const std::vector<std::vector<Rectangle>>& pages, double grey = 1) {
  std::string ps = "%!PS\n<< /PageSize [612 792] >> setpagedevice\n";
  for (const auto& page : pages) {
    if (grey < 1) {
      ps += std::to_string(grey) + " setgray clippath fill\n";
    } else {
      for (const Rectangle& r : page) {
        char line[160];
        std::snprintf(line, sizeof line, "0 setgray %g %g %g %g rectfill\n", r.left * 72,
                      792 - (r.top + r.height) * 72, r.width * 72, r.height * 72);
        ps += line;
      }
    }
    ps += "showpage\n";
  }
  return ps;
}

/// The document as 8-bit grey PWG raster at the printer's dot grid, made by Ghostscript.
std::string PwgRaster(const std::string& postscript, const PrinterCase& printer,
                      const std::filesystem::path& dir) {
  const auto ps = dir / "document.ps";
  const auto pwg = dir / "document.pwg";
  std::ofstream(ps) << postscript;
  const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pwgraster -r" +
                              std::to_string(printer.across) + "x" + std::to_string(printer.down) +
                              " -dcupsColorSpace=18 -dcupsBitsPerColor=8 -sOutputFile=" +
                              Quote(pwg.string()) + " " + Quote(ps.string()) + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return pwg.string();
}

/// An ipptool test file that prints $filename on Letter paper.
std::string PrintJobTest(const std::filesystem::path& dir) {
  const auto test = dir / "print-letter.test";
  std::ofstream(test) << "{\n NAME \"Print-Job on Letter\"\n OPERATION Print-Job\n"
                         " GROUP operation-attributes-tag\n"
                         " ATTR charset attributes-charset utf-8\n"
                         " ATTR naturalLanguage attributes-natural-language en\n"
                         " ATTR uri printer-uri $uri\n ATTR name requesting-user-name $user\n"
                         " ATTR mimeMediaType document-format $filetype\n"
                         " GROUP job-attributes-tag\n ATTR keyword media na_letter_8.5x11in\n"
                         " FILE $filename\n STATUS successful-ok\n}\n";
  return test.string();
}

/// `box` is `want` (paper inches) as the printer prints it: from the printable area's corner,
/// 1/4 inch in from the paper's, to within a dot or two.
::testing::AssertionResult AtItsPlace(const MarkBox& box, const Rectangle& want) {
  constexpr double kMargin = 0.25, kSlack = 0.03;
  const double expected[] = {want.left - kMargin, want.top - kMargin, want.width, want.height};
  const double got[] = {box.left, box.top, box.width, box.height};
  const char* names[] = {"left", "top", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    if (std::abs(expected[i] - got[i]) > kSlack)
      return ::testing::AssertionFailure()
             << names[i] << " " << got[i] << " in, not " << expected[i] << " in";
  }
  if (box.ink < 0.97) return ::testing::AssertionFailure() << "only " << box.ink << " black";
  return ::testing::AssertionSuccess();
}

void PrintTo(const PrinterCase& printer, std::ostream* out) { *out << printer.driver; }

class RasterJobTest : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(RasterJobTest, TwoPagePwgRasterPrintsItsMarksInPlace) {
  const PrinterCase& printer = GetParam();
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("p", printer.driver, listener.DeviceUri()), "");
  const std::vector<std::vector<Rectangle>> pages = {{{1, 1, 2, 1}}, {{4, 5, 1, 3}}};
  const std::string pwg = PwgRaster(LetterDocument(pages), printer, app.Dir());
  std::string output;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(app.Ipptool("p", "-f " + Quote(pwg) + " " + Quote(PrintJobTest(app.Dir())), &output),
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
  const std::vector<std::string> printed = testing::SplitPages(streams[0], IsSixel(printer.protocol));
  ASSERT_EQ(printed.size(), 2u);
  for (size_t i = 0; i < printed.size(); ++i) {
    const std::optional<MarkBox> box =
        testing::RenderedMarks(printed[i], printer.render_as, printer.protocol, app.Dir());
    ASSERT_TRUE(box.has_value()) << "page " << i + 1 << " does not render";
    EXPECT_TRUE(AtItsPlace(*box, pages[i][0])) << "page " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Printers, RasterJobTest, ::testing::ValuesIn(kPrinters),
                         [](const auto& info) { return std::string(info.param.driver); });

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

/// Waits (at most `seconds`) until `done` holds.
template <typename Done>
bool WaitUntil(Done done, int seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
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
      PwgRaster(LetterDocument(std::vector<std::vector<Rectangle>>(kPages), 0.5), kPrinters[0],
                app.Dir());
  std::string out;
  listener.SetReading(false);  // from the start: the first page does not fit in the sockets
  // PAPPL prints raster as it comes, so the document's upload waits while the printer does.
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
