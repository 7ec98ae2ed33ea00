// The words for an exception that reached a program's top.
#include "platform/exception_text.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace pixspool::platform {
namespace {

template <typename Thrown>
std::string TextOf(Thrown thrown) {
  try {
    throw thrown;
  } catch (...) {
    return CurrentExceptionText();
  }
}

TEST(ExceptionTextTest, EachKindInItsWords) {
  EXPECT_EQ(TextOf(std::bad_alloc()), "out of memory");
  EXPECT_EQ(TextOf(std::runtime_error("the ink ran dry")), "internal failure: the ink ran dry");
  EXPECT_EQ(TextOf(42), "internal failure");
}

}  // namespace
}  // namespace pixspool::platform
