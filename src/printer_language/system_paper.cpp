// The system's paper from PAPERSIZE, PAPERCONF or /etc/papersize, read as libpaper reads them.
// libpaper itself is not asked: it falls back on a paper of its own build, where the pages fall
// back on Letter, and it reads only the process's own variables.
#include "printer_language/system_paper.h"

#include <cstdlib>
#include <fstream>

namespace pixspool::printer_language {

namespace {

constexpr char kPaperSizeVariable[] = "PAPERSIZE";
constexpr char kPaperConfVariable[] = "PAPERCONF";

}  // namespace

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

Paper PaperOrLetter(const std::string& name) {
  Paper paper = Paper::kLetter;
  ParsePaper(name, paper);
  return paper;
}

Paper SystemPaper(const char* papersize, const char* paperconf) {
  return PaperOrLetter(SystemPaperName(papersize, paperconf));
}

Paper SystemPaper(platform::Environment& environment) {
  std::string papersize, paperconf;
  const bool has_papersize = environment.Lookup(kPaperSizeVariable, papersize);
  const bool has_paperconf = environment.Lookup(kPaperConfVariable, paperconf);
  return SystemPaper(has_papersize ? papersize.c_str() : nullptr,
                     has_paperconf ? paperconf.c_str() : nullptr);
}

Paper ProcessSystemPaper() {
  return SystemPaper(std::getenv(kPaperSizeVariable), std::getenv(kPaperConfVariable));
}

}  // namespace pixspool::printer_language
