// The serial line: serial: URIs read and spelled, the raw termios open, the writes under flow
// control, terminals kept from turning LF into CR LF, the system's serial ports.
#include "platform/serial_line.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "platform/write_all.h"

namespace pixspool::platform {
namespace {

// Turns a serial: URI into settings and back, puts those settings on a terminal device, and writes
// to it under the chosen flow control. ParseSerialUri fills a SerialSettings one option at a time;
// OpenSerialLine passes it through SerialTermios and hands back a blocking descriptor. The line
// keeps no state here, so WriteToSerialLine must be given the same flow value the line was opened
// with. The port search and RawTerminalOutput work on their own, the latter remembering one
// terminal's settings between Take and Release.
constexpr char kScheme[] = "serial:";

struct Speed {
  int baud;
  speed_t code;
};
// A rate must have a row here to be accepted: ApplyOption looks it up for a URI, and SerialTermios
// looks it up again for settings filled in by other means.
constexpr Speed kSpeeds[] = {
    {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},
    {38400, B38400},     {57600, B57600},     {115200, B115200},   {230400, B230400},
    {460800, B460800},   {921600, B921600},   {1000000, B1000000}, {2000000, B2000000},
    {4000000, B4000000},
};

template <typename Value>
struct Word {
  const char* word;
  Value value;
};
// The first word for each value is the one SerialUri spells.
constexpr Word<FlowControl> kFlowWords[] = {
    {"xonxoff", FlowControl::kXonXoff}, {"soft", FlowControl::kXonXoff},
    {"rtscts", FlowControl::kRtsCts},   {"hard", FlowControl::kRtsCts},
    {"dtrdsr", FlowControl::kDtrDsr},   {"none", FlowControl::kNone},
};
constexpr Word<Parity> kParityWords[] = {
    {"none", Parity::kNone}, {"even", Parity::kEven},   {"odd", Parity::kOdd},
    {"mark", Parity::kMark}, {"space", Parity::kSpace},
};

// How long a write under dtrdsr sleeps between looks at DSR.
constexpr long kDsrLookNanos = 100'000'000;

// Matches without regard to case and leaves `value` as it was when no word fits.
template <typename Value, size_t N>
bool FindWord(const Word<Value> (&words)[N], const std::string& text, Value& value) {
  for (const Word<Value>& w : words)
    if (strcasecmp(w.word, text.c_str()) == 0) {
      value = w.value;
      return true;
    }
  return false;
}

// Takes the first row with the value, so the order of kFlowWords decides the spelling. The empty
// string answers a value that has no row.
template <typename Value, size_t N>
const char* WordFor(const Word<Value> (&words)[N], Value value) {
  for (const Word<Value>& w : words)
    if (w.value == value) return w.word;
  return "";
}

// `text` as a whole decimal number of at most seven digits, or -1.
int Number(const std::string& text) {
  // Seven digits hold the largest rate, 4000000, and keep n at 9999999 or less, so the sum below
  // cannot overflow an int.
  if (text.empty() || text.size() > 7) return -1;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

const Speed* SpeedFor(int baud) {
  for (const Speed& s : kSpeeds)
    if (s.baud == baud) return &s;
  return nullptr;
}

// One name=value option into `settings`; a failure naming it when it is not one of ours.
Status ApplyOption(const std::string& name, const std::string& value, SerialSettings& settings) {
  const std::string option = "\"" + name + "=" + value + "\"";
  if (strcasecmp(name.c_str(), "baud") == 0) {
    const int baud = Number(value);
    // Number's -1 is in no row of the table, so text that is not a number fails here just as an
    // unknown rate does.
    if (SpeedFor(baud) == nullptr) return Status(EINVAL, "no such baud rate: " + option);
    settings.baud = baud;
  } else if (strcasecmp(name.c_str(), "bits") == 0) {
    const int bits = Number(value);
    if (bits != 7 && bits != 8) return Status(EINVAL, "bits must be 7 or 8: " + option);
    settings.bits = bits;
  } else if (strcasecmp(name.c_str(), "stop") == 0) {
    const int stop = Number(value);
    if (stop != 1 && stop != 2) return Status(EINVAL, "stop must be 1 or 2: " + option);
    settings.stop_bits = stop;
  } else if (strcasecmp(name.c_str(), "parity") == 0) {
    if (!FindWord(kParityWords, value, settings.parity))
      return Status(EINVAL, "parity must be none, even, odd, mark or space: " + option);
  } else if (strcasecmp(name.c_str(), "flow") == 0) {
    if (!FindWord(kFlowWords, value, settings.flow))
      return Status(EINVAL,
                    "flow must be xonxoff (soft), rtscts (hard), dtrdsr or none: " + option);
  } else {
    return Status(EINVAL, "no such serial option: " + option);
  }
  return {};
}

void Pause(long nanos) {
  struct timespec pause = {0, nanos};
  // nanosleep writes the time still to sleep back into `pause`, so a signal only interrupts the
  // sleep and does not shorten it. `nanos` must stay below one second, as the seconds field is 0.
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Whether `device` is the terminal of the process's standard input, output or error.
bool IsOwnTerminal(const struct stat& device) {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat own;
    // Comparing device numbers rather than paths or descriptors recognises the terminal even when
    // it was opened again under its own path.
    if (isatty(fd) == 1 && fstat(fd, &own) == 0 && own.st_rdev == device.st_rdev) return true;
  }
  return false;
}

// A port that answers: a terminal opened without waiting; behind a ttyS*, a UART the kernel knows.
bool Answers(const std::string& path, bool needs_uart) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool answers = isatty(fd) == 1;
  if (answers && needs_uart) {
    struct serial_struct info {};
    // A ttyS* node can exist with no hardware behind it and still open as a terminal, so the
    // driver is asked for the UART type. USB ports skip this question.
    answers = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
  }
  close(fd);
  return answers;
}

}  // namespace

Status ParseSerialUri(const std::string& uri, SerialSettings& settings) {
  // sizeof counts the closing zero byte, so 8 - 1 gives the 7 characters of "serial:".
  const size_t scheme_length = sizeof kScheme - 1;
  if (uri.size() < scheme_length || strncasecmp(uri.c_str(), kScheme, scheme_length) != 0)
    return Status(EINVAL, "not a serial: URI: \"" + uri + "\"");
  const size_t query = uri.find('?', scheme_length);
  // Work goes into a fresh object, so a failure halfway leaves the caller's settings alone, and an
  // option the URI omits gets its default rather than the caller's earlier value.
  SerialSettings parsed;
  parsed.path = uri.substr(scheme_length, query == std::string::npos ? std::string::npos
                                                                      : query - scheme_length);
  if (parsed.path.empty() || parsed.path[0] != '/')
    return Status(EINVAL, "a serial: URI names the line's absolute path: \"" + uri + "\"");
  if (query != std::string::npos) {
    const std::string options = uri.substr(query + 1);
    size_t at = 0;
    while (at < options.size()) {
      size_t end = options.find_first_of("+&", at);
      if (end == std::string::npos) end = options.size();
      const std::string option = options.substr(at, end - at);
      // Steps over the separator. For "baud=9600+bits=7" the first end is 9 and the next start 10;
      // the second end is 16, the size, so `at` becomes 17 and the loop stops.
      at = end + 1;
      // Doubled, leading or trailing separators are harmless. When an option is repeated, the
      // later one wins.
      if (option.empty()) continue;
      const size_t equals = option.find('=');
      if (equals == std::string::npos)
        return Status(EINVAL, "a serial option without a value: \"" + option + "\"");
      Status applied = ApplyOption(option.substr(0, equals), option.substr(equals + 1), parsed);
      if (!applied.Ok()) return applied;
    }
  }
  settings = parsed;
  return {};
}

std::string SerialUri(const SerialSettings& settings) {
  return kScheme + settings.path + "?baud=" + std::to_string(settings.baud) +
         "+bits=" + std::to_string(settings.bits) +
         "+parity=" + WordFor(kParityWords, settings.parity) +
         "+stop=" + std::to_string(settings.stop_bits) +
         "+flow=" + WordFor(kFlowWords, settings.flow);
}

bool SerialTermios(const SerialSettings& settings, struct termios& line) {
  // Looked up before `line` is touched, so a false return leaves it unchanged.
  const Speed* speed = SpeedFor(settings.baud);
  if (speed == nullptr) return false;
  cfmakeraw(&line);
  // Only XON restarts a stopped line; the printer's other bytes are not read as flow control.
  line.c_iflag &= ~(IXON | IXOFF | IXANY);
  // These bits may remain from the line's earlier use, and adding new ones would not remove them:
  // CS7 put over CS8 would still read as CS8, because the size is a field of several bits.
  line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  line.c_cflag |= (settings.bits == 7 ? CS7 : CS8) | CREAD | CLOCAL;
  switch (settings.parity) {
    case Parity::kNone:
      break;
    case Parity::kEven:
      line.c_cflag |= PARENB;
      break;
    case Parity::kOdd:
      line.c_cflag |= PARENB | PARODD;
      break;
    case Parity::kMark:
      // With CMSPAR the parity bit is fixed instead of computed: PARODD makes it 1 (mark), and its
      // absence makes it 0 (space).
      line.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case Parity::kSpace:
      line.c_cflag |= PARENB | CMSPAR;
      break;
  }
  if (settings.stop_bits == 2) line.c_cflag |= CSTOPB;
  // The kernel then obeys the printer's XOFF and XON by itself. kDtrDsr sets no flag here;
  // WriteToSerialLine waits for DSR instead.
  if (settings.flow == FlowControl::kXonXoff) line.c_iflag |= IXON;
  if (settings.flow == FlowControl::kRtsCts) line.c_cflag |= CRTSCTS;
  // A read returns what has come, without waiting.
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  cfsetispeed(&line, speed->code);
  cfsetospeed(&line, speed->code);
  return true;
}

Status OpenSerialLine(const SerialSettings& settings, int& fd) {
  const std::string what = "serial line \"" + settings.path + "\"";
  // Without O_NONBLOCK the open would wait for a carrier the printer may never raise.
  const int line = open(settings.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line < 0) {
    // Kept at once, because building the message may change errno.
    const int error = errno;
    return Status(error, "cannot open " + what + ": " + std::strerror(error));
  }
  // Each failure after the open goes through here, so the descriptor is closed and `fd` stays
  // untouched. The error number arrives as an argument, taken before close can overwrite errno.
  auto fail = [&](int error, const std::string& cause) {
    close(line);
    return Status(error, what + " " + cause);
  };
  struct termios options;
  if (tcgetattr(line, &options) != 0) return fail(errno, "is not a terminal");
  if (!SerialTermios(settings, options))
    return fail(EINVAL, "has no speed " + std::to_string(settings.baud));
  if (tcsetattr(line, TCSANOW, &options) != 0)
    return fail(errno, std::string("refuses its settings: ") + std::strerror(errno));
  // From here on writes block while the printer holds the line back.
  if (fcntl(line, F_SETFL, fcntl(line, F_GETFL) & ~O_NONBLOCK) != 0)
    return fail(errno, std::string("cannot be made blocking: ") + std::strerror(errno));
  // The printer's signal that the computer is there; a pseudo-terminal has no modem lines.
  int raised = TIOCM_DTR | TIOCM_RTS;
  // The result is ignored, so a device without modem lines still opens.
  ioctl(line, TIOCMBIS, &raised);
  // From here the caller owns the descriptor and must close it.
  fd = line;
  return {};
}

bool HeldByModemLines(int fd, FlowControl flow) {
  int held_by = 0;
  if (flow == FlowControl::kRtsCts) held_by = TIOCM_CTS;
  if (flow == FlowControl::kDtrDsr) held_by = TIOCM_DSR;
  int lines = 0;
  // A device that cannot report its modem lines counts as not held, which keeps WriteToSerialLine
  // from waiting on a pseudo-terminal.
  if (held_by == 0 || ioctl(fd, TIOCMGET, &lines) != 0) return false;
  return (lines & held_by) == 0;
}

Status WriteToSerialLine(int fd, FlowControl flow, const uint8_t* bytes, size_t count) {
  if (flow == FlowControl::kDtrDsr)
    while (HeldByModemLines(fd, flow)) Pause(kDsrLookNanos);
  const int error = WriteAll(fd, bytes, count);
  if (error == 0) return {};
  return Status(error, std::string("cannot write to the serial line: ") + std::strerror(error));
}

std::vector<std::string> SerialPorts(const std::string& dev_dir) {
  std::vector<std::string> ports;
  // A directory that cannot be opened gives an empty list, the same as one without ports.
  DIR* dir = opendir(dev_dir.c_str());
  if (dir == nullptr) return ports;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // rfind from position 0 can match only at the start, so this is a prefix test.
    const bool uart = name.rfind("ttyS", 0) == 0;
    if (!uart && name.rfind("ttyUSB", 0) != 0 && name.rfind("ttyACM", 0) != 0) continue;
    const std::string path = dev_dir + "/" + name;
    if (Answers(path, uart)) ports.push_back(path);
  }
  closedir(dir);
  // readdir promises no order. The sort is by text, so ttyS10 comes before ttyS2.
  std::sort(ports.begin(), ports.end());
  return ports;
}

int RawTerminalOutput::Take(int fd) {
  // One object holds one terminal at most, so an earlier one gets its settings back first.
  Release();
  struct stat device;
  struct termios line;
  if (isatty(fd) != 1 || fstat(fd, &device) != 0 || IsOwnTerminal(device)) return 0;
  if (tcgetattr(fd, &line) != 0) return errno;
  // Output processing is already off: nothing is changed, and fd_ stays -1 so that Release will
  // not touch the terminal.
  if ((line.c_oflag & OPOST) == 0) return 0;
  saved_ = line;
  line.c_oflag &= ~OPOST;
  if (tcsetattr(fd, TCSANOW, &line) != 0) return errno;
  // Set only after the change succeeded, so a valid fd_ means saved_ holds settings to put back.
  fd_ = fd;
  return 0;
}

void RawTerminalOutput::Release() {
  if (fd_ < 0) return;
  // The bytes already queued were written raw; the old settings apply to later writes only.
  tcsetattr(fd_, TCSANOW, &saved_);
  // Makes a second Release, such as the destructor's, do nothing, even if the descriptor number
  // has been reused since.
  fd_ = -1;
}

}  // namespace pixspool::platform
