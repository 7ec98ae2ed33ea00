// The system's paper name read as libpaper's own paperconf reads it, for PAPERSIZE and PAPERCONF.
#include "printer_language/system_paper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/capture_fakes.h"
#include "support/process_run.h"

namespace pixspool::testing {
namespace {

// What `paperconf` prints as the paper's name under the two variables ("" unset).
std::string PaperconfName(const std::string& papersize, const std::string& paperconf) {
  // Both variables are removed first, so that the test runner's own paper settings cannot reach
  // paperconf. The values go inside single quotes and so must not contain one.
  std::string command = "env -u PAPERSIZE -u PAPERCONF";
  if (!papersize.empty()) command += " PAPERSIZE='" + papersize + "'";
  if (!paperconf.empty()) command += " PAPERCONF='" + paperconf + "'";
  command += " paperconf -n 2>/dev/null";
  std::string name = Run(command);
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
  return name;
}

TEST(SystemPaperTest, AsPaperconfReadsIt) {
  TempDir dir;
  const std::string conf = (dir.path() / "papersize").string();
  std::ofstream(conf) << "# written by hand\n\n   legal  \n letter\n";
  const std::string a4 = (dir.path() / "a4").string();
  std::ofstream(a4) << "a4\n";
  struct Case {
    // The last two cases set both variables to different papers, so they show which one wins.
    std::string papersize, paperconf;
  } cases[] = {{"", conf}, {"", a4}, {"A4", conf}, {"letter", a4}};
  for (const Case& c : cases) {
    const std::string expected = PaperconfName(c.papersize, c.paperconf);
    // Without this stop a missing paperconf could pass unnoticed, because PaperOrLetter turns an
    // empty name into letter.
    ASSERT_FALSE(expected.empty()) << "paperconf answered nothing";
    const std::string name = printer_language::SystemPaperName(
        c.papersize.empty() ? nullptr : c.papersize.c_str(), c.paperconf.c_str());
    // The layouts are compared, not the spellings, since names may differ in case.
    EXPECT_EQ(printer_language::PaperOrLetter(name), printer_language::PaperOrLetter(expected))
        << c.papersize << " " << c.paperconf << ": " << name << " against " << expected;
  }
  EXPECT_EQ(printer_language::SystemPaperName(nullptr, (dir.path() / "none").c_str()), "");
  EXPECT_EQ(printer_language::PaperOrLetter(""), printer_language::Paper::kLetter);
  EXPECT_EQ(printer_language::PaperOrLetter("Legal"), printer_language::Paper::kLegal);
  EXPECT_EQ(printer_language::SystemPaper("a4", nullptr), printer_language::Paper::kA4);
  EXPECT_EQ(printer_language::SystemPaper("", conf.c_str()), printer_language::Paper::kLegal);
  // An unknown PAPERSIZE gives letter and does not fall back to the file, which would give legal.
  EXPECT_EQ(printer_language::SystemPaper("b5", conf.c_str()), printer_language::Paper::kLetter)
      << "a paper the pages do not lay out";
}

TEST(SystemPaperTest, FromAnEnvironmentsTwoVariables) {
  TempDir dir;
  const std::string conf = (dir.path() / "papersize").string();
  std::ofstream(conf) << "legal\n";
  FakeEnvironment environment;
  environment.Set("PAPERCONF", conf);
  EXPECT_EQ(printer_language::SystemPaper(environment), printer_language::Paper::kLegal);
  environment.Set("PAPERSIZE", "A4");
  EXPECT_EQ(printer_language::SystemPaper(environment), printer_language::Paper::kA4);
  environment.Set("PAPERSIZE", "");
  EXPECT_EQ(printer_language::SystemPaper(environment), printer_language::Paper::kLegal)
      << "an empty PAPERSIZE";
  // Each of the three calls looks up both variables, PAPERSIZE first, even when PAPERSIZE already
  // decides the answer.
  EXPECT_EQ(environment.lookups,
            (std::vector<std::string>{"PAPERSIZE", "PAPERCONF", "PAPERSIZE", "PAPERCONF",
                                      "PAPERSIZE", "PAPERCONF"}));
}

}  // namespace
}  // namespace pixspool::testing
