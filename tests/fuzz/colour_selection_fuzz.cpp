// Fuzz target of PIXSHADE: the colours that print black against a plain reading of the value
// (its first 255 characters; each hexadecimal digit a colour; empty or unset, all but 0).
#include <stdlib.h>

#include <string>

#include "fuzz/fuzz_check.h"
#include "run/settings.h"

namespace {

constexpr size_t kValueKept = 255;

void ReferenceSelection(const std::string& value, bool (&table)[16]) {
  const std::string kept = value.substr(0, kValueKept);
  const std::string digits = "0123456789abcdef";
  for (int colour = 0; colour < 16; ++colour) {
    const char lower = digits[colour];
    const char upper = static_cast<char>(lower >= 'a' ? lower - 32 : lower);
    table[colour] = kept.empty() ? colour != 0
                                 : kept.find(lower) != std::string::npos ||
                                       kept.find(upper) != std::string::npos;
  }
}

}  // namespace

// No input: PIXSHADE unset. Otherwise its value is the input up to its first zero byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string value(reinterpret_cast<const char*>(data), size);
  value = value.substr(0, value.find('\0'));
  if (size == 0)
    unsetenv("PIXSHADE");
  else
    setenv("PIXSHADE", value.c_str(), 1);
  bool want[16];
  ReferenceSelection(value, want);
  for (bool before : {false, true}) {
    bool got[16];
    for (bool& entry : got) entry = before;  // every entry must be written
    pixspool::ReadColourSelection(got);
    for (int colour = 0; colour < 16; ++colour)
      FUZZ_CHECK(got[colour] == want[colour], "the colours that print black");
  }
  return 0;
}
