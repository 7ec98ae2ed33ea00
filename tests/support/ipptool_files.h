#pragma once
// ipptool's own test files for tests of the printer application: copied with their waits asking
// again after 50 ms (ipptool's pause is 5 s), and the wait for a printer's first second of up-time
// that the files' printer-up-time checks need.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "support/printer_app_server.h"

namespace pixspool::testing {

/// Where ipptool's test files are.
inline constexpr char kIpptoolTests[] = "/usr/share/cups/ipptool";

/// ipptool's test file `file` copied into `dir`, whole, each test that repeats until a job or the
/// printer is ready (REPEAT-MATCH, REPEAT-NO-MATCH) asking again after 50 ms: a job not yet done
/// at the first ask must not cost ipptool's 5 s. A file's INCLUDEs are read from `dir`: copy them
/// too. The copy's path.
inline std::string CopyWithQuickRepeats(const std::string& file, const std::filesystem::path& dir) {
  std::ifstream in(std::string(kIpptoolTests) + "/" + file);
  const std::string copy = (dir / file).string();
  std::ofstream out(copy);
  for (std::string line; std::getline(in, line);) {
    out << line << "\n";
    if (line.find("REPEAT-MATCH") != std::string::npos ||
        line.find("REPEAT-NO-MATCH") != std::string::npos)
      out << "\tDELAY \"0,0.05\"\n";  // no pause before the test, 50 ms before each repeat
  }
  return copy;
}

/// printer-up-time of printer `name` of `app`, -1 when ipptool does not tell it.
inline int PrinterUpTime(const PrinterAppServer& app, const std::string& name) {
  std::string output;
  app.Ipptool(name, "-tv " + std::string(kIpptoolTests) + "/get-printer-attributes.test", &output);
  static const std::regex kUpTime("printer-up-time \\(integer\\) = (\\d+)");
  std::smatch match;
  return std::regex_search(output, match, kUpTime) ? std::stoi(match[1].str()) : -1;
}

/// Waits (at most 10 s) until printer `name` has been up a whole second, as printer-up-time
/// counts it: ipptool's files want it above 0. True once it has.
inline bool WaitForFirstSecondUp(const PrinterAppServer& app, const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (PrinterUpTime(app, name) < 1) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace pixspool::testing
