// Fuzz target of PIXSHADE: the colours that print black against a plain reading of the value
// (its first 255 characters; each hexadecimal digit a colour; empty or unset, all but 0).
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/environment.h"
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

// PIXSHADE as the environment has it: set to `value`, or unset.
class ShadeEnvironment final : public pixspool::platform::Environment {
 public:
  bool Lookup(const std::string& name, std::string& value) override {
    FUZZ_CHECK(name == "PIXSHADE", "only PIXSHADE is looked up");
    if (!set) return false;
    value = this->value;
    return true;
  }
  bool set = false;
  std::string value;
};

void CheckSelection(ShadeEnvironment& environment) {
  bool want[16];
  ReferenceSelection(environment.set ? environment.value : "", want);
  for (bool before : {false, true}) {
    bool got[16];
    for (bool& entry : got) entry = before;  // every entry must be written
    pixspool::run::ReadColourSelection(environment, got);
    for (int colour = 0; colour < 16; ++colour)
      FUZZ_CHECK(got[colour] == want[colour], "the colours that print black");
  }
}

}  // namespace

// The input is PIXSHADE's value; no input stands for both an unset and an empty PIXSHADE.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ShadeEnvironment environment;
  environment.set = true;
  environment.value.assign(reinterpret_cast<const char*>(data), size);
  CheckSelection(environment);
  if (size == 0) {
    environment.set = false;
    CheckSelection(environment);
  }
  return 0;
}
