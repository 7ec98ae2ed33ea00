// Text jobs through the application: text/plain advertised, and a job of it printed as the
// printer's own characters, the same bytes pixprint makes of the same text on the same paper.
#include "printer_app/text_job.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/printer_app_server.h"
#include "support/private_cupsd.h"
#include "support/rendered_pages.h"

namespace pixspool::printer_app {
namespace {

using testing::PrinterAppServer;
using testing::PrinterListener;
using testing::Quote;

// Submits a text file to the server and compares the bytes that reach a listening printer with
// pixprint's output for the same file. It runs once for each entry of kPagePrinters, whose driver
// sets up the queue and whose render_as selects the same printer in pixprint. The single-copy
// result then serves as the measure for a job of two copies.
class TextJobTest : public ::testing::TestWithParam<testing::PrinterCase> {};

TEST_P(TextJobTest, ATextJobIsPixprintsTextStream) {
  const testing::PrinterCase& printer = GetParam();
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener listener;
  ASSERT_EQ(app.AddPrinter("p", printer.driver, listener.DeviceUri()), "");
  std::string attributes;
  ASSERT_EQ(app.Ipptool("p", "-tv get-printer-attributes.test", &attributes), 0) << attributes;
  EXPECT_NE(attributes.find("text/plain"), std::string::npos) << "document-format-supported";

  const auto text = app.Dir() / "notes.txt";
  {
    std::ofstream out(text, std::ios::binary);
    // The tab and the two-byte UTF-8 é make both sides expand and convert characters, not just
    // copy them. A hundred lines are more than an A4 page holds at six lines an inch, about 70, so
    // page breaks are compared too.
    for (int line = 1; line <= 100; ++line) out << "Line " << line << "\tof caf\xC3\xA9 notes\n";
  }
  std::string out;
  ASSERT_EQ(app.Command("submit -d p -o document-format=text/plain -o media=iso_a4_210x297mm " + Quote(text.string()),
                        &out),
            0)
      << out;
  const std::vector<std::string> streams = listener.WaitForConnections(1, 60);
  ASSERT_EQ(streams.size(), 1u) << app.Log();
  std::string expected;
  // The stream goes to a file, which leaves only the echoed exit status as the output to compare
  // with "0\n". The paper must match the job's media, or the page lengths would differ.
  ASSERT_EQ(testing::Run(Quote(PIXPRINT_BINARY) + " --text --paper a4 -p " + printer.render_as + " " +
                             Quote(text.string()) + " >" + Quote((app.Dir() / "expected").string()) +
                             "; echo $?"),
            "0\n");
  std::ifstream in(app.Dir() / "expected", std::ios::binary);
  expected.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(streams[0], expected);
  // ESC P opens sixel data; for the other printers the sequence looked for is ESC L.
  EXPECT_EQ(streams[0].find(printer_language::IsSixel(printer.protocol) ? "\033P" : "\033L"),
            std::string::npos)
      << "no graphics";
  // Two copies: the text twice, each from the printer's reset to its reset.
  ASSERT_EQ(app.Command("submit -d p -o copies=2 -o document-format=text/plain -o media=iso_a4_210x297mm " +
                            Quote(text.string()),
                        &out),
            0)
      << out;
  // The count includes the first job's connection, so the new stream is at index 1.
  const std::vector<std::string> again = listener.WaitForConnections(2, 60);
  ASSERT_EQ(again.size(), 2u) << app.Log();
  EXPECT_EQ(again[1], expected + expected);
}

// Test names may hold only letters, digits and underscores and must be unique, so the driver names
// have to be as well.
INSTANTIATE_TEST_SUITE_P(Printers, TextJobTest, ::testing::ValuesIn(testing::kPagePrinters),
                         [](const auto& info) { return std::string(info.param.driver); });

}  // namespace
}  // namespace pixspool::printer_app
