// The command line after the program name, as the options are read from it.
#include "platform/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixspool::testing {
namespace {

std::string TailOf(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return platform::CommandTail(static_cast<int>(words.size()), argv.data());
}

TEST(CommandTailTest, TheArgumentsAfterTheProgramNameJoinedBySingleBlanks) {
  const struct {
    std::vector<std::string> argv;
    std::string tail;
  } cases[] = {
      {{"pixspool"}, ""},
      {{"pixspool", "-h"}, "-h"},
      {{"pixspool", "-r", "2", "-fOUT.SIX"}, "-r 2 -fOUT.SIX"},
      {{"pixspool", "", "-n"}, " -n"},          // an empty argument keeps its place
      {{"pixspool", "-f a b", "-l"}, "-f a b -l"},  // blanks inside one argument stay as given
  };
  for (const auto& c : cases) EXPECT_EQ(TailOf(c.argv), c.tail) << c.tail;
}

}  // namespace
}  // namespace pixspool::testing
