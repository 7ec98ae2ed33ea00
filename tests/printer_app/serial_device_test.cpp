// The application's serial device against a printer on a pseudo-terminal that sends XOFF and
// XON: pixprint's stream arriving whole and unchanged, an overrun when the line ignores XOFF, a
// printer that never sends XON shown offline, a bad URI refused with its reason.
#include "printer_app/serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "platform/serial_line.h"
#include "printer_app/picture_job.h"
#include "support/printer_app_server.h"
#include "support/pty_printer.h"

namespace pixspool::printer_app {
namespace {

using testing::PrinterAppServer;
using testing::PtyPrinter;
using testing::Quote;
using testing::ReadFile;

// 400,000 bytes a second: three seconds for the job, far faster than a real line, so that the
// printer's buffer is what holds the sender back.
constexpr long kPrinterBaud = 4'000'000;
// Pages of a grey noise picture: some 140 KB each, eight of them twice the printer's buffer,
// so that a sender that ignores XOFF overruns it.
constexpr int kPages = 8;

// pixprint's LA50 stream of kPages pages of noise; its path.
std::string PixprintStream(const std::filesystem::path& dir) {
  const auto picture = dir / "noise.pgm";
  {
    std::ofstream out(picture, std::ios::binary);
    constexpr int kWidth = 200, kHeight = 260;
    out << "P5\n" << kWidth << " " << kHeight << "\n255\n";
    std::minstd_rand random(1);
    for (int i = 0; i < kWidth * kHeight; ++i) out.put(static_cast<char>(random() & 0xFF));
  }
  const auto stream = dir / "job.six";
  std::string command = Quote(PIXPRINT_BINARY) + " -s page -p la50 --paper letter -o " +
                        Quote(stream.string());
  for (int page = 0; page < kPages; ++page) command += " " + Quote(picture.string());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return stream.string();
}

// A stream of every byte value, LF, CR, XON and XOFF among them, as the printer's own stream.
std::string EveryByte(const std::filesystem::path& dir) {
  std::string bytes;
  for (int round = 0; round < 64; ++round)
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  bytes += "text\nin the printer's font\r\n\f";
  const auto path = dir / "every-byte.bin";
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

std::string Submit(const PrinterAppServer& app, const std::string& printer,
                   const std::string& file) {
  std::string out;
  if (app.Command("submit -d " + printer + " -o document-format=" +
                      std::string(kPrinterStreamFormat) + " " + Quote(file),
                  &out) != 0)
    return "submit: " + out;
  return "";
}

// PAPPL's device calls in this process, on the scheme as main adds it.
TEST(SerialSchemeTest, PapplOpensWritesAndListsSerialLinesBesideItsOwnSchemes) {
  AddSerialScheme();
  EXPECT_TRUE(papplDeviceIsSupported("serial:/dev/ttyUSB0"));
  EXPECT_TRUE(papplDeviceIsSupported("socket://192.0.2.9:9100")) << "PAPPL's own schemes kept";
  EXPECT_TRUE(papplDeviceIsSupported("usb://DEC/LA50"));

  std::string errors;
  auto note = [](const char* message, void* data) {
    *static_cast<std::string*>(data) += std::string(message) + "\n";
  };
  PtyPrinter printer(kPrinterBaud);
  ASSERT_TRUE(printer.Ok());
  pappl_device_t* device = papplDeviceOpen(("serial:" + printer.LinePath() + "?flow=xonxoff").c_str(),
                                           "job", note, &errors);
  ASSERT_NE(device, nullptr) << errors;
  const std::string bytes = "line\nline\r\n\f";
  EXPECT_EQ(papplDeviceWrite(device, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  papplDeviceFlush(device);
  EXPECT_EQ(papplDeviceGetStatus(device), PAPPL_PREASON_NONE);
  papplDeviceClose(device);
  ASSERT_TRUE(printer.WaitForBytes(bytes.size(), 10));
  EXPECT_EQ(printer.Received(), bytes);

  EXPECT_EQ(papplDeviceOpen("serial:/dev/ttyUSB0?baud=9601", "job", note, &errors), nullptr);
  EXPECT_NE(errors.find("no such baud rate: \"baud=9601\""), std::string::npos) << errors;
  errors.clear();
  EXPECT_EQ(papplDeviceOpen("serial:/nowhere/ttyUSB0", "job", note, &errors), nullptr);
  EXPECT_NE(errors.find("cannot open serial line \"/nowhere/ttyUSB0\""), std::string::npos) << errors;

  // The local serial ports, each with its settings spelled out.
  std::vector<std::string> listed, expected;
  papplDeviceList(
      PAPPL_DEVTYPE_CUSTOM_LOCAL,
      [](const char*, const char* uri, const char*, void* data) {
        static_cast<std::vector<std::string>*>(data)->push_back(uri);
        return false;
      },
      &listed, note, &errors);
  for (const std::string& port : platform::SerialPorts()) {
    platform::SerialSettings settings;
    settings.path = port;
    expected.push_back(platform::SerialUri(settings));
  }
  EXPECT_EQ(listed, expected);
}

TEST(SerialDeviceTest, EveryByteArrivesInOrderUnderXoffAndOverrunsWithoutIt) {
  PtyPrinter obeyed(kPrinterBaud), ignored(kPrinterBaud);
  ASSERT_TRUE(obeyed.Ok() && ignored.Ok());
  // The line as a new terminal has it turns LF into CR LF: the device must set it raw.
  {
    const int line = open(obeyed.LinePath().c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_EQ(write(line, "\n", 1), 1);
    close(line);
    ASSERT_TRUE(obeyed.WaitForBytes(2, 10));
    ASSERT_EQ(obeyed.Received(), "\r\n");
  }
  const size_t before = obeyed.ReceivedCount();
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  ASSERT_EQ(app.AddPrinter("soft", "la50",
                           "serial:" + obeyed.LinePath() + "?baud=9600+bits=8+parity=none+flow=soft"),
            "");
  ASSERT_EQ(app.AddPrinter("none", "la50", "serial:" + ignored.LinePath() + "?flow=none"), "");
  const std::string job = PixprintStream(app.Dir());
  const std::string stream = ReadFile(job);
  const std::string every_byte = ReadFile(EveryByte(app.Dir()));
  ASSERT_GT(stream.size(), 2 * PtyPrinter::kDefaultBuffer);

  ASSERT_EQ(Submit(app, "soft", job), "");
  ASSERT_TRUE(obeyed.WaitForBytes(before + stream.size(), 60))
      << obeyed.ReceivedCount() << "\n" << app.Log();
  ASSERT_EQ(Submit(app, "soft", EveryByte(app.Dir())), "");
  ASSERT_TRUE(obeyed.WaitForBytes(before + stream.size() + every_byte.size(), 60));
  EXPECT_TRUE(obeyed.Received().substr(before) == stream + every_byte)
      << "the bytes changed, or came out of order";
  EXPECT_GT(obeyed.XoffsSent(), 0);
  EXPECT_EQ(obeyed.Overrun(), 0u);

  ASSERT_EQ(Submit(app, "none", job), "");
  ASSERT_TRUE(ignored.WaitForBytes(stream.size(), 60)) << app.Log();
  EXPECT_TRUE(ignored.Received() == stream);
  EXPECT_GT(ignored.Overrun(), 0u) << "a line that ignores XOFF overruns the printer";
  RecordProperty("stream_bytes", std::to_string(stream.size()));
  RecordProperty("overrun_bytes_xonxoff", std::to_string(obeyed.Overrun()));
  RecordProperty("overrun_bytes_none", std::to_string(ignored.Overrun()));
}

TEST(SerialDeviceTest, APrinterThatNeverSendsXonIsOfflineWithTheJobProcessing) {
  PtyPrinter printer(kPrinterBaud);
  ASSERT_TRUE(printer.Ok());
  printer.SetSendsXon(false);
  // The printer's time limit: 1 second without taking data.
  PrinterAppServer app({"PIXSPOOL_PRINTER_TIMEOUT=1"});
  ASSERT_TRUE(app.Ok()) << app.Error();
  ASSERT_EQ(app.AddPrinter("p", "la50", "serial:" + printer.LinePath()), "");
  const std::string job = PixprintStream(app.Dir());
  ASSERT_EQ(Submit(app, "p", job), "");
  std::string out;
  ASSERT_TRUE(PtyPrinter::WaitUntil([&] {
    app.Command("status -d p", &out);
    return out.find("offline") != std::string::npos;
  }, 20)) << out << app.Log();
  EXPECT_TRUE(printer.Holding());
  ASSERT_EQ(app.Command("jobs -d p", &out), 0);
  EXPECT_NE(out.find("processing"), std::string::npos) << out;
  // XON again: the rest of the job, and the printer back online.
  printer.SetSendsXon(true);
  const std::string stream = ReadFile(job);
  ASSERT_TRUE(printer.WaitForBytes(stream.size(), 60)) << printer.ReceivedCount();
  EXPECT_TRUE(printer.Received() == stream);
  EXPECT_EQ(printer.Overrun(), 0u);
  EXPECT_TRUE(PtyPrinter::WaitUntil([&] {
    app.Command("status -d p", &out);
    return out.find("offline") == std::string::npos;
  }, 20)) << out;
}

TEST(SerialDeviceTest, ABadUriIsRefusedWithItsReason) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  ASSERT_EQ(app.AddPrinter("p", "la50", "serial:/dev/ttyUSB0?baud=9601+flow=soft"), "");
  ASSERT_EQ(Submit(app, "p", EveryByte(app.Dir())), "");
  // The log quotes the reason's quotes.
  EXPECT_TRUE(PtyPrinter::WaitUntil([&] {
    const std::string log = app.Log();
    return log.find("no such baud rate: \\\"baud=9601\\\"") != std::string::npos;
  }, 20)) << app.Log();
  // The job waits for a printer it cannot reach; cancelled, it does not keep the server.
  std::string out;
  EXPECT_EQ(app.Command("cancel -d p", &out), 0) << out;
}

}  // namespace
}  // namespace pixspool::printer_app
