#pragma once
// The system's paper, the one rule pixprint, the CUPS filters and the printer application share:
// PAPERSIZE, else the file PAPERCONF names, else /etc/papersize, else Letter.
#include <string>

#include "platform/environment.h"
#include "printer_language/page_geometry.h"

namespace pixspool::printer_language {

/// The system's paper name: `papersize` (the PAPERSIZE variable) when set and not empty, else the
/// first word of the file `paperconf` names (PAPERCONF; null or empty: /etc/papersize), skipping
/// comment lines; "" when there is none.
std::string SystemPaperName(const char* papersize, const char* paperconf);

/// The paper of `name` when it is one the pages are laid out on, else Letter.
Paper PaperOrLetter(const std::string& name);

/// The system's paper under the two variables' values (null when unset), else Letter.
Paper SystemPaper(const char* papersize, const char* paperconf);

/// The system's paper under PAPERSIZE and PAPERCONF as `environment` has them, else Letter.
Paper SystemPaper(platform::Environment& environment);

/// The system's paper under the process's own PAPERSIZE and PAPERCONF, else Letter.
Paper ProcessSystemPaper();

}  // namespace pixspool::printer_language
