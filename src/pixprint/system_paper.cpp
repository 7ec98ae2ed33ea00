// The system's paper name from PAPERSIZE, PAPERCONF or /etc/papersize, as libpaper reads them.
#include "pixprint/system_paper.h"

#include <fstream>

namespace pixspool::pixprint {

// Takes the first source that gives a name; a file that cannot be opened yields no lines and so
// "". A word running to the line's end is kept whole, since substr clips the count: " a4 x" gives
// "a4".
std::string SystemPaperName(const char* papersize, const char* paperconf) {
  if (papersize != nullptr && *papersize != '\0') return papersize;
  const char* path = paperconf != nullptr && *paperconf != '\0' ? paperconf : "/etc/papersize";
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    return line.substr(start, line.find_first_of(" \t\r", start) - start);
  }
  return "";
}

// Letter is set beforehand because ParsePaper's result is not looked at.
Paper PaperOrLetter(const std::string& name) {
  Paper paper = Paper::kLetter;
  ParsePaper(name, paper);
  return paper;
}

}  // namespace pixspool::pixprint
