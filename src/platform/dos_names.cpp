// DOS names on a POSIX file system.
#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

namespace pixspool::platform {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` that is `component` without regard to case; the first in byte order when
// several are.
bool FindWithoutCase(const std::string& dir, const std::string& component, std::string& found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool any = false;
  while (struct dirent* e = readdir(d)) {
    if (SameNameWithoutCase(e->d_name, component.c_str()) && (!any || found.compare(e->d_name) > 0)) {
      found = e->d_name;
      any = true;
    }
  }
  closedir(d);
  return any;
}

}  // namespace

bool SameNameWithoutCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

std::string ResolveDosName(const std::string& name) {
  std::string text = name;
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
    text.erase(0, 2);

  bool absolute = !text.empty() && text[0] == '/';
  std::string path = absolute ? "/" : "";
  bool matching = true;  // false once a component does not exist: nothing below it can
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string component = text.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (matching && component != "." && component != "..") {
      std::string candidate = path + component;
      std::string found;
      if (!Exists(candidate)) {
        if (FindWithoutCase(path, component, found))
          component = found;
        else
          matching = false;
      }
    }
    path += component;
    if (end < text.size()) path += '/';
  }
  return path;
}

}  // namespace pixspool::platform
