// The CUPS filters' shared job handling: the process set up, the PPD read within a limit,
// copies, ERROR: lines.
#include "cups/filter_job.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "platform/exception_text.h"
#include "platform/write_all.h"

namespace pixspool::cups {
namespace {

// Set by SIGTERM, the scheduler's cancel: the one thing the signal handler reaches.
volatile sig_atomic_t cancelled = 0;

void NoteCancel(int) { cancelled = 1; }

// The longest value quoted inside a message, so that a line names both it and its cause.
constexpr size_t kShownValueLimit = 60;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void SetUpFilterProcess(bool note_cancel) {
  setbuf(stderr, nullptr);
  signal(SIGPIPE, SIG_IGN);
  if (!note_cancel) return;
  struct sigaction cancel {};
  cancel.sa_handler = NoteCancel;
  sigemptyset(&cancel.sa_mask);
  sigaction(SIGTERM, &cancel, nullptr);
}

bool CancelAsked() { return cancelled != 0; }

platform::Status ReadJobPpd(std::string& text) {
  text.clear();
  const char* path = std::getenv("PPD");
  if (path == nullptr || *path == '\0') return {};
  const std::string cannot = "cannot read the PPD file " + ShownLine(path, kShownValueLimit) + ": ";
  // Not blocking on a FIFO with no writer; the reads below block as a file's do.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // Copied at once, since building the message may change errno.
    const int error = errno;
    return platform::Status(error, cannot + std::strerror(error));
  }
  // With O_NONBLOCK gone, a read on a pipe whose writer is slow waits instead of failing with
  // EAGAIN.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  char buffer[16384];
  int failed = 0;
  bool too_large = false;
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = errno;
    if (got <= 0) break;
    // Tested before the append, so `text` never grows past the limit: exactly 1048576 bytes pass,
    // one more fails.
    if (text.size() + static_cast<size_t>(got) > kPpdLimit) {
      too_large = true;
      break;
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  if (failed == 0 && !too_large) return {};
  // A partly read PPD is dropped, so a failure leaves the caller with empty text.
  text.clear();
  if (too_large)
    return platform::Status::Failure(cannot + "larger than " + std::to_string(kPpdLimit >> 20) + " MB");
  return platform::Status(failed, cannot + std::strerror(failed));
}

platform::Status ParseCopies(const char* argument, long& copies) {
  std::string_view text(argument);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  long value = 0;
  bool number = !text.empty();
  // Digits stop being added once the value exceeds 9999, so it peaks at 99999 and a long digit
  // string cannot overflow. A sign or an inner blank clears `number`; leading zeros are accepted,
  // so 0012 gives 12.
  for (const char c : text) {
    if (c < '0' || c > '9') number = false;
    else if (value <= kMaxCopies) value = value * 10 + (c - '0');
  }
  if (number && value >= 1 && value <= kMaxCopies) {
    copies = value;
    return {};
  }
  return platform::Status::Failure("copies: '" + ShownLine(argument, kShownValueLimit) +
                                   "' is not a number from 1 to " + std::to_string(kMaxCopies));
}

platform::Status WriteStream(const void* bytes, size_t count) {
  return platform::Status::FromErrno(platform::WriteAll(STDOUT_FILENO, bytes, count));
}

// Builds the line piece by piece, a piece being one escape or one character, so a cut splits
// neither. `limit` must be at least 3 to leave room for the dots.
std::string ShownLine(std::string_view text, size_t limit) {
  static const char kHex[] = "0123456789abcdef";
  const std::string_view kCut = "...";
  std::string shown;
  size_t cut_at = std::string::npos;  // where the cut goes if the whole does not fit
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::string piece;
    switch (c) {
      case '\n': piece = "\\n"; break;
      case '\r': piece = "\\r"; break;
      case '\t': piece = "\\t"; break;
      // Doubled, so a backslash in the text is not mistaken for the start of an escape.
      case '\\': piece = "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          piece = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
        } else {
          // A UTF-8 character stays whole: its continuation bytes go with it.
          size_t end = i + 1;
          while (end < text.size() && end - i < 4 &&
                 (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
            ++end;
          piece.assign(text.substr(i, end - i));
          i = end - 1;
        }
    }
    // Keeps the first boundary where the next piece and the dots no longer fit together, though
    // the text may yet fit whole. With limit 10, eleven plain letters set the cut at 7 and end as
    // seven letters and the dots; ten letters come back unchanged.
    if (cut_at == std::string::npos && shown.size() + piece.size() + kCut.size() > limit)
      cut_at = shown.size();
    shown += piece;
    if (shown.size() > limit) {
      shown.resize(cut_at);
      return shown.append(kCut);
    }
  }
  return shown;
}

int ReportError(std::string_view message) {
  const std::string_view kTag = "ERROR: ";
  std::string line(kTag);
  // The tag counts towards the limit, leaving 293 bytes for the message; the newline is added
  // afterwards because ShownLine would escape it.
  line += ShownLine(message, kErrorLineLimit - kTag.size());
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return 1;
}

int ReportCurrentException() { return ReportError(platform::CurrentExceptionText()); }

}  // namespace pixspool::cups
