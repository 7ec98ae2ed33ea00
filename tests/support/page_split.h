#pragma once
// A page stream cut into its pages at their form feeds, for the tests and the fuzz targets.
#include <cstdint>
#include <string>
#include <vector>

namespace pixspool::testing {

/// The pages of a page stream, each without its form feed. Sixel: the form feed after ESC \;
/// Epson: a form feed between commands (pin bytes and counts may hold 0Ch too), each page after
/// the first given the stream's start. Text before or after is left out; a stream ending
/// without its form feed gives its last page as it is.
inline std::vector<std::string> SplitPages(const std::string& stream, bool sixel) {
  std::vector<std::string> pages;
  size_t start = 0, at = 0;
  const std::string epson_start = "\x1b@\x1bP";
  while (at < stream.size()) {
    const uint8_t c = static_cast<uint8_t>(stream[at]);
    if (!sixel && c == 0x1B && at + 3 < stream.size() && stream[at + 1] == 'L') {
      at += 4 + static_cast<uint8_t>(stream[at + 2]) + 256u * static_cast<uint8_t>(stream[at + 3]);
      continue;
    }
    if (!sixel && c == 0x1B && at + 2 < stream.size() && std::string("J3C").find(stream[at + 1]) != std::string::npos) {
      at += stream[at + 1] == 'C' && stream[at + 2] == 0 ? 4 : 3;  // ESC C NUL n: inches
      continue;
    }
    if (c == 0x0C) {
      std::string page = stream.substr(start, at - start);
      if (!sixel && page.rfind(epson_start, 0) != 0) page = epson_start + page;
      pages.push_back(page);
      start = at + 1;
    }
    ++at;
  }
  if (start < stream.size() && stream.find_first_not_of("\x1b@P", start) != std::string::npos)
    pages.push_back(stream.substr(start));
  return pages;
}

}  // namespace pixspool::testing
