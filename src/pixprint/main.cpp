// pixprint's entry: the command line, the input, the conversion or the render, the output, and
// every failure as one line on standard error with its exit status.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/convert.h"
#include "pixprint/options.h"
#include "pixprint/output.h"
#include "pixprint/render.h"
#include "platform/top_failure.h"
#include "printer_language/system_paper.h"
#include "printer_language/text_stream.h"

#ifndef PIXSPOOL_VERSION
#define PIXSPOOL_VERSION "unknown"
#endif

namespace {

using namespace pixspool;
using namespace pixspool::pixprint;

constexpr int kWritten = 0;
constexpr int kFailed = 1;
constexpr std::string_view kTag = "pixprint: ";  // every line pixprint writes about a failure
constexpr int kBadUsage = 2;

int Fail(const std::string& what, const std::string& cause) {
  std::fprintf(stderr, "pixprint: %s: %s\n", what.c_str(), cause.c_str());
  return kFailed;
}

std::string InputName(const std::string& input) {
  return input.empty() || input == "-" ? "standard input" : input;
}
std::string OutputName(const std::string& output) {
  return output.empty() || output == "-" ? "standard output" : output;
}

// Opens the input into `file`; the system's error and text when it cannot be opened.
platform::Status OpenInput(const std::string& input, std::FILE*& file) {
  file = stdin;
  if (input.empty() || input == "-") return {};
  file = std::fopen(input.c_str(), "rb");
  if (file != nullptr) return {};
  const int error = errno;
  return platform::Status(error, std::strerror(error));
}

// --render: the stream read from `in` piece by piece, each page's PNG written as the page ends;
// to standard output only a one-page stream.
int Render(const CommandLine& line, std::FILE* in) {
  const bool to_standard_output = line.output.empty() || line.output == "-";
  bool more_than_one = false;
  std::string failed_output;
  platform::Status write_failure;
  auto write_page = [&](int number, bool last, const std::vector<uint8_t>& png) {
    if (to_standard_output && !(number == 1 && last)) {
      more_than_one = true;
      return false;
    }
    const std::string name = number == 1 && last ? line.output : PageFileName(line.output, number);
    write_failure = WriteOutput(name, png);
    if (!write_failure.Ok()) failed_output = name;
    return write_failure.Ok();
  };
  const RenderResult rendered = RenderPages(in, line.settings.plan.protocol, write_page);
  switch (rendered.end) {
    case RenderEnd::kDone:
      return kWritten;
    case RenderEnd::kStopped:
      if (more_than_one)
        return Fail(InputName(line.input),
                    "more than one page, and standard output takes one: give -o NAME.png to "
                    "write NAME-1.png, NAME-2.png ...");
      return Fail(OutputName(failed_output), write_failure.cause);
    default:
      return Fail(InputName(line.input), rendered.status.cause);
  }
}

// -s page: each picture a page, the stream written band by band as it is made.
int RunPages(const CommandLine& line) {
  StreamedOutput out;
  if (platform::Status opened = out.Open(line.output); !opened.Ok())
    return Fail(OutputName(line.output), opened.cause);
  printer_language::PageStream pages(out,
                                     printer_language::PagePrinterOf(line.settings.plan.protocol));
  const std::vector<std::string> inputs = line.inputs.empty() ? std::vector<std::string>{"-"} : line.inputs;
  platform::Status written = pages.BeginStream();
  for (const std::string& input : inputs) {
    if (!written.Ok()) break;
    std::FILE* in = nullptr;
    if (platform::Status opened = OpenInput(input, in); !opened.Ok())
      return Fail(InputName(input), opened.cause);
    const conversion::ConvertResult result = conversion::ConvertPage(in, line.settings, pages);
    if (in != stdin) std::fclose(in);
    if (result.end == conversion::ConvertEnd::kWriteFailed)
      return Fail(OutputName(line.output), result.status.cause);
    if (result.end == conversion::ConvertEnd::kPictureRefused) {
      pages.EndStream();  // what a device or a pipe was sent ends well formed; a file is removed
      out.Abandon();
      return Fail(InputName(input), result.status.cause);
    }
  }
  if (written.Ok()) written = pages.EndStream();
  if (written.Ok()) written = out.Commit();
  if (!written.Ok()) return Fail(OutputName(line.output), written.cause);
  return kWritten;
}

// Text: the stream written line by line as the input is read, `head` (its first bytes, already
// read) first.
int RunText(const CommandLine& line, std::FILE* in, const std::vector<uint8_t>& head) {
  StreamedOutput out;
  if (platform::Status opened = out.Open(line.output); !opened.Ok())
    return Fail(OutputName(line.output), opened.cause);
  printer_language::TextSettings settings;
  settings.printer = printer_language::PagePrinterOf(line.settings.plan.protocol);
  settings.paper = printer_language::PaperSizeOf(line.settings.paper);
  settings.pitch = line.pitch;
  settings.lines_per_inch = line.lines_per_inch;
  settings.long_lines = line.long_lines;
  printer_language::TextStream text(out, settings);
  platform::Status written = text.Begin();
  if (written.Ok()) written = text.Feed(head.data(), head.size());
  std::vector<uint8_t> piece(1 << 16);
  while (written.Ok()) {
    const size_t got = std::fread(piece.data(), 1, piece.size(), in);
    if (got > 0) written = text.Feed(piece.data(), got);
    if (got < piece.size()) break;
  }
  if (written.Ok() && std::ferror(in)) {
    const int error = errno;
    text.Finish();  // what a device or a pipe was sent ends with the printer reset; a file is removed
    out.Abandon();
    return Fail(InputName(line.input), std::strerror(error));
  }
  if (written.Ok()) written = text.Finish();
  if (written.Ok()) written = out.Commit();
  if (!written.Ok()) return Fail(OutputName(line.output), written.cause);
  return kWritten;
}

int Run(const CommandLine& line) {
  if (line.settings.page) return RunPages(line);
  std::FILE* in = nullptr;
  if (platform::Status opened = OpenInput(line.input, in); !opened.Ok())
    return Fail(InputName(line.input), opened.cause);
  if (line.action == CommandLine::Action::kRender) {
    const int status = Render(line, in);
    if (in != stdin) std::fclose(in);
    return status;
  }
  // Text or a picture: --text or a picture's option says, or else the first bytes.
  std::vector<uint8_t> head(line.picture_options ? 0 : conversion::kTextSampleBytes);
  head.resize(std::fread(head.data(), 1, head.size(), in));
  if (line.text || (!line.picture_options && conversion::LooksLikeText(head.data(), head.size()))) {
    const int status = RunText(line, in, head);
    if (in != stdin) std::fclose(in);
    return status;
  }
  if (line.text_options || line.paper_given) {
    if (in != stdin) std::fclose(in);
    std::fprintf(stderr, "pixprint: %s, and %s is not text (see pixprint --help)\n",
                 line.paper_given ? "--paper applies to -s page and to text only"
                                  : "--pitch, --lpi and --long-lines apply to text only",
                 InputName(line.input).c_str());
    return kBadUsage;
  }
  // The picture from its start: a file read again, a pipe with its first bytes given back.
  std::FILE* picture = in;
  if (std::fseek(in, 0, SEEK_SET) == 0) {
    std::vector<uint8_t>().swap(head);
  } else if ((picture = conversion::OpenRejoined(std::move(head), in)) == nullptr) {
    if (in != stdin) std::fclose(in);
    return Fail(InputName(line.input), std::strerror(errno));
  }
  printer_language::MemorySink out;
  out.Reserve(1 << 18);  // the largest dump without growing; pages are touched only as written
  const conversion::ConvertResult result = conversion::ConvertPicture(picture, line.settings, out);
  if (picture != in) std::fclose(picture);
  if (in != stdin) std::fclose(in);
  // Memory never fails a write.
  if (result.end != conversion::ConvertEnd::kDone)
    return Fail(InputName(line.input), result.status.cause);
  const platform::Status written = WriteOutput(line.output, out.Bytes());
  if (!written.Ok()) return Fail(OutputName(line.output), written.cause);
  return kWritten;
}

int Main(int argc, char** argv) {
  CommandLine line = ParseCommandLine(argc, argv);
  if (!line.paper_given)
    line.settings.paper = printer_language::ProcessSystemPaper();
  switch (line.action) {
    case CommandLine::Action::kUsageError:
      std::fprintf(stderr, "pixprint: %s (see pixprint --help)\n", line.status.cause.c_str());
      return kBadUsage;
    case CommandLine::Action::kHelp:
      std::fputs(HelpText(), stdout);
      return std::fflush(stdout) == 0 ? kWritten : Fail("standard output", std::strerror(errno));
    case CommandLine::Action::kVersion:
      std::printf("pixprint %s\n", PIXSPOOL_VERSION);
      return std::fflush(stdout) == 0 ? kWritten : Fail("standard output", std::strerror(errno));
    default:
      return Run(line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe is a failed write, reported like any other.
  std::signal(SIGPIPE, SIG_IGN);
  pixspool::platform::EndOutOfMemoryOnTerminate(kTag, kFailed);
  try {
    return Main(argc, argv);
  } catch (...) {
    return pixspool::platform::ReportCurrentException(kTag, kFailed);
  }
}
