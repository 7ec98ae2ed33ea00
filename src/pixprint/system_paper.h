#pragma once
// The system's paper, as libpaper finds it: PAPERSIZE, else the file PAPERCONF names, else
// /etc/papersize.
#include <string>

#include "capture/page_geometry.h"

namespace pixspool::pixprint {

/// The system's paper name: `papersize` (the PAPERSIZE variable) when set and not empty, else the
/// first word of the file `paperconf` names (PAPERCONF; null or empty: /etc/papersize), skipping
/// comment lines; "" when there is none.
std::string SystemPaperName(const char* papersize, const char* paperconf);

/// The paper of `name` when pixprint lays it out, else Letter.
Paper PaperOrLetter(const std::string& name);

}  // namespace pixspool::pixprint
