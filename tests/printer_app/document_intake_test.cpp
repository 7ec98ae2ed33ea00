// What Print-Job brings, at the built server: raster sent while another job prints answered at
// once and printed in its turn, a format the printers do not print refused at the request, and a
// request cut short printing nothing.
#include "printer_app/document_intake.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "support/loopback_port.h"
#include "support/printer_app_server.h"
#include "support/private_cupsd.h"
#include "support/raster_files.h"
#include "support/test_documents.h"

namespace pixspool::printer_app {
namespace {

using testing::PrinterAppServer;
using testing::PrinterListener;
using testing::Quote;
using testing::Rectangle;
using testing::WaitUntil;

/// An ipptool test of one Print-Job of `format` that expects `status`.
std::string PrintJobExpecting(const std::filesystem::path& dir, const std::string& format,
                              const std::string& status) {
  const auto test = dir / ("print-" + status + ".test");
  std::ofstream(test) << "{\n NAME \"Print-Job answered " << status << "\"\n OPERATION Print-Job\n"
                      << " GROUP operation-attributes-tag\n"
                         " ATTR charset attributes-charset utf-8\n"
                         " ATTR naturalLanguage attributes-natural-language en\n"
                         " ATTR uri printer-uri $uri\n ATTR name requesting-user-name $user\n"
                         " ATTR mimeMediaType document-format "
                      << format << "\n FILE $filename\n STATUS " << status << "\n"
                      << (status == "successful-ok"
                              ? " EXPECT job-id OF-TYPE integer\n EXPECT job-state OF-TYPE enum\n"
                              : " EXPECT !job-id\n")
                      << "}\n";
  return test.string();
}

/// `jobs -d NAME` of the server.
std::string Jobs(const PrinterAppServer& app, const std::string& name) {
  std::string out;
  app.Command("jobs -d " + name, &out);
  return out;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(DocumentIntakeTest, RasterSentWhileAnotherJobPrintsIsAnsweredAtOnceAndPrintsInItsTurn) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  testing::StallingListener printer;
  ASSERT_EQ(app.AddPrinter("p", "la50", printer.DeviceUri()), "");
  printer.SetReading(false);
  // Grey pages: some 9 MB of Sixel, far more than the sockets to the printer hold (up to 4 MB),
  // so the first job waits on it.
  constexpr size_t kPages = 64;
  const std::string first = (app.Dir() / "first.pwg").string();
  std::filesystem::rename(
      testing::PwgRaster(testing::LetterDocument(std::vector<std::vector<Rectangle>>(kPages), 0.5),
                         144, 72, app.Dir()),
      first);
  const std::string second =
      testing::PwgRaster(testing::LetterDocument({{{1, 1, 2, 1}}}), 144, 72, app.Dir());
  const std::string ok = PrintJobExpecting(app.Dir(), "image/pwg-raster", "successful-ok");
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(app.Ipptool("p", "-f " + Quote(first) + " " + Quote(ok), &out), 0) << out;
  ASSERT_TRUE(WaitUntil([&] { return Jobs(app, "p").find("processing") != std::string::npos; }, 10))
      << Jobs(app, "p") << app.Log();
  // PAPPL alone would answer this one server-error-busy, or keep the client until the printer
  // had taken the first.
  ASSERT_EQ(app.Ipptool("p", "-f " + Quote(second) + " " + Quote(ok), &out), 0) << out;
  const auto answered = std::chrono::steady_clock::now() - start;
  EXPECT_LT(answered, std::chrono::seconds(10)) << "both answered while the printer took nothing";
  printer.SetReading(true);
  ASSERT_TRUE(WaitUntil([&] { return Count(Jobs(app, "p"), "completed") == 2; }, 60)) << Jobs(app, "p");
  // Every page of both (PAPPL keeps the device open from one job to the next: one connection, or
  // two), the first job's before the second's.
  const auto all = [&] {
    std::string bytes;
    for (const std::string& stream : printer.Ended()) bytes += stream;
    return bytes;
  };
  ASSERT_TRUE(WaitUntil([&] { return Count(all(), "\f") == kPages + 1; }, 10)) << Count(all(), "\f");
  EXPECT_EQ(Count(all().substr(0, all().rfind("\033Pq")), "\f"), kPages) << "the second job last";
}

TEST(DocumentIntakeTest, AFormatThePrintersDoNotPrintIsRefusedAtTheRequest) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  ASSERT_EQ(app.AddPrinter("p", "epson", printer.DeviceUri()), "");
  const std::string pdf = testing::Pdf(testing::LetterDocument({{{1, 1, 2, 1}}}), app.Dir());
  std::string out;
  EXPECT_EQ(app.Ipptool("p", "-f " + Quote(pdf) + " " +
                             Quote(PrintJobExpecting(app.Dir(), "application/pdf",
                                                     "client-error-document-format-not-supported")),
                        &out),
            0)
      << out;
  EXPECT_EQ(Jobs(app, "p").find("aborted"), std::string::npos) << "no job made to abort later";
}

TEST(DocumentIntakeTest, ARequestCutShortPrintsNothing) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  ASSERT_EQ(app.AddPrinter("p", "la50", printer.DeviceUri()), "");
  const std::string pwg = testing::ReadFile(
      testing::PwgRaster(testing::LetterDocument({{{1, 1, 6, 9}}}), 144, 72, app.Dir()));
  ipp_t* ipp = ippNewRequest(IPP_OP_PRINT_JOB);
  ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, app.PrinterUri("p").c_str());
  ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
  ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "image/pwg-raster");
  std::string message;
  ippWriteIO(&message, reinterpret_cast<ipp_iocb_t>(testing::raster_detail::Append), 1, nullptr, ipp);
  ippDelete(ipp);
  // The length of the whole document announced, half of it sent, then the connection closed.
  const std::string head = "POST /ipp/print/p HTTP/1.1\r\nHost: localhost:" + std::to_string(app.Port()) +
                           "\r\nContent-Type: application/ipp\r\nContent-Length: " +
                           std::to_string(message.size() + pwg.size()) + "\r\n\r\n";
  const int fd = testing::ConnectTo("127.0.0.1", app.Port());
  ASSERT_GE(fd, 0);
  const std::string sent = head + message + pwg.substr(0, pwg.size() / 2);
  ASSERT_EQ(write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  close(fd);
  ASSERT_TRUE(WaitUntil([&] { return Jobs(app, "p").find("canceled") != std::string::npos; }, 15))
      << Jobs(app, "p") << app.Log();
  // The next job is the first the printer sees.
  std::string out;
  ASSERT_EQ(app.Command("submit -d p " + Quote(testing::PwgRaster(testing::LetterDocument({{}}), 144, 72, app.Dir())), &out), 0) << out;
  const std::vector<std::string> streams = printer.WaitForConnections(1, 30);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(Count(streams[0], "\f"), 1u);
  EXPECT_EQ(Count(Jobs(app, "p"), "completed"), 1u) << Jobs(app, "p");
}

}  // namespace
}  // namespace pixspool::printer_app
