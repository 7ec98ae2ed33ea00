// The driver in a real print spooler: queues of a private cupsd made from our PPD files, on a
// loopback printer; what `lp` sends arrives as exactly pixprint's stream, and a job the filter
// refuses stops with the filter's ERROR: line in the log and nothing sent to the printer.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/private_cupsd.h"

namespace pixspool {
namespace {

namespace fs = std::filesystem;
using testing::CupsJob;
using testing::PrinterListener;
using testing::PrivateCupsd;
using testing::Quote;

const std::string kPicture = PIXSPOOL_SOURCE_DIR "/docs/options-screen.png";

std::string PpdPath(const std::string& name) { return std::string(PIXSPOOL_PPD_DIR) + "/" + name; }

// A raw PNM picture of 640 x 200 in the format of `magic`: "P4" (PBM) a checkerboard of 8-pixel
// squares, "P5" (PGM) a grey ramp from left to right, "P6" (PPM) red across and green down.
void WritePnm(const fs::path& path, const std::string& magic) {
  const int width = 640, height = 200;
  std::ofstream out(path, std::ios::binary);
  out << magic << "\n" << width << " " << height << "\n" << (magic == "P4" ? "" : "255\n");
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (magic == "P4") {
        if (x % 8 == 0) out.put(static_cast<char>((x / 8 + y / 8) % 2 ? 0xff : 0x00));
      } else if (magic == "P5") {
        out.put(static_cast<char>(x * 255 / (width - 1)));
      } else {
        out.put(static_cast<char>(x * 255 / (width - 1)));
        out.put(static_cast<char>(y * 255 / (height - 1)));
        out.put(static_cast<char>(128));
      }
    }
  }
}

// True when the log has an error line of job `job` that holds `text` (the log writes quotes
// with a backslash before them).
bool LogHasJobError(const std::string& log, int job, const std::string& text) {
  const std::string tag = "] [Job " + std::to_string(job) + "] ";
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line;
    for (size_t i = start; i < end; ++i)
      if (log[i] != '\\' || i + 1 == end) line += log[i];
    if (line.rfind("E [", 0) == 0 && line.find(tag) != std::string::npos &&
        line.find(text) != std::string::npos)
      return true;
    start = end + 1;
  }
  return false;
}

// A private cupsd with the filter, a loopback printer, and a queue on it made from `ppd`; with
// `whole_driver`, the raster filter too and the system's own filters (its rasterisers) beside.
class DriverQueue {
 public:
  explicit DriverQueue(const std::string& ppd, bool whole_driver = false)
      : cupsd_(whole_driver ? std::vector<fs::path>{PIXSPOOL_FILTER, PIXSPOOL_RASTER_FILTER}
                            : std::vector<fs::path>{PIXSPOOL_FILTER},
               whole_driver) {
    if (!printer_.Ok()) {
      error_ = printer_.Error();
    } else if (!cupsd_.Ok()) {
      error_ = cupsd_.Error();
    } else {
      error_ = cupsd_.AddQueue("rainbow", printer_.DeviceUri(), PpdPath(ppd));
    }
  }
  const std::string& Error() const { return error_; }
  PrinterListener& Printer() { return printer_; }
  PrivateCupsd& Cupsd() { return cupsd_; }

  /// Prints `file` with the `lp` options `options`; returns lp's status, its words in `said`.
  int Lp(const std::string& options, const std::string& file, std::string& said) {
    return cupsd_.Client("lp -d rainbow " + options + " " + Quote(file), &said);
  }

 private:
  PrinterListener printer_;
  PrivateCupsd cupsd_;
  std::string error_;
};

struct QueueCase {
  const char* name;
  const char* ppd;
  const char* lp_options;
  const char* pixprint_options;
  const char* pnm;  // "": print the PNG; else the name of a PNM picture (.pbm, .pgm, .ppm, .pnm)
  int copies = 1;   // lp -n: the stream once for each
};

void PrintTo(const QueueCase& c, std::ostream* out) { *out << c.name; }

class FilterQueueTest : public ::testing::TestWithParam<QueueCase> {};

TEST_P(FilterQueueTest, LpDeliversExactlyPixprintsStream) {
  const QueueCase& c = GetParam();
  DriverQueue queue(c.ppd);
  ASSERT_EQ(queue.Error(), "");
  std::string picture = kPicture;
  if (*c.pnm != '\0') {
    // CUPS types a picture by its name's ending and its first bytes.
    const std::string name = c.pnm;
    const std::string ending = name.substr(name.rfind('.') + 1);
    picture = (queue.Cupsd().Dir() / name).string();
    WritePnm(picture, ending == "pbm" ? "P4" : ending == "ppm" ? "P6" : "P5");
  }
  const std::string one =
      testing::Run(Quote(PIXPRINT_BINARY) + " " + c.pixprint_options + " " + Quote(picture));
  ASSERT_GT(one.size(), 1000u);
  std::string want;
  for (int copy = 0; copy < c.copies; ++copy) want += one;

  std::string said;
  ASSERT_EQ(queue.Lp(std::string(c.lp_options) + " -n " + std::to_string(c.copies), picture, said),
            0)
      << said;
  const std::vector<CupsJob> jobs = queue.Cupsd().WaitForJobsToEnd(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED) << queue.Cupsd().ErrorLog();
  const std::vector<std::string> received = queue.Printer().WaitForConnections(1);
  ASSERT_EQ(received.size(), 1u) << queue.Cupsd().ErrorLog();
  EXPECT_EQ(received[0].size(), want.size());
  EXPECT_TRUE(received[0] == want) << "the printer received other bytes than pixprint writes";
}

INSTANTIATE_TEST_SUITE_P(
    Printers, FilterQueueTest,
    ::testing::Values(
        QueueCase{"La50", "pixla50.ppd", "", "--printer la50", ""},
        QueueCase{"EpsonLarge", "pixeps9.ppd", "-o PixSize=large", "--printer epson --size large",
                  ""},
        QueueCase{"La100TwoCopies", "pixla100.ppd", "", "--printer la100", "", 2},
        QueueCase{"La50PgmOrderedStretched", "pixla50.ppd", "-o PixDither=ordered -o PixFit=stretch",
                  "--printer la50 --dither ordered --fit stretch", "ramp.pgm"},
        QueueCase{"La100PbmNegative", "pixla100.ppd", "-o PixNegative", "--printer la100 -n", "checks.pbm"},
        QueueCase{"EpsonPpmUncorrectedMedium", "pixeps9.ppd",
                  "-o PixCorrection=False -o PixResolution=medium",
                  "--printer epson-uncorrected --resolution medium", "colours.ppm"},
        QueueCase{"La50PageOnA4", "pixla50.ppd", "-o PixSize=page -o media=A4",
                  "--printer la50 --size page --paper a4", ""},
        QueueCase{"La50AnyPnm", "pixla50.ppd", "-o PixColours=Custom.3", "--printer la50 -c 3",
                  "ramp.pnm"}),
    [](const auto& info) { return std::string(info.param.name); });

// A JPEG of 320 x 200 (cjpeg's, from a PPM of a grey ramp across and a bar at the top) that
// says, in its EXIF segment, that it is shown turned a quarter clockwise (orientation 6).
void WriteTurnedJpeg(const fs::path& path, const fs::path& work) {
  const fs::path ppm = work / "turned.ppm";
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n320 200\n255\n";
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        for (int c = 0; c < 3; ++c) out.put(static_cast<char>(y < 40 ? 0 : x * 255 / 319));
  }
  std::string jpeg = testing::Run("cjpeg " + Quote(ppm.string()));
  ASSERT_GT(jpeg.size(), 100u);
  // APP1: "Exif", a big-endian TIFF header, one directory entry: orientation (0x0112), SHORT, 6.
  const std::string exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
  jpeg.insert(2, std::string("\xFF\xE1\0", 3) + static_cast<char>(exif.size() + 2) + exif);
  std::ofstream(path, std::ios::binary) << jpeg;
}

// A GIF of 160 x 100 in four colours: stripes across.
void WriteGif(const fs::path& path) {
  GifColorType colours[4] = {{0, 0, 0}, {90, 90, 90}, {180, 180, 180}, {255, 255, 255}};
  int code = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &code);
  ASSERT_NE(gif, nullptr);
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, 160, 100, 2, 0, map);
  EGifPutImageDesc(gif, 0, 0, 160, 100, false, nullptr);
  std::vector<GifPixelType> row(160);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 160; ++x) row[x] = static_cast<GifPixelType>((x / 10 + y / 25) % 4);
    EGifPutLine(gif, row.data(), 160);
  }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &code);
}

// JPEG and GIF go to the driver's own filter, not through the system's rasteriser (which would
// print a JPEG as its rows lie, sideways) to the raster filter: the printer gets exactly
// pixprint's stream, a JPEG upright as its EXIF orientation says.
TEST(FilterQueuePictures, JpegAndGifPrintAsPixprintPrintsThem) {
  for (const char* name : {"turned.jpg", "stripes.gif"}) {
    SCOPED_TRACE(name);
    DriverQueue queue("pixla50.ppd", true);
    ASSERT_EQ(queue.Error(), "");
    const fs::path picture = queue.Cupsd().Dir() / name;
    if (picture.extension() == ".jpg")
      WriteTurnedJpeg(picture, queue.Cupsd().Dir());
    else
      WriteGif(picture);
    const std::string want = testing::Run(Quote(PIXPRINT_BINARY) + " --printer la50 " + Quote(picture.string()));
    ASSERT_GT(want.size(), 1000u);
    std::string said;
    ASSERT_EQ(queue.Lp("", picture.string(), said), 0) << said;
    const std::vector<CupsJob> jobs = queue.Cupsd().WaitForJobsToEnd(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED) << queue.Cupsd().ErrorLog();
    const std::vector<std::string> received = queue.Printer().WaitForConnections(1);
    ASSERT_EQ(received.size(), 1u) << queue.Cupsd().ErrorLog();
    EXPECT_TRUE(received[0] == want) << "the printer received other bytes than pixprint writes";
  }
}

// A job the filter refuses: stopped, the filter's message in the log, nothing on the printer.
void ExpectStoppedWithNothingPrinted(DriverQueue& queue, const std::string& message) {
  const std::vector<CupsJob> jobs = queue.Cupsd().WaitForJobsToEnd(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_STOPPED);
  EXPECT_TRUE(LogHasJobError(queue.Cupsd().ErrorLog(), jobs[0].id, message))
      << "no error line of job " << jobs[0].id << " with \"" << message << "\" in:\n"
      << queue.Cupsd().ErrorLog();
  EXPECT_EQ(queue.Printer().Accepted(), 0u);
}

TEST(FilterQueueErrors, ARefusedPictureStopsTheJobAndNothingIsPrinted) {
  DriverQueue queue("pixla50.ppd");
  ASSERT_EQ(queue.Error(), "");
  const std::string truncated = (queue.Cupsd().Dir() / "truncated.png").string();
  const std::string whole = testing::ReadFile(kPicture);
  std::ofstream(truncated, std::ios::binary) << whole.substr(0, whole.size() / 2);
  // The cause as the filter gives it, run by hand on the same bytes.
  const std::string by_hand = testing::Run("env PPD=" + Quote(PpdPath("pixla50.ppd")) + " " +
                                           Quote(PIXSPOOL_FILTER) + " 1 u t 1 '' <" +
                                           Quote(truncated) + " 2>&1 >/dev/null");
  const std::string prefix = "ERROR: picture standard input: ";
  const size_t at = by_hand.find(prefix);
  ASSERT_NE(at, std::string::npos) << by_hand;
  const std::string cause = by_hand.substr(at + prefix.size(), by_hand.find('\n', at) - at - prefix.size());
  std::string said;
  ASSERT_EQ(queue.Lp("", truncated, said), 0) << said;
  ExpectStoppedWithNothingPrinted(queue, cause);
}

TEST(FilterQueueErrors, AQueueDefaultNotUnderstoodStopsTheJobAndNothingIsPrinted) {
  DriverQueue queue("pixeps9.ppd");
  ASSERT_EQ(queue.Error(), "");
  std::string said;
  ASSERT_EQ(queue.Cupsd().Client("lpadmin -p rainbow -o PixFit-default=wide", &said), 0) << said;
  ASSERT_EQ(queue.Lp("", kPicture, said), 0) << said;
  ExpectStoppedWithNothingPrinted(queue, "PixFit: 'wide' is not fit, fill or stretch");
}

}  // namespace
}  // namespace pixspool
