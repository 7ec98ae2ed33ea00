// The Ctrl-C vector and break state: the handler put in force runs; without one a Ctrl-C ends the
// process with status 130; SIGINTs are taken once each.
#include "platform/ctrl_c.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "support/fakes.h"

namespace pixspool::testing {
namespace {

struct CountingHandler : platform::CtrlCHandler {
  void OnCtrlC() override { ++runs; }
  int runs = 0;
};

TEST(CtrlCTest, TheHandlerInForceRunsAndWithoutOneTheProcessEnds) {
  platform::ProcessEnd end(nullptr, &ThrowProcessEnded);
  platform::CtrlC ctrl_c(end);
  EXPECT_EQ(nullptr, ctrl_c.Vector());
  try {
    ctrl_c.Run();
    ADD_FAILURE() << "a Ctrl-C without a handler came back";
  } catch (const ProcessEnded& ended) {
    EXPECT_EQ(128 + SIGINT, ended.status);
  }
  CountingHandler handler;
  ctrl_c.SetVector(&handler);
  ctrl_c.Run();
  ctrl_c.Run();
  EXPECT_EQ(2, handler.runs);
  EXPECT_EQ(&handler, ctrl_c.Vector());
}

TEST(CtrlCTest, TheBreakStateIsKeptAsSet) {
  platform::ProcessEnd end(nullptr, &ThrowProcessEnded);
  platform::CtrlC ctrl_c(end);
  EXPECT_EQ(0, ctrl_c.BreakState());
  ctrl_c.SetBreakState(1);
  EXPECT_EQ(1, ctrl_c.BreakState());
}

TEST(CtrlCTest, EachInterruptSignalIsTakenOnce) {
  while (platform::TakeInterruptSignal()) {
  }
  platform::NoteInterruptSignal();
  platform::NoteInterruptSignal();  // two before a take count as one, as a pending signal does
  EXPECT_TRUE(platform::TakeInterruptSignal());
  EXPECT_FALSE(platform::TakeInterruptSignal());
}

}  // namespace
}  // namespace pixspool::testing
