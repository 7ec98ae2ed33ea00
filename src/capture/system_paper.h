#pragma once
// The system's paper, the one rule pixprint, the CUPS filters and the printer application share:
// PAPERSIZE, else the file PAPERCONF names, else /etc/papersize, else Letter.
#include <string>

#include "capture/page_geometry.h"

namespace pixspool {

/// The system's paper name: `papersize` (the PAPERSIZE variable) when set and not empty, else the
/// first word of the file `paperconf` names (PAPERCONF; null or empty: /etc/papersize), skipping
/// comment lines; "" when there is none.
std::string SystemPaperName(const char* papersize, const char* paperconf);

/// The paper of `name` when it is one the pages are laid out on, else Letter.
Paper PaperOrLetter(const std::string& name);

/// The system's paper under the two variables' values (null when unset), else Letter.
Paper SystemPaper(const char* papersize, const char* paperconf);

}  // namespace pixspool
