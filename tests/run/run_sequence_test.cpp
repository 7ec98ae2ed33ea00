// Whole runs through the run sequence, in-process on the fake platform: each end, its messages,
// its exit status, and what it puts back.
#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "board/emulated_option.h"
#include "console/firmware.h"
#include "picture/picture.h"
#include "platform/ctrl_c.h"
#include "rgo/graphics_option.h"
#include "run/settings.h"
#include "run/size_estimate.h"
#include "support/fakes.h"

namespace pixspool::testing {
namespace {

constexpr char kClear[] = "\x1b[H\x1b[2J";
constexpr char kNormal[] = "\x1b[0m";

/// The firmware console with every cursor switch noted in a shared log.
class LoggingConsole : public terminal::FirmwareConsole {
 public:
  LoggingConsole(terminal::FirmwareConsole& inner, std::string& log) : inner_(inner), log_(log) {}
  bool KeyWaiting() override { return inner_.KeyWaiting(); }
  bool TakeKey(uint8_t& ch) override { return inner_.TakeKey(ch); }
  terminal::KeyPoll PollKey() override { return inner_.PollKey(); }
  void CursorOff() override {
    log_ += "off ";
    inner_.CursorOff();
  }
  void CursorOn() override {
    log_ += "on ";
    inner_.CursorOn();
  }
  void WriteCells(uint16_t mode, uint8_t row, uint8_t column, uint16_t count, const uint8_t* chars,
                  const uint8_t* attrs) override {
    inner_.WriteCells(mode, row, column, count, chars, attrs);
  }

 private:
  terminal::FirmwareConsole& inner_;
  std::string& log_;
};

/// Memory files that note creations and closings in the same log.
class LoggingFiles : public MemoryFiles {
 public:
  explicit LoggingFiles(std::string& log) : log_(log) {}
  platform::Status Create(const std::string& name, int& handle) override {
    log_ += "create ";
    return MemoryFiles::Create(name, handle);
  }
  platform::Status Close(int handle) override {
    log_ += "close ";
    return MemoryFiles::Close(handle);
  }

 private:
  std::string& log_;
};

/// The fake clock, noting row 21 at the first reading once the progress panel is up.
class Row21Clock : public FakeClock {
 public:
  explicit Row21Clock(terminal::TerminalConsole& console) : console_(console) {}
  platform::TimeOfDay Now() override {
    if (row21.empty() && console_.RowText(24).find("<EXIT>") != std::string::npos)
      row21 = console_.RowText(21);
    return FakeClock::Now();
  }
  std::string row21;

 private:
  terminal::TerminalConsole& console_;
};

/// A Ctrl-C handler put in force before the run, that every end must put back.
struct Sentinel : platform::CtrlCHandler {
  void OnCtrlC() override {}
} SentinelCtrlC;

class RunSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = std::make_unique<picture::Picture>();
    picture::BuiltInHighPicture(*picture_);
    option_.Load(*picture_);
    ports_ = &option_;
    platform_.ctrl_c.SetVector(&SentinelCtrlC);
    platform_.ctrl_c.SetBreakState(1);
  }

  void NoOption() {
    absent_.Default(0x08, 0x04);  // bit 2 set: no option fitted
    ports_ = &absent_;
  }
  /// The fakes as a run takes them: the logging console and files, the captured output.
  run::RunServices Services() {
    return run::RunServices{platform_.environment, clock_,  platform_.keyboard, files_,       out_,
                       logging_console_,      *ports_, platform_.ctrl_c,   platform_.end};
  }
  int Run(const std::string& tail) {
    clock_.row21.clear();
    try {
      run::RunPixspool(Services(), tail);
    } catch (const ProcessEnded& end) {
      RegisterBFValue = option_.ModeRegister();  // as the run last wrote it
      // Every end puts back what the run took over.
      EXPECT_EQ(&SentinelCtrlC, platform_.ctrl_c.Vector());
      EXPECT_EQ(1, platform_.ctrl_c.BreakState());
      return end.status;
    }
    ADD_FAILURE() << "the run returned";
    return -1;
  }
  [[noreturn]] void FatalWriteError(const std::string& name) {
    run::PixspoolRun(Services(), "").FatalWriteError(name);
  }
  void CtrlCHandler() { run::PixspoolRun(Services(), "").OnCtrlC(); }
  /// Row 21 as the progress panel showed it when the first band began.
  std::string Row21WhileDumping() const { return clock_.row21; }
  bool EndsWith(const std::string& tail) const {
    return out_.text.size() >= tail.size() && out_.text.compare(out_.text.size() - tail.size(), tail.size(), tail) == 0;
  }

  FakePlatform platform_;
  std::string log_;
  LoggingConsole logging_console_{platform_.console, log_};
  LoggingFiles files_{log_};
  Row21Clock clock_{platform_.console};
  CapturedStdout out_;
  std::unique_ptr<picture::Picture> picture_;
  board::EmulatedGraphicsOption option_;
  RecordingPorts absent_;
  board::PortBus* ports_ = nullptr;
  uint8_t RegisterBFValue = 0;  // the option's mode register when the run ended
};

TEST_F(RunSequenceTest, TheOptionIsTestedBeforeTheCommandLineIsRead) {
  NoOption();
  for (const char* tail : {"", "-h", "-h -d31", "-g"}) {
    SCOPED_TRACE(tail);
    out_.text.clear();
    EXPECT_EQ(1, Run(tail));
    EXPECT_EQ(std::string(kClear) +
                  "\r\n"
                  "ERROR   Rainbow Graphics Option (RGO) not detected.\r\n"
                  "        If you have an RGO installed, check it for faults.\r\n"
                  "        Halting PIXSPOOL\r\n" +
                  kNormal,
              out_.text);
    EXPECT_TRUE(files_.creations.empty());
  }
}

TEST_F(RunSequenceTest, HelpFromTheCursorWithoutClearing) {
  platform_.console.CursorOff();
  log_.clear();
  EXPECT_EQ(0, Run("-h"));
  ASSERT_TRUE(EndsWith(std::string("\r\n") + kNormal));
  EXPECT_EQ(0u, out_.text.find("PIXSPOOL [-r [{1|2}]] [-s [{s|l}]] [-f [<filespec>]]\r\n"));
  EXPECT_EQ(std::string::npos, out_.text.find(kClear));
  // 57 lines, every one closed by CR LF, none reaching column 80.
  std::string text = out_.text.substr(0, out_.text.size() - 4);
  int lines = 0;
  for (size_t start = 0; start < text.size(); ++lines) {
    size_t end = text.find("\r\n", start);
    ASSERT_NE(std::string::npos, end);
    EXPECT_LT(end - start, 80u) << text.substr(start, end - start);
    EXPECT_EQ(std::string::npos, text.substr(start, end - start).find_first_of("\r\n"));
    start = end + 2;
  }
  EXPECT_EQ(57, lines);
  EXPECT_NE(std::string::npos, out_.text.find("\r\n                                       l = large \r\n"));
  EXPECT_NE(std::string::npos, out_.text.find("\r\n    -n gives a \"negative\" printout\r\n"));
  EXPECT_NE(std::string::npos, out_.text.find("\r\n" + std::string(60, '_') + "\r\n\r\n\r\n"));
  EXPECT_EQ("", log_);  // no options screen, no cursor switching
  EXPECT_TRUE(files_.creations.empty());
}

TEST_F(RunSequenceTest, AnInvalidTimeWinsOverTheHelp) {
  EXPECT_EQ(1, Run("-h -d31"));
  EXPECT_EQ(std::string(kClear) +
                "\r\n"
                "ERROR    Invalid display time.  Must be 0 < time < 30\r\n"
                "         where time is an integer representing seconds.\r\n"
                "         Halting PIXSPOOL\r\n",
            out_.text);
}

TEST_F(RunSequenceTest, ToThePrinterOneCreationAndNoSpaceTest) {
  EXPECT_EQ(0, Run("-g"));
  ASSERT_EQ(1u, files_.creations.size());
  EXPECT_EQ("PRN", files_.creations[0]);
  EXPECT_TRUE(files_.free_queries.empty());
  EXPECT_EQ(std::string(80, ' '), Row21WhileDumping());
  EXPECT_EQ(0u, files_.contents["PRN"].find("\x1bPq"));
  // The planes were read at high resolution: the mode register of the last read, plane 1.
  EXPECT_EQ(0x65, RegisterBFValue);
  // The cursor is on around the binding, the creation and the closing, off otherwise.
  EXPECT_EQ("off on off on create off on close off on ", log_);
  EXPECT_TRUE(EndsWith(std::string(kNormal) + kClear));
  EXPECT_TRUE(platform_.console.CursorVisible());
}

TEST_F(RunSequenceTest, AFileIsCreatedTwiceAroundTheSpaceTest) {
  EXPECT_EQ(0, Run("-g -r1 -fout.six"));
  ASSERT_EQ(2u, files_.creations.size());
  EXPECT_EQ("OUT.SIX", files_.creations[0]);
  EXPECT_EQ("OUT.SIX", files_.creations[1]);
  EXPECT_EQ(1u, files_.free_queries.size());
  // The planes were read at medium resolution: the mode register of the last read, plane 3.
  EXPECT_EQ(0x6C, RegisterBFValue);
  EXPECT_EQ("off on off on create off on close create off on close off on ", log_);
}

TEST_F(RunSequenceTest, TheWarningOnlyWhenTheSpaceIsShort) {
  ASSERT_EQ(0, Run("-g -fout.six"));
  const double estimate = run::ChooseSizeEstimate(console::DumpSettingsRecord{});
  ASSERT_GT(estimate, 0);
  const std::string kWarning = "            WARNING: May not be enough disk space          ";
  struct Case {
    double free;
    bool warned;
  };
  for (const Case& c : {Case{estimate, false}, Case{estimate - 0.001, true}, Case{0, true}}) {
    SCOPED_TRACE(c.free);
    files_.free_kilobytes = c.free;
    ASSERT_EQ(0, Run("-g -fout.six"));
    const std::string shown = c.warned ? "      " + kWarning + std::string(15, ' ') : std::string(80, ' ');
    EXPECT_EQ(shown, Row21WhileDumping());
  }
}

TEST_F(RunSequenceTest, FailedOpenAndCloseEnds) {
  struct Case {
    const char* tail;
    int fail_create, fail_close;
    const char* message;
    size_t creations;
  };
  const Case kCases[] = {
      {"-g -fout.six", ENOENT, 0,
       "\r\nERROR   Cannot open sixel file: OUT.SIX\r\n        Halting PIXSPOOL.\r\n", 1},
      {"-g", EIO, 0, "\r\nERROR   Cannot open sixel file: PRN\r\n        Halting PIXSPOOL.\r\n", 1},
      // The closing before the second creation does not count; the last one does.
      {"-g -fout.six", 0, EIO,
       "\r\nERROR    Cannot close sixel file: OUT.SIX\r\n         Halting PIXSPOOL\r\n", 2},
      {"-g -e", 0, EIO, "\r\nERROR    Cannot close sixel file: PRN\r\n         Halting PIXSPOOL\r\n", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tail);
    files_.creations.clear();
    files_.fail_create = c.fail_create;
    files_.fail_close = c.fail_close;
    out_.text.clear();
    EXPECT_EQ(1, Run(c.tail));
    EXPECT_EQ(c.creations, files_.creations.size());
    EXPECT_TRUE(EndsWith(std::string(kClear) + c.message + kNormal)) << out_.text;
    EXPECT_TRUE(platform_.console.CursorVisible());
  }
}

TEST_F(RunSequenceTest, FatalWriteErrorNamesTheOutput) {
  try {
    FatalWriteError("PRN");
    ADD_FAILURE() << "FatalWriteError returned";
  } catch (const ProcessEnded& end) {
    EXPECT_EQ(1, end.status);
  }
  EXPECT_EQ(std::string(kClear) +
                "\r\n"
                "ERROR   Disk full error writing sixel file: PRN\r\n"
                "        Portion already written is OK.\r\n"
                "        Halting PIXSPOOL\r\n" +
                kNormal,
            out_.text);
  EXPECT_EQ("on ", log_);
}

TEST_F(RunSequenceTest, QuitFromTheOptionsScreen) {
  for (const char* key : {"\x1b[21~", "\x1b[19~"}) {  // EXIT, CANCEL
    SCOPED_TRACE(key + 1);
    out_.text.clear();
    files_.creations.clear();
    platform_.keyboard.Push(key);
    EXPECT_EQ(0, Run(""));
    EXPECT_TRUE(files_.creations.empty());
    EXPECT_TRUE(EndsWith(kClear));
    EXPECT_TRUE(platform_.console.CursorVisible());
  }
}

TEST_F(RunSequenceTest, CtrlCOnlyEmptiesTheKeyboard) {
  platform_.keyboard.Push("abc");
  CtrlCHandler();
  EXPECT_TRUE(platform_.keyboard.Empty());
  EXPECT_EQ("", out_.text);
}

}  // namespace
}  // namespace pixspool::testing
