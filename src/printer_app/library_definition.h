#pragma once
// The library's own definition of a function the program stands in for: the program defines a
// function of libpappl's, the dynamic linker binds the library's calls to it, and it goes on to
// the library's definition, the next one after the program's.
#include <dlfcn.h>

namespace pixspool::printer_app {

/// The definition of `name` next after the program's (the library's); nullptr when there is none.
template <typename Function>
Function LibraryDefinition(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace pixspool::printer_app
