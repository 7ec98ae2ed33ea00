// The serial line: serial: URIs read and refused, the line's settings on a real pseudo-terminal,
// a printer's XOFF obeyed (and overrun when ignored), LF kept LF, the system's serial ports.
#include "platform/serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "support/pty_printer.h"
#include "support/temp_dir.h"

namespace pixspool::platform {
namespace {

using testing::PtyPrinter;

TEST(SerialUriTest, TheSettingsAUriAsksFor) {
  struct Case {
    const char* uri;
    int baud, bits, stop;
    Parity parity;
    FlowControl flow;
  };
  const Case cases[] = {
      // Nothing asked: 9600 baud, 8 bits, no parity, 1 stop bit, XON/XOFF, as the DEC printers.
      {"serial:/dev/ttyUSB0", 9600, 8, 1, Parity::kNone, FlowControl::kXonXoff},
      {"serial:/dev/ttyUSB0?baud=9600+bits=8+parity=none+flow=xonxoff", 9600, 8, 1, Parity::kNone,
       FlowControl::kXonXoff},
      {"serial:/dev/ttyS1?baud=4800+bits=7+parity=even+stop=2+flow=soft", 4800, 7, 2, Parity::kEven,
       FlowControl::kXonXoff},
      {"serial:/dev/ttyS1?flow=rtscts", 9600, 8, 1, Parity::kNone, FlowControl::kRtsCts},
      {"serial:/dev/ttyS1?flow=hard", 9600, 8, 1, Parity::kNone, FlowControl::kRtsCts},
      {"serial:/dev/ttyS1?flow=dtrdsr", 9600, 8, 1, Parity::kNone, FlowControl::kDtrDsr},
      {"serial:/dev/ttyS1?flow=none", 9600, 8, 1, Parity::kNone, FlowControl::kNone},
      // CUPS's other separator, its words in any case, options in any order, empty ones skipped.
      {"SERIAL:/dev/ttyACM0?Flow=None&BAUD=115200++parity=odd", 115200, 8, 1, Parity::kOdd,
       FlowControl::kNone},
      {"serial:/dev/ttyS0?parity=mark+baud=300", 300, 8, 1, Parity::kMark, FlowControl::kXonXoff},
      {"serial:/dev/ttyS0?parity=space+baud=4000000", 4000000, 8, 1, Parity::kSpace,
       FlowControl::kXonXoff},
  };
  for (const Case& c : cases) {
    SerialSettings settings;
    // A refused URI ends the whole test here, because the fields below would then hold nothing the
    // URI asked for.
    ASSERT_TRUE(ParseSerialUri(c.uri, settings).Ok()) << c.uri;
    EXPECT_EQ(settings.baud, c.baud) << c.uri;
    EXPECT_EQ(settings.bits, c.bits) << c.uri;
    EXPECT_EQ(settings.stop_bits, c.stop) << c.uri;
    EXPECT_EQ(settings.parity, c.parity) << c.uri;
    EXPECT_EQ(settings.flow, c.flow) << c.uri;
    // Spelled out again, the URI asks for the same.
    SerialSettings again;
    ASSERT_TRUE(ParseSerialUri(SerialUri(settings), again).Ok()) << SerialUri(settings);
    // The spelled-out form names the path and each of the five settings, defaults included, so
    // comparing the two strings compares them together. Aliases settle on one word: flow=soft
    // comes back as flow=xonxoff.
    EXPECT_EQ(SerialUri(again), SerialUri(settings));
  }
  SerialSettings settings;
  ASSERT_TRUE(ParseSerialUri("serial:/dev/ttyUSB0?flow=soft", settings).Ok());
  EXPECT_EQ(settings.path, "/dev/ttyUSB0");
  EXPECT_EQ(SerialUri(settings),
            "serial:/dev/ttyUSB0?baud=9600+bits=8+parity=none+stop=1+flow=xonxoff");
}

TEST(SerialUriTest, ABadUriIsRefusedWithItsReason) {
  struct Case {
    const char* uri;
    const char* reason;
  };
  // A reason is a part of the expected cause, not the whole of it. The quoted ones also require
  // the cause to repeat the option as it was written. 96000000000 is more than a 32-bit int holds,
  // so it must be refused and not wrapped to some other number.
  const Case cases[] = {
      {"socket://printer:9100", "not a serial: URI"},
      {"serial:", "absolute path"},
      {"serial:ttyUSB0", "absolute path"},
      {"serial:?baud=9600", "absolute path"},
      {"serial:/dev/ttyUSB0?baud=9601", "no such baud rate: \"baud=9601\""},
      {"serial:/dev/ttyUSB0?baud=fast", "no such baud rate"},
      {"serial:/dev/ttyUSB0?baud=-9600", "no such baud rate"},
      {"serial:/dev/ttyUSB0?baud=96000000000", "no such baud rate"},
      {"serial:/dev/ttyUSB0?bits=9", "bits must be 7 or 8"},
      {"serial:/dev/ttyUSB0?stop=3", "stop must be 1 or 2"},
      {"serial:/dev/ttyUSB0?parity=yes", "parity must be"},
      {"serial:/dev/ttyUSB0?flow=xon", "flow must be"},
      {"serial:/dev/ttyUSB0?speed=9600", "no such serial option: \"speed=9600\""},
      {"serial:/dev/ttyUSB0?baud", "without a value"},
  };
  for (const Case& c : cases) {
    SerialSettings settings;
    // Filled in beforehand, so that a refused URI which had already stored its path would show in
    // the last check.
    settings.path = "/dev/kept";
    const Status parsed = ParseSerialUri(c.uri, settings);
    ASSERT_FALSE(parsed.Ok()) << c.uri;
    EXPECT_EQ(parsed.error, EINVAL) << c.uri;
    EXPECT_NE(parsed.cause.find(c.reason), std::string::npos) << c.uri << ": " << parsed.cause;
    EXPECT_EQ(settings.path, "/dev/kept") << "untouched by " << c.uri;
  }
}

// The line's settings as the printer's side of a real pseudo-terminal sees them after the open.
// (A pseudo-terminal keeps 8 bits and no parity: those are checked on the settings themselves.)
TEST(SerialLineTest, TheLineIsOpenedRawWithItsUrisSettings) {
  struct Case {
    const char* options;
    tcflag_t iflag_set, cflag_set, cflag_clear;
    speed_t speed;
  };
  const Case cases[] = {
      {"baud=9600+flow=xonxoff", IXON, CS8 | CLOCAL | CREAD, CRTSCTS | CSTOPB, B9600},
      {"baud=2400+flow=rtscts+stop=2", 0, CS8 | CSTOPB | CRTSCTS, 0, B2400},
      {"baud=19200+flow=dtrdsr", 0, CS8, CRTSCTS, B19200},
      {"baud=115200+flow=none", 0, CS8, CRTSCTS, B115200},
  };
  for (const Case& c : cases) {
    // A new pseudo-terminal for each case, so no setting left by the case before can make this one
    // pass.
    PtyPrinter printer(1'000'000);
    ASSERT_TRUE(printer.Ok());
    SerialSettings settings;
    ASSERT_TRUE(ParseSerialUri("serial:" + printer.LinePath() + "?" + c.options, settings).Ok());
    int fd = -1;
    ASSERT_TRUE(OpenSerialLine(settings, fd).Ok()) << c.options;
    struct termios line;
    ASSERT_EQ(tcgetattr(fd, &line), 0);
    EXPECT_EQ(line.c_oflag & OPOST, 0u) << c.options << ": LF would become CR LF";
    // With ECHO on, what the printer sends would go back out to it, and with ICANON on, input
    // would wait for the end of a line.
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << c.options;
    // These act on what comes back from the printer. IXANY would let any received byte restart
    // held output, where XON alone should, and IXOFF would have the line send XON and XOFF of its
    // own.
    EXPECT_EQ(line.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXANY | IXOFF), 0u) << c.options;
    // Compared for equality, so the cases with 0 here also require IXON to be off: with rtscts,
    // dtrdsr or none, a received XOFF byte must not stop the output.
    EXPECT_EQ(line.c_iflag & IXON, c.iflag_set) << c.options;
    // The mask takes in both the flags that must be on and those that must be off, and equality
    // with cflag_set alone checks the two together. In the first case CS8, CLOCAL and CREAD must
    // be set, while CRTSCTS and CSTOPB are looked at and must be missing.
    EXPECT_EQ(line.c_cflag & (CSIZE | c.cflag_set | c.cflag_clear), c.cflag_set) << c.options;
    EXPECT_EQ(cfgetospeed(&line), c.speed) << c.options;
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "writes block while the printer holds back";
    close(fd);
  }
}

TEST(SerialLineTest, TheCharacterSizeAndParityAsTheLinesSettings) {
  struct Case {
    const char* options;
    tcflag_t set;
  };
  // Mark and space are PARENB with CMSPAR, and PARODD tells them apart: with it the parity bit is
  // always 1, without it always 0.
  const Case cases[] = {{"parity=none", CS8},
                        {"parity=even+bits=7", CS7 | PARENB},
                        {"parity=odd", CS8 | PARENB | PARODD},
                        {"parity=mark+bits=7", CS7 | PARENB | PARODD | CMSPAR},
                        {"parity=space", CS8 | PARENB | CMSPAR}};
  for (const Case& c : cases) {
    SerialSettings settings;
    ASSERT_TRUE(ParseSerialUri(std::string("serial:/dev/ttyS0?") + c.options, settings).Ok());
    struct termios line {};
    // Leftovers that a mere OR would not remove. On Linux CS6 is 0x10 and CS7 is 0x20, so CS7 put
    // on top of CS6 reads as CS8 (0x30); the size bits have to be cleared first. In the same way
    // parity=none must take away three flags that are already set.
    line.c_cflag = CS6 | PARENB | PARODD | CMSPAR;  // whatever the line had before
    ASSERT_TRUE(SerialTermios(settings, line));
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR), c.set) << c.options;
  }
}

TEST(SerialLineTest, ALineThatCannotBeOpenedIsAFailureNamingIt) {
  testing::TempDir dir("serial");
  const std::string file = (dir.path() / "not-a-line").string();
  std::ofstream(file) << "x";
  struct Case {
    std::string path;
    int error;
    const char* cause;
  };
  // The plain file and /dev/null can both be opened, so their ENOTTY has to come from a check of
  // the opened descriptor and not from the open itself, as ENOENT does.
  const Case cases[] = {
      {(dir.path() / "missing").string(), ENOENT, "cannot open serial line"},
      {file, ENOTTY, "is not a terminal"},
      {"/dev/null", ENOTTY, "is not a terminal"},
  };
  for (const Case& c : cases) {
    SerialSettings settings;
    settings.path = c.path;
    int fd = -1;
    const Status opened = OpenSerialLine(settings, fd);
    ASSERT_FALSE(opened.Ok()) << c.path;
    EXPECT_EQ(opened.error, c.error) << c.path;
    EXPECT_NE(opened.cause.find(c.cause), std::string::npos) << opened.cause;
    EXPECT_NE(opened.cause.find(c.path), std::string::npos) << opened.cause;
  }
}

// A stream of `size` bytes with LF, CR, XON, XOFF and every other byte among them.
std::string Stream(size_t size) {
  std::string stream(size, '\0');
  // The term i / 251 moves the pattern on by one every 251 bytes, so it does not repeat every 256:
  // byte 0 is 0, but byte 256 is (1792 + 1) & 0xFF = 1. A lost or doubled block of 256 bytes
  // therefore changes the comparison too.
  for (size_t i = 0; i < size; ++i) stream[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return stream;
}

// A stream three times the printer's buffer: the printer must hold the sender back.
constexpr size_t kStreamBytes = 3 * PtyPrinter::kDefaultBuffer;
// 400,000 bytes a second: four seconds for the stream.
constexpr long kPrinterBaud = 4'000'000;

// Goes the whole way of a job, from URI to settings to open line to written bytes, and returns the
// first failure. It returns only when the write has ended, so a caller that wants to watch a held
// line must run it on another thread.
Status Send(const std::string& uri, const std::string& stream) {
  SerialSettings settings;
  Status result = ParseSerialUri(uri, settings);
  int fd = -1;
  if (result.Ok()) result = OpenSerialLine(settings, fd);
  // Past this point the line is open, and it is closed below whether or not the write succeeds.
  if (!result.Ok()) return result;
  result = WriteToSerialLine(fd, settings.flow, reinterpret_cast<const uint8_t*>(stream.data()),
                             stream.size());
  close(fd);
  return result;
}

TEST(SerialLineTest, APrinterThatSendsXoffGetsEveryByteInOrderWithoutOverrun) {
  const std::string stream = Stream(kStreamBytes);
  struct Case {
    const char* flow;
    bool overruns;
  };
  // Without XON/XOFF the same stream overruns the same printer: the printer is a fair test.
  for (const Case& c : {Case{"xonxoff", false}, Case{"none", true}}) {
    PtyPrinter printer(kPrinterBaud);
    ASSERT_TRUE(printer.Ok());
    ASSERT_TRUE(Send("serial:" + printer.LinePath() + "?flow=" + c.flow, stream).Ok());
    // The end of the write does not mean that the printer has taken the bytes in, so the count is
    // awaited before the contents are compared.
    ASSERT_TRUE(printer.WaitForBytes(stream.size(), 30)) << printer.ReceivedCount();
    // Expected with flow=none as well: the printer counts an overrun but still records the bytes,
    // so the two cases differ in Overrun() and not in what was received. EXPECT_TRUE also keeps a
    // mismatch from printing both streams.
    EXPECT_TRUE(printer.Received() == stream) << c.flow << ": the bytes changed";
    // The printer asks for a pause in both cases. With flow=none the line lets the XOFF pass as
    // data, which is what brings the overrun.
    EXPECT_GT(printer.XoffsSent(), 0) << c.flow;
    RecordProperty(std::string("overrun_bytes_flow_") + c.flow, std::to_string(printer.Overrun()));
    if (c.overruns) {
      EXPECT_GT(printer.Overrun(), 0u) << c.flow;
    } else {
      EXPECT_EQ(printer.Overrun(), 0u) << c.flow;
    }
  }
}

TEST(SerialLineTest, AWriteWaitsWhileThePrinterHoldsTheLineAndGoesOnAtXon) {
  PtyPrinter printer(kPrinterBaud);
  ASSERT_TRUE(printer.Ok());
  // Set before the sender starts, so the first XOFF is not followed by an XON and the line stays
  // held until the test lets it go.
  printer.SetSendsXon(false);
  const std::string stream = Stream(kStreamBytes);
  // Send blocks while the line is held, so it runs on its own thread. It uses printer and stream
  // by reference; both are declared before the future, whose destructor waits for the thread, so
  // they outlive it. Keep that order.
  auto sent = std::async(std::launch::async,
                         [&] { return Send("serial:" + printer.LinePath(), stream); });
  // The printer has sent XOFF, printed all it had, and still nothing more comes.
  ASSERT_TRUE(PtyPrinter::WaitUntil([&] { return printer.Holding() && printer.Drained(); }, 30));
  const size_t held_at = printer.ReceivedCount();
  EXPECT_LT(held_at, stream.size());
  // A wait of zero only asks for the state: timeout means that Send is still running. An early
  // failure would have made the future ready.
  EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
      << "the write waits instead of failing";
  printer.SetSendsXon(true);
  // The limit comes before get(), which would otherwise wait without end if the XON never released
  // the write.
  ASSERT_EQ(sent.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(sent.get().Ok());
  ASSERT_TRUE(printer.WaitForBytes(stream.size(), 30));
  EXPECT_TRUE(printer.Received() == stream);
  EXPECT_EQ(printer.Overrun(), 0u);
}

TEST(RawTerminalOutputTest, ATerminalKeepsLfWhileHeldAndGetsItsSettingsBack) {
  PtyPrinter printer(kPrinterBaud);
  ASSERT_TRUE(printer.Ok());
  const std::string text = "line\nline\r\n";
  // Each call opens the terminal anew, writes the text with or without the hold, and checks that
  // output processing is on afterwards. With raw false nothing was taken, so Release must then
  // leave the terminal alone.
  auto write_line = [&](bool raw) {
    const int fd = open(printer.LinePath().c_str(), O_WRONLY | O_NOCTTY);
    RawTerminalOutput hold;
    if (raw) {
      EXPECT_EQ(hold.Take(fd), 0);
    }
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    hold.Release();
    struct termios line;
    EXPECT_EQ(tcgetattr(fd, &line), 0);
    EXPECT_NE(line.c_oflag & OPOST, 0u) << "the terminal's own settings back";
    close(fd);
  };
  // A terminal in its default mode turns LF into CR LF.
  write_line(false);
  // The text is 11 bytes, and each of its two LFs gains a CR: 13. The CR already before the second
  // LF does not prevent this, hence the double CR below.
  ASSERT_TRUE(printer.WaitForBytes(13, 10));
  EXPECT_EQ(printer.Received(), "line\r\nline\r\r\n");
  write_line(true);
  // The printer's record goes on growing over both writes, so the raw one is the 11 bytes after
  // the first 13, 24 in all.
  ASSERT_TRUE(printer.WaitForBytes(13 + text.size(), 10));
  EXPECT_EQ(printer.Received().substr(13), text);
}

TEST(RawTerminalOutputTest, NothingButATerminalOtherThanTheProcesssOwnIsTouched) {
  RawTerminalOutput hold;
  const int null = open("/dev/null", O_WRONLY);
  // Something that is not a terminal counts as success with nothing to do, not as an error.
  EXPECT_EQ(hold.Take(null), 0);
  close(null);
  // The process's own terminal, opened by another path, is left as it is.
  PtyPrinter printer(kPrinterBaud);
  ASSERT_TRUE(printer.Ok());
  const int own = open(printer.LinePath().c_str(), O_RDWR | O_NOCTTY);
  const int saved_stderr = dup(STDERR_FILENO);
  // From here on the pseudo-terminal is the process's own terminal by way of standard error.
  // Results are stored and checked after the second dup2, since leaving the test in between would
  // keep later tests' standard error on it.
  dup2(own, STDERR_FILENO);
  const int again = open(printer.LinePath().c_str(), O_WRONLY | O_NOCTTY);
  const int taken = hold.Take(again);
  struct termios line;
  // Read before Release, which could put the settings back and so hide a change made by Take.
  tcgetattr(again, &line);
  dup2(saved_stderr, STDERR_FILENO);
  close(saved_stderr);
  EXPECT_EQ(taken, 0);
  EXPECT_NE(line.c_oflag & OPOST, 0u) << "the process's own terminal changed";
  hold.Release();
  close(again);
  close(own);
}

TEST(SerialPortsTest, ThePortsThatAnswerByTheirNames) {
  PtyPrinter usb(kPrinterBaud), acm(kPrinterBaud);
  ASSERT_TRUE(usb.Ok() && acm.Ok());
  testing::TempDir dev("dev");
  namespace fs = std::filesystem;
  // The links give pseudo-terminals the names of serial devices, so the search runs on a directory
  // of the test's own and not on the machine's real ports.
  fs::create_symlink(usb.LinePath(), dev.path() / "ttyUSB0");
  fs::create_symlink(acm.LinePath(), dev.path() / "ttyACM3");
  // A ttyS* must have a UART behind it; a pseudo-terminal has none.
  fs::create_symlink(usb.LinePath(), dev.path() / "ttyS0");
  fs::create_symlink(dev.path() / "gone", dev.path() / "ttyUSB1");  // unplugged
  std::ofstream(dev.path() / "ttyUSB2") << "a file";                // not a terminal
  fs::create_symlink(usb.LinePath(), dev.path() / "lp0");           // not a serial name
  // The whole list is compared, so an extra port fails as much as a missing one. The paths are
  // those of the links, not of their targets, and ttyACM3 comes first although ttyUSB0 was made
  // before it.
  EXPECT_EQ(SerialPorts(dev.path().string()),
            (std::vector<std::string>{(dev.path() / "ttyACM3").string(),
                                      (dev.path() / "ttyUSB0").string()}));
  // A directory that does not exist gives an empty list; an exception would fail the test.
  EXPECT_TRUE(SerialPorts((dev.path() / "none").string()).empty());
}

}  // namespace
}  // namespace pixspool::platform
