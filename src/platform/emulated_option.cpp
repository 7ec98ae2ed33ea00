/*
 * Answers port reads with fixed values and ignores writes; the one piece of state is a flag that
 * loading a picture sets and nothing here clears.
 */
#include "platform/emulated_option.h"

namespace pixspool::platform {

struct EmulatedGraphicsOption::State {
  bool fitted = false;
};

EmulatedGraphicsOption::EmulatedGraphicsOption() : state_(new State) {}
// Defined below State because delete needs the complete type.
EmulatedGraphicsOption::~EmulatedGraphicsOption() { delete state_; }
void EmulatedGraphicsOption::Load(const Picture&) { state_->fitted = true; }
bool EmulatedGraphicsOption::Fitted() const { return state_->fitted; }
// Depends on the port number alone, so neither Load nor an earlier Out changes the answer.
uint8_t EmulatedGraphicsOption::In(uint16_t port) { return port == 0x08 ? 0xFC : 0xFF; }
void EmulatedGraphicsOption::Out(uint16_t, uint8_t) {}
int EmulatedGraphicsOption::PixelColour(int, int) const { return 0; }
int EmulatedGraphicsOption::UnknownCommands() const { return 0; }

void InstallEmulatedOption() {}

}  // namespace pixspool::platform
