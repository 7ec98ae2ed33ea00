// pixprint's entry: the command line, the input, the conversion or the render, the output, and
// every failure as one line on standard error with its exit status.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "pixprint/convert.h"
#include "pixprint/options.h"
#include "pixprint/output.h"
#include "pixprint/render.h"

#ifndef PIXSPOOL_VERSION
#define PIXSPOOL_VERSION "unknown"
#endif

namespace {

using namespace pixspool;
using namespace pixspool::pixprint;

constexpr int kWritten = 0;
constexpr int kFailed = 1;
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

// Opens the input; nullptr with `error` when it cannot be.
std::FILE* OpenInput(const std::string& input, std::string& error) {
  if (input.empty() || input == "-") return stdin;
  std::FILE* file = std::fopen(input.c_str(), "rb");
  if (file == nullptr) error = std::strerror(errno);
  return file;
}

// Reads the whole of `file`; false with `error` on a read error.
bool ReadAll(std::FILE* file, std::vector<uint8_t>& bytes, std::string& error) {
  uint8_t buffer[65536];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file);
    bytes.insert(bytes.end(), buffer, buffer + got);
    if (got < sizeof buffer) break;
  }
  if (!std::ferror(file)) return true;
  error = std::strerror(errno);
  return false;
}

int Run(const CommandLine& line) {
  std::string error;
  std::FILE* in = OpenInput(line.input, error);
  if (in == nullptr) return Fail(InputName(line.input), error);
  MemorySink out;
  out.Reserve(1 << 18);  // the largest dump without growing; pages are touched only as written
  bool read = true;
  if (line.action == CommandLine::Action::kRender) {
    std::vector<uint8_t> stream;
    int write_error = 0;
    read = ReadAll(in, stream, error) &&
           RenderStream(stream, line.settings.plan.protocol, out, error, write_error);
  } else {
    const ConvertResult result = ConvertPicture(in, line.settings, out);
    read = result.end == ConvertEnd::kDone;  // memory never fails a write
    error = result.error;
  }
  if (in != stdin) std::fclose(in);
  if (!read) return Fail(InputName(line.input), error);
  const int write_error = WriteOutput(line.output, out.Bytes());
  if (write_error != 0) return Fail(OutputName(line.output), std::strerror(write_error));
  return kWritten;
}

// Only inside a `catch`: the exception being handled as pixprint's one line; the failure status.
int ReportCurrentException() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    std::fputs("pixprint: out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pixprint: internal failure: %s\n", e.what());
  } catch (...) {
    std::fputs("pixprint: internal failure\n", stderr);
  }
  return kFailed;
}

int Main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::kUsageError:
      std::fprintf(stderr, "pixprint: %s (see pixprint --help)\n", line.error.c_str());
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
  try {
    return Main(argc, argv);
  } catch (...) {
    return ReportCurrentException();
  }
}
