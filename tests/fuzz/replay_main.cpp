// Runs a fuzz target over files, without libFuzzer: the saved corpus and crashes, replayed by
// the ordinary test run. Usage: TARGET CORPUS_DIR [MORE_DIRS_OR_FILES...]; the first directory
// must hold at least one input, the others may be missing (no crash found yet). As under
// libFuzzer, no input may make the process hold more memory than kMaxResidentKilobytes.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"

namespace {

// libFuzzer's default limit is 2 GiB with its own needs; a few kilobytes of input need far less.
constexpr long kMaxResidentKilobytes = 1024 * 1024;

long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::vector<std::filesystem::path> InputsUnder(const std::filesystem::path& place) {
  std::vector<std::filesystem::path> inputs;
  std::error_code ec;
  if (std::filesystem::is_regular_file(place, ec)) {
    inputs.push_back(place);
  } else if (std::filesystem::is_directory(place, ec)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(place, ec))
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
        inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [MORE_DIRS_OR_FILES...]\n", argv[0]);
    return 2;
  }
  size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::vector<std::filesystem::path> inputs = InputsUnder(argv[i]);
    if (i == 1 && inputs.empty()) {
      std::fprintf(stderr, "%s: no inputs in %s\n", argv[0], argv[i]);
      return 2;
    }
    for (const std::filesystem::path& input : inputs) {
      std::ifstream file(input, std::ios::binary);
      const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                    std::istreambuf_iterator<char>()};
      if (!file.good() && !file.eof()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
        return 2;
      }
      // Named first, so that the input that fails is the last one on standard error.
      std::fprintf(stderr, "%s\n", input.c_str());
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      FUZZ_CHECK(PeakResidentKilobytes() <= kMaxResidentKilobytes, "an input needs no gigabyte");
      ++replayed;
    }
  }
  std::printf("%zu inputs replayed\n", replayed);
  return 0;
}
