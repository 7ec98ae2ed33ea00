// Fuzz target of the key decoder: key bytes with pauses between them, decoded poll by poll,
// give the same keys as a plain reading of the key table, and the decoder never waits for a
// byte that is not there.
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "terminal/key_decoder.h"
#include "terminal/rainbow_keys.h"

namespace {

namespace pp = pixspool::terminal;
using pp::KeyPoll;

constexpr int kPause = -2;  // longer than any wait of the decoder
constexpr uint8_t kPauseByte = 0xFF;
constexpr uint8_t kLiteralByte = 0xFE;

// The input as typed: bytes and pauses.
std::vector<int> Typed(const uint8_t* data, size_t size) {
  std::vector<int> typed;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == kPauseByte)
      typed.push_back(kPause);
    else if (data[i] == kLiteralByte && i + 1 < size)
      typed.push_back(data[++i]);
    else
      typed.push_back(data[i]);
  }
  return typed;
}

// A strict keyboard over the typed input. `ends`: no terminal, so input ends after the last byte.
class TypedKeyboard final : public pixspool::terminal::Keyboard {
 public:
  TypedKeyboard(const std::vector<int>& typed, bool ends) : typed_(typed), ends_(ends) {}
  bool ByteWaiting() override { return ByteNext(); }
  bool WaitForByte(int max_millis) override {
    FUZZ_CHECK(max_millis > 0 && max_millis <= 1000, "waits are short");
    if (ByteNext()) return true;
    if (at_ < typed_.size()) ++at_;  // the pause goes by
    return false;
  }
  bool WaitForInput() override {
    while (at_ < typed_.size() && typed_[at_] == kPause) ++at_;  // no time limit
    // With nothing more to come on a terminal, the wait ends as a signal would end it.
    return ByteNext();
  }
  int ReadByte() override {
    if (at_ == typed_.size()) return -1;
    FUZZ_CHECK(ByteNext(), "a byte is read only when one is waiting");
    return typed_[at_++];
  }
  bool InputEnded() override { return ends_ && at_ == typed_.size(); }
  size_t ReadLine(pixspool::platform::StandardOutput&, char*, size_t) override {
    FUZZ_CHECK(false, "the decoder reads no lines");
    return 0;
  }
  size_t At() const { return at_; }

 private:
  bool ByteNext() const { return at_ < typed_.size() && typed_[at_] != kPause; }
  const std::vector<int>& typed_;
  bool ends_;
  size_t at_ = 0;
};

// The key table as the user's guide gives it: the sequences the terminal sends, each key's word.
constexpr uint16_t Function(uint8_t code) { return pp::kFunctionKeyWord | code; }
struct TableKey {
  const char* sequence;
  uint16_t word;
};
constexpr TableKey kTable[] = {
    {"\x1b[A", Function(pp::kKeyUp)},      {"\x1bOA", Function(pp::kKeyUp)},
    {"\x1b[B", Function(pp::kKeyDown)},    {"\x1bOB", Function(pp::kKeyDown)},
    {"\x1b[C", Function(pp::kKeyRight)},   {"\x1bOC", Function(pp::kKeyRight)},
    {"\x1b[D", Function(pp::kKeyLeft)},    {"\x1bOD", Function(pp::kKeyLeft)},
    {"\x1b[4~", Function(pp::kKeySelect)}, {"\x1b[F", Function(pp::kKeySelect)},
    {"\x1bOF", Function(pp::kKeySelect)},  {"\x1b[29~", Function(pp::kKeyDo)},
    {"\x1b[24~", Function(pp::kKeyDo)},    {"\x1b[19~", Function(pp::kKeyCancel)},
    {"\x1b[21~", Function(pp::kKeyExit)},
};
constexpr uint16_t kExit = Function(pp::kKeyExit);

// The reference: one poll over typed[at...], moving `at` past what it takes.
KeyPoll ReferencePoll(const std::vector<int>& typed, size_t& at, bool ends) {
  auto next = [&]() -> int { return at < typed.size() ? typed[at++] : kPause; };
  // Waiting for the first byte takes every pause.
  while (at < typed.size() && typed[at] == kPause) ++at;
  if (at == typed.size()) return ends ? KeyPoll{2, kExit} : KeyPoll{};
  int first = next();
  if (first != 0x1B) return KeyPoll{2, static_cast<uint16_t>(first)};
  int second = next();
  if (second == kPause || second == 0x1B) return KeyPoll{2, kExit};
  std::string sequence = {'\x1b', static_cast<char>(second)};
  if (second == 'O') {
    int third = next();
    if (third == kPause) return KeyPoll{1, 0};
    sequence += static_cast<char>(third);
  } else if (second == '[') {
    for (;;) {
      int ch = next();
      if (ch == kPause) return KeyPoll{1, 0};
      sequence += static_cast<char>(ch);
      if (ch >= 0x40 && ch <= 0x7E) break;
    }
  } else {
    return KeyPoll{1, 0};
  }
  for (const TableKey& key : kTable)
    if (sequence == key.sequence) return KeyPoll{2, key.word};
  return KeyPoll{1, 0};
}

}  // namespace

// The first byte's low bit: input ends after the last byte (no terminal). The rest is typed:
// FFh a pause, FEh x the byte x, any other byte itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool ends = (data[0] & 1) != 0;
  const std::vector<int> typed = Typed(data + 1, size - 1);
  TypedKeyboard keyboard(typed, ends);
  size_t reference_at = 0;
  // Every poll takes at least one byte or pause, and one more poll is made after the last.
  for (size_t poll = 0; poll <= typed.size(); ++poll) {
    const size_t before = keyboard.At();
    const KeyPoll got = pixspool::terminal::DecodeKey(keyboard);
    const KeyPoll want = ReferencePoll(typed, reference_at, ends);
    if (got.cl != want.cl || got.ax != want.ax || keyboard.At() != reference_at) {
      std::fprintf(stderr,
                   "poll %zu from %zu: got CL %u AX %04X up to %zu, want CL %u AX %04X up to %zu\n",
                   poll, before, got.cl, got.ax, keyboard.At(), want.cl, want.ax, reference_at);
      FUZZ_CHECK(false, "the decoder and the key table disagree");
    }
    FUZZ_CHECK(got.cl <= 2, "CL is 0, 1 or 2");
    FUZZ_CHECK(got.cl == 2 || got.ax == 0, "no key word without a key");
    if (before == typed.size()) break;
    FUZZ_CHECK(keyboard.At() > before, "every poll takes what it decodes");
  }
  return 0;
}
