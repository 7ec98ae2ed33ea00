// The built program's sub-commands, as PAPPL's main loop gives them, against a server of its own:
// drivers, add, printers, default, options, status, jobs, submit, cancel, modify, delete,
// shutdown; where it listens and where it keeps its state.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/printer_app_server.h"
#include "support/private_cupsd.h"

namespace pixspool::printer_app {
namespace {

using testing::PrinterAppServer;
using testing::PrinterListener;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The steps share one server and build on each other: two printers are added, their options read
// and changed, then the server is restarted and one printer deleted. AddPrinter returns an empty
// string on success, so the checks compare against "" rather than a status.
TEST(PrinterAppCommandsTest, ManageThePrintersOfARunningServer) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  std::string out;
  ASSERT_EQ(app.Command("drivers", &out), 0) << out;
  EXPECT_TRUE(Contains(out, "la50 \"DEC LA50")) << out;
  EXPECT_TRUE(Contains(out, "la100 \"DEC LA100")) << out;
  EXPECT_TRUE(Contains(out, "epson \"Epson 9-pin")) << out;

  ASSERT_EQ(app.AddPrinter("dec", "la50", printer.DeviceUri()), "");
  ASSERT_EQ(app.AddPrinter("fx", "epson", printer.DeviceUri()), "");
  EXPECT_NE(app.AddPrinter("odd", "la36", printer.DeviceUri()), "") << "no such driver";
  ASSERT_EQ(app.Command("printers", &out), 0) << out;
  // The whole output is compared, so a trace left by the refused "odd" printer would fail here.
  EXPECT_EQ(out, "dec\nfx\n");

  ASSERT_EQ(app.Command("default", &out), 0) << out;
  EXPECT_EQ(out, "dec\n") << "the first printer added";

  ASSERT_EQ(app.Command("options -d dec", &out), 0) << out;
  EXPECT_TRUE(Contains(out, "printer-resolution=144x72dpi (default)")) << out;
  EXPECT_TRUE(Contains(out, "-o media=na_legal_8.5x14in")) << out;
  EXPECT_TRUE(Contains(out, "-o print-quality=high")) << out;
  // Colour documents are taken (printed in black); the default stays monochrome.
  EXPECT_TRUE(Contains(out, "print-color-mode=monochrome (default)")) << out;

  // High quality was already listed as a choice above, and that search would match with or without
  // the default mark. Only the "(default)" searched for after this change shows that modify took
  // effect.
  ASSERT_EQ(app.Command("modify -d dec -o print-quality=high", &out), 0) << out;
  ASSERT_EQ(app.Command("options -d dec", &out), 0) << out;
  EXPECT_TRUE(Contains(out, "-o print-quality=high (default)")) << out;

  ASSERT_EQ(app.Command("status", &out), 0) << out;
  EXPECT_TRUE(Contains(out, "Running")) << out;
  ASSERT_EQ(app.Command("status -d dec", &out), 0) << out;
  EXPECT_TRUE(Contains(out, "idle")) << out;

  // PAPPL 1.3 lists devices in the client, and aborts there when it cannot reach avahi-daemon.
  if (std::filesystem::exists("/run/avahi-daemon/socket")) {
    EXPECT_EQ(app.Command("devices", &out), 0) << out;
  }

  // PAPPL 1.3 numbers a printer it has just made 0 until it reads it back from its state:
  // default and delete find printers by number.
  app.Restart();
  ASSERT_TRUE(app.Ok()) << app.Error();
  ASSERT_EQ(app.Command("printers", &out), 0) << out;
  EXPECT_EQ(out, "dec\nfx\n") << "kept over the restart";
  // The default moves to fx before dec is deleted, so the printer removed below is not the default
  // one.
  ASSERT_EQ(app.Command("default -d fx", &out), 0) << out;
  ASSERT_EQ(app.Command("default", &out), 0) << out;
  EXPECT_EQ(out, "fx\n");
  ASSERT_EQ(app.Command("delete -d dec", &out), 0) << out;
  ASSERT_EQ(app.Command("printers", &out), 0) << out;
  EXPECT_EQ(out, "fx\n");
}

TEST(PrinterAppCommandsTest, SubmitJobsCancelsAndShowsThem) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  ASSERT_EQ(app.AddPrinter("dec", "la50", printer.DeviceUri()), "");
  // The pause has to come before the first submit. Otherwise job 1 could print before it is
  // cancelled, and the single stream expected at the end would not be certain.
  ASSERT_EQ(app.Command("pause -d dec"), 0) << "held, so that the jobs wait";
  const std::string pgm = (app.Dir() / "grey.pgm").string();
  // A plain-text PGM of 2 x 2 pixels with 255 as white, black and white alternating. The unnamed
  // stream is destroyed at the end of this statement, which flushes and closes the file before
  // pnmtopng reads it.
  std::ofstream(pgm) << "P2\n2 2\n255\n0 255\n255 0\n";
  const std::string png = (app.Dir() / "grey.png").string();
  ASSERT_EQ(app.Shell("pnmtopng " + testing::Quote(pgm) + " > " + testing::Quote(png)), 0);
  std::string out;
  ASSERT_EQ(app.Command("submit -d dec " + testing::Quote(png), &out), 0) << out;
  // The number after the printer's name is the job's id, the same 1 that jobs lists and cancel
  // takes with -j below.
  EXPECT_EQ(out, "dec-1\n");
  ASSERT_EQ(app.Command("submit -d dec " + testing::Quote(png), &out), 0) << out;
  ASSERT_EQ(app.Command("jobs -d dec", &out), 0) << out;
  EXPECT_TRUE(Contains(out, "1 pending")) << out;
  EXPECT_TRUE(Contains(out, "2 pending")) << out;
  ASSERT_EQ(app.Command("cancel -d dec -j 1", &out), 0) << out;
  ASSERT_EQ(app.Command("jobs -d dec", &out), 0) << out;
  EXPECT_TRUE(Contains(out, "1 canceled")) << out;
  // Resumed only once job 1 is listed as canceled, so job 2 is the one left to print.
  ASSERT_EQ(app.Command("resume -d dec"), 0);
  const std::vector<std::string> streams = printer.WaitForConnections(1, 60);
  ASSERT_EQ(streams.size(), 1u) << "only the second job printed";
  // The paper's form length (DECSLPP, CSI Pn t), then the Sixel graphics.
  const std::string& stream = streams[0];
  EXPECT_EQ(stream.substr(0, 2), "\033[") << stream.substr(0, 16);
  // The form length sequence ends at the first 't', so the three characters after it must open the
  // Sixel data. With no 't', npos + 1 wraps to 0 and the substring starts at the CSI instead,
  // which fails the comparison without throwing.
  EXPECT_EQ(stream.substr(stream.find('t') + 1, 3), "\033Pq") << "a Sixel page";
}

TEST(PrinterAppCommandsTest, IdentifyRingsTheBellAndShutdownStopsTheServer) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  ASSERT_EQ(app.AddPrinter("dec", "la100", printer.DeviceUri()), "");
  std::string out;
  ASSERT_EQ(app.Ipptool("dec", "-t identify-printer.test", &out), 0) << out;
  const std::vector<std::string> received = printer.WaitForConnections(1, 30);
  ASSERT_EQ(received.size(), 1u);
  // Equality with the one byte means that identifying sends nothing else, neither a page nor any
  // set-up sequence.
  EXPECT_EQ(received[0], "\a") << "BEL: the printer sounds its bell";
  // The exit status of shutdown is not checked; the proof is that the server process ends and that
  // status then reports none running.
  app.Command("shutdown", &out);
  EXPECT_TRUE(app.WaitForExit(20)) << out;
  app.Command("status", &out);
  EXPECT_EQ(out, "Server is not running.\n");
}

/// The response to an HTTP GET of `path` from the server: status line, fields and body.
std::string HttpGet(int port, const std::string& path) {
  // "Connection: close" asks the server to end the connection after its response, so the end of
  // the stream marks the end of the page instead of a kept-alive connection staying open.
  return testing::Exchange("127.0.0.1", port,
                           "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
}

TEST(PrinterAppServerTest, ServesItsWebPages) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  ASSERT_EQ(app.AddPrinter("dec", "la50", printer.DeviceUri()), "");
  // The home page is fetched first and again last, so it is also checked after the printer's own
  // pages have been served.
  for (const char* path : {"/", "/dec/", "/dec/media", "/dec/printing", "/"}) {
    const std::string page = HttpGet(app.Port(), path);
    EXPECT_EQ(page.substr(0, 15), "HTTP/1.1 200 OK") << path << ":\n" << page.substr(0, 300);
    // The status line alone would pass for an empty page; the driver's description shows that the
    // printer's details were filled in.
    EXPECT_TRUE(Contains(page, "DEC LA50")) << path;
  }
  std::string out;
  EXPECT_EQ(app.Command("printers", &out), 0) << "the server still runs";
}

/// The local addresses of the TCP sockets listening on `port`, from /proc/net/tcp and tcp6.
std::vector<std::string> ListeningAddresses(int port) {
  std::vector<std::string> found;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    // The first line of each table holds column headings. If a table cannot be opened, both reads
    // fail and it adds no addresses.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const size_t colon = local.rfind(':');
      // State 0A is a listening socket, and the port after the last colon is hexadecimal:
      // "0100007F:1F90" gives 0x1F90, which is 8080. Connected sockets on the same port have other
      // states and are passed over.
      if (state == "0A" && std::stoi(local.substr(colon + 1), nullptr, 16) == port)
        found.push_back(local.substr(0, colon));
    }
  }
  return found;
}

TEST(PrinterAppServerTest, ListensOnTheLoopbackAddressesOnly) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  const std::vector<std::string> addresses = ListeningAddresses(app.Port());
  // Without this check the loop below would pass on an empty list, having tested nothing.
  ASSERT_FALSE(addresses.empty());
  for (const std::string& address : addresses) {
    // 127.0.0.1 as /proc/net/tcp writes it, and ::1 as tcp6 does.
    EXPECT_TRUE(address == "0100007F" || address == "00000000000000000000000001000000")
        << address;
  }
}

TEST(PrinterAppServerTest, KeepsItsStateInTheUsersHome) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  ASSERT_EQ(app.AddPrinter("kept", "la100", printer.DeviceUri()), "");
  // The server is stopped before its state file is read, so the file cannot change during the
  // read.
  app.Stop();
  const auto place = app.Dir() / "home/.local/state/pixspool-printer-app";
  const std::string text = testing::ReadFile(place / "pixspool-printer-app.state");
  EXPECT_TRUE(Contains(text, "name=\"kept\"")) << text;
  EXPECT_TRUE(std::filesystem::is_directory(place / "spool"));
}

TEST(PrinterAppServerTest, RefusesAPortInUse) {
  PrinterAppServer app;
  // The first server must be up, since it is what holds the port the second one asks for.
  ASSERT_TRUE(app.Ok()) << app.Error();
  std::string out;
  // A second server on the same port, with its own local socket.
  const int status =
      app.Shell("TMPDIR=" + testing::Quote((app.Dir() / "home").string()) +
                    " SNAP_COMMON=" + testing::Quote((app.Dir() / "home").string()) + " " +
                    testing::Quote(PIXSPOOL_PRINTER_APP_BINARY) +
                    " server -o listen-hostname=localhost -o server-port=" +
                    std::to_string(app.Port()),
                &out);
  EXPECT_NE(status, 0);
  // The message must name the port, so a second server that failed for some other reason does not
  // pass.
  EXPECT_TRUE(Contains(out, "cannot listen on localhost port " + std::to_string(app.Port())))
      << out;
}

}  // namespace
}  // namespace pixspool::printer_app
