// The process's own environment: exact names, set, set empty and unset. In a child process, since
// it changes the environment.
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/in_child.h"

namespace pixspool::testing {
namespace {

std::string Expect(bool ok, const std::string& what) { return ok ? "" : what + "; "; }

TEST(PosixEnvironment, ExactNamesOfTheProcessEnvironment) {
  EXPECT_EQ("", InChild([] {
              setenv("PIXSPOOL_TEST_SET", "a value", 1);
              setenv("PIXSPOOL_TEST_EMPTY", "", 1);
              unsetenv("PIXSPOOL_TEST_UNSET");
              platform::ProcessEnvironment environment;
              platform::Environment& e = environment;
              std::string c, value;
              c += Expect(e.Lookup("PIXSPOOL_TEST_SET", value) && value == "a value", "set");
              c += Expect(e.Lookup("PIXSPOOL_TEST_EMPTY", value) && value.empty(), "set empty");
              value = "before";
              c += Expect(!e.Lookup("PIXSPOOL_TEST_UNSET", value) && value == "before", "unset");
              c += Expect(!e.Lookup("pixspool_test_set", value), "the name is exact");
              return c;
            }));
}

}  // namespace
}  // namespace pixspool::testing
