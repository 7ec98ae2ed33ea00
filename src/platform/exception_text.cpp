// What an exception that reached a program's top says.
#include "platform/exception_text.h"

#include <exception>
#include <new>

namespace pixspool::platform {

std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return std::string("internal failure: ") + e.what();
  } catch (...) {
    return "internal failure";
  }
}

}  // namespace pixspool::platform
