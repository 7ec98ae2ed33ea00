// The job callbacks as PAPPL calls them: an exception never unwinds into the library.
#include "printer_app/job_device.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace pixspool::printer_app {
namespace {

// Calls JobCallback's Run directly with small callbacks, one that returns normally and three that
// throw, and checks that arguments and result pass through and that a throw becomes false. The
// normal callback leaves its page number in last_page for the test to read.
unsigned last_page = 0;

bool TakesThePage(pappl_job_t*, unsigned page) {
  last_page = page;
  return page != 0;
}
bool RunsOutOfMemory(pappl_job_t*, unsigned) { throw std::bad_alloc(); }
bool FailsInside(pappl_job_t*, unsigned) { throw std::runtime_error("broken"); }
// An int does not derive from std::exception, so a handler for that type alone would let it
// through.
bool ThrowsAnything(pappl_job_t*, unsigned) { throw 7; }

TEST(JobCallbackTest, PassesItsArgumentsAndResultThrough) {
  EXPECT_TRUE(JobCallback<TakesThePage>::Run(nullptr, 3));
  EXPECT_EQ(last_page, 3u);
  EXPECT_FALSE(JobCallback<TakesThePage>::Run(nullptr, 0));
}

TEST(JobCallbackTest, AnExceptionFailsTheCallbackInsteadOfLeavingIt) {
  EXPECT_FALSE(JobCallback<RunsOutOfMemory>::Run(nullptr, 1));
  EXPECT_FALSE(JobCallback<FailsInside>::Run(nullptr, 1));
  EXPECT_FALSE(JobCallback<ThrowsAnything>::Run(nullptr, 1));
}

}  // namespace
}  // namespace pixspool::printer_app
