// imagetopixprint, the CUPS filter of PIXSPOOL's printers: a PNG or PNM picture to the printer
// stream of the queue's PPD, by pixprint's conversion.
//
//   imagetopixprint job-id user title copies options [file]
//
// The picture is the file, or standard input; the stream goes to standard output, once for each
// copy; ERROR:, INFO: and PAGE: lines go to standard error for the scheduler. Status 0 when the
// whole stream was written, 1 otherwise.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cups/job_settings.h"
#include "pixprint/convert.h"
#include "platform/write_all.h"

namespace {

using pixspool::MemorySink;
using pixspool::pixprint::ConvertEnd;
using pixspool::pixprint::ConvertPicture;
using pixspool::pixprint::ConvertResult;
using pixspool::pixprint::ConvertSettings;

int Fail(const std::string& message) {
  std::fprintf(stderr, "ERROR: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  setbuf(stderr, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed stream is a failed write, reported as such
  if (argc != 6 && argc != 7)
    return Fail("usage: imagetopixprint job-id user title copies options [file]");
  char* end = nullptr;
  const long copies = std::strtol(argv[4], &end, 10);
  if (end == argv[4] || *end != '\0' || copies < 1 || copies > 1000)
    return Fail("copies: '" + std::string(argv[4]) + "' is not a number from 1 to 1000");

  std::string ppd;
  if (const char* ppd_path = std::getenv("PPD"); ppd_path != nullptr && *ppd_path != '\0') {
    std::ifstream in(ppd_path, std::ios::binary);
    if (!in) return Fail("cannot read the PPD file " + std::string(ppd_path));
    ppd.assign(std::istreambuf_iterator<char>(in), {});
  }
  ConvertSettings settings;
  std::string error;
  if (!pixspool::cups::JobSettings(ppd, argv[5], settings, error)) return Fail(error);

  std::FILE* in = stdin;
  const std::string name = argc == 7 ? argv[6] : "standard input";
  if (argc == 7 && (in = std::fopen(argv[6], "rb")) == nullptr)
    return Fail("picture " + name + ": " + std::strerror(errno));
  std::fprintf(stderr, "INFO: Converting the picture\n");
  MemorySink stream;
  const ConvertResult result = ConvertPicture(in, settings, stream);
  if (in != stdin) std::fclose(in);
  if (result.end != ConvertEnd::kDone) return Fail("picture " + name + ": " + result.error);

  std::fprintf(stderr, "INFO: Printing\n");
  for (long copy = 0; copy < copies; ++copy) {
    const std::vector<uint8_t>& bytes = stream.Bytes();
    if (int failed = pixspool::platform::WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()); failed != 0)
      return Fail(std::string("cannot write the printer stream: ") + std::strerror(failed));
  }
  std::fprintf(stderr, "PAGE: 1 %ld\n", copies);
  return 0;
}
