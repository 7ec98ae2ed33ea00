// The process's own keyboard and terminal session on real standard input (a pipe, a file at its
// end, a pseudo-terminal), and the terminal's answer taken out of the keys. Each case runs in a
// child process, since it takes over file descriptor 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ctrl_c.h"
#include "platform/standard_output.h"
#include "support/in_child.h"
#include "terminal/keyboard.h"
#include "terminal/terminal_session.h"

namespace pixspool::testing {
namespace {

// Standard output that keeps what the terminal echoed.
class EchoNotes : public platform::StandardOutput {
 public:
  // Program output is thrown away; the tests look only at what is noted as echo.
  void Write(const char*, size_t) override {}
  void NoteEcho(const char* bytes, size_t count) override { echoed.append(bytes, count); }
  std::string echoed;
};

// The checks compare exact totals, which works because each case has a child process, and so a
// counter, of its own.
int ctrl_c_runs = 0;
struct CountingCtrlC : platform::CtrlCHandler {
  void OnCtrlC() override { ++ctrl_c_runs; }
} CountCtrlC;

// The process's keyboard with a Ctrl-C state of its own: without a handler a Ctrl-C ends the
// process, as the program's does before its run.
struct ProcessKeyboard {
  // The order of the members matters: ctrl_c is built from end, and the keyboard from ctrl_c. They
  // are destroyed in the reverse order, so the keyboard goes before the Ctrl-C state it was given.
  platform::ProcessEnd end;
  platform::CtrlC ctrl_c{end};
  std::unique_ptr<terminal::Keyboard> keyboard = terminal::MakeProcessKeyboard(ctrl_c);
};

// Gives "" for a check that holds and "what; " for one that fails, so the results can simply be
// joined. A gtest failure recorded inside a child process would not reach the parent, so the child
// returns this text and the parent compares it with "".
std::string Expect(bool ok, const std::string& what) { return ok ? "" : what + "; "; }

TEST(PosixKeyboard, APipeThenItsEnd) {
  EXPECT_EQ("", InChild([] {
              int fds[2];
              if (pipe(fds) != 0) return std::string("pipe");
              // No terminal: 0x03 is an ordinary byte.
              if (write(fds[1], "ab\x03line one\nline two is long\nX", 30) != 30) return std::string("write");
              // Once the only write end is closed, the reader finds the end of the file after the
              // 30 bytes: 3 single bytes, 9 of the first line, 17 of the second and the X. Left
              // open, the pipe would look merely idle and the end could not be seen.
              close(fds[1]);
              // Descriptor 0 is replaced before the keyboard is made, so the keyboard meets the
              // pipe from its first look at its input.
              dup2(fds[0], 0);
              EchoNotes notes;
              ProcessKeyboard process;
              terminal::Keyboard& k = *process.keyboard;
              // With a handler set, a 0x03 wrongly taken for a Ctrl-C would be counted instead of
              // ending the child, and the check for zero runs below would name it.
              process.ctrl_c.SetVector(&CountCtrlC);
              std::string c;
              c += Expect(k.WaitForByte(1000), "a byte waits");
              c += Expect(k.ReadByte() == 'a' && k.ReadByte() == 'b' && k.ReadByte() == 3, "a, b, 3");
              // The queue holds the rest of the pipe already: the lines come from it.
              char line[8];
              // "line one" has exactly 8 characters and fills the buffer, leaving no room for a
              // terminating zero. The text is therefore built from the returned count.
              size_t n = k.ReadLine(notes, line, sizeof line);
              c += Expect(std::string(line, n) == "line one", "first line: " + std::string(line, n));
              // With a limit of 4, "line two is long" yields "line". The other characters and the
              // line feed have to be consumed too, or the next ReadByte would give a space instead
              // of X.
              n = k.ReadLine(notes, line, 4);
              c += Expect(std::string(line, n) == "line", "cut line: " + std::string(line, n));
              c += Expect(k.ReadByte() == 'X', "the rest of the cut line is dropped");
              c += Expect(k.InputEnded(), "input ended");
              // At the end of input nothing blocks: the timed wait returns false and ReadByte
              // gives -1, which no byte value can be confused with.
              c += Expect(!k.ByteWaiting() && !k.WaitForByte(5) && k.ReadByte() == -1, "nothing more");
              c += Expect(ctrl_c_runs == 0, "no Ctrl-C from a pipe");
              // The echo holds only the characters that were kept, each line followed by CR LF
              // even though the pipe had a bare line feed.
              c += Expect(notes.echoed == "line one\r\nline\r\n", "echo noted: " + notes.echoed);
              return c;
            }));
}

TEST(PosixKeyboard, LinesFromAPipe) {
  EXPECT_EQ("", InChild([] {
              int fds[2];
              if (pipe(fds) != 0) return std::string("pipe");
              const std::string input = "out.six\r\nthis line is cut\nX";
              if (write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
                return std::string("write");
              close(fds[1]);
              dup2(fds[0], 0);
              EchoNotes notes;
              ProcessKeyboard process;
              terminal::Keyboard& k = *process.keyboard;
              std::string c;
              char line[8];
              // The line ends in CR LF here. "out.six" is 7 characters and the buffer holds 8, so
              // a carriage return left in the result would fit and show up as an eighth character.
              size_t n = k.ReadLine(notes, line, sizeof line);
              c += Expect(std::string(line, n) == "out.six", "first line: " + std::string(line, n));
              n = k.ReadLine(notes, line, 4);
              c += Expect(std::string(line, n) == "this", "cut line: " + std::string(line, n));
              c += Expect(k.ReadByte() == 'X', "the rest of the cut line is dropped");
              // Nothing is left after the X. ReadLine must return an empty line rather than wait,
              // and it still ends that line on the screen, which accounts for the last CR LF in
              // the echo checked below.
              n = k.ReadLine(notes, line, sizeof line);
              c += Expect(n == 0 && k.InputEnded(), "end of input ends the line");
              c += Expect(notes.echoed == "out.six\r\nthis\r\n\r\n", "echo noted: " + notes.echoed);
              return c;
            }));
}

TEST(PosixKeyboard, AWaitForInputEndsWithAByteAWakeUpOrTheEnd) {
  EXPECT_EQ("", InChild([] {
              alarm(20);  // a wait that never ends kills the child
              int fds[2];
              if (pipe(fds) != 0) return std::string("pipe");
              // The write end stays open for now, so the pipe is empty but not ended and a wait
              // for input has nothing of its own to return for.
              dup2(fds[0], 0);
              ProcessKeyboard process;
              terminal::Keyboard& k = *process.keyboard;
              std::string c;
              // A wake-up before the wait (a signal that came just before it) still ends it.
              terminal::WakeKeyboardWait();
              // WaitForInput returns false both for a wake-up and for the end of input; InputEnded
              // tells the two apart.
              c += Expect(!k.WaitForInput() && !k.InputEnded(), "a wake-up, nothing waiting");
              // The byte comes from a second thread because this one may already be blocked in the
              // wait. Either order passes: a byte written first is found waiting.
              std::thread typist([&] {
                if (write(fds[1], "k", 1) != 1) std::abort();
              });
              c += Expect(k.WaitForInput(), "a byte ends the wait");
              typist.join();
              c += Expect(k.ReadByte() == 'k', "the byte");
              // The typist has been joined, so nobody still writes to this descriptor. Closing it
              // leaves the pipe without a writer, which is what ends the input.
              close(fds[1]);
              c += Expect(!k.WaitForInput() && k.InputEnded(), "the end of input ends the wait");
              return c;
            }));
}

TEST(PosixKeyboard, CtrlCOnTheTerminalEmptiesTheQueue) {
  EXPECT_EQ("", InChild([] {
              int master, slave;
              if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return std::string("openpty");
              dup2(slave, 0);
              // The session acts on descriptor 0, so it begins after the slave side has been put
              // there. The mode flags read below show that it switched the terminal to raw input.
              terminal::BeginSession();
              EchoNotes notes;
              ProcessKeyboard process;
              terminal::Keyboard& k = *process.keyboard;
              process.ctrl_c.SetVector(&CountCtrlC);
              std::string c;
              termios raw;
              tcgetattr(0, &raw);
              // With ISIG off the terminal driver passes 0x03 on as a byte and sends no SIGINT, so
              // the keyboard itself has to recognise the Ctrl-C. ICANON off lets bytes through
              // without a line end.
              c += Expect((raw.c_lflag & (ICANON | ECHO | ISIG)) == 0, "raw input");
              // The literal is split because "\x03cd" would be read as one long hexadecimal
              // escape. Of the five bytes, a and b are dropped by the Ctrl-C while c and d stay.
              if (write(master, "ab\x03" "cd", 5) != 5) return std::string("write");
              // The five bytes may come in more than one read.
              for (int i = 0; i < 5000 && ctrl_c_runs == 0; ++i) k.WaitForByte(1);
              c += Expect(ctrl_c_runs == 1, "the vector ran once");
              c += Expect(k.ReadByte() == 'c' && k.ReadByte() == 'd', "what came after the Ctrl-C stays");
              if (write(master, "x", 1) != 1) return std::string("write");
              // The x must have arrived before the signal is raised; otherwise an empty queue
              // afterwards would prove nothing.
              c += Expect(k.WaitForByte(5000), "x came");
              raise(SIGINT);
              // The count is checked only after this call, so the vector may run during raise or
              // as late as here.
              c += Expect(!k.ByteWaiting(), "SIGINT empties the queue too");
              c += Expect(ctrl_c_runs == 2, "SIGINT runs the vector");

              // The line is typed once the terminal is in line mode.
              std::thread typist([&] {
                // The thread uses a termios of its own because the main thread is inside ReadLine
                // meanwhile. Asking through the master side shows the slave's settings, so ICANON
                // appears here once ReadLine has changed the mode.
                termios mode;
                while (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0) usleep(1000);
                if (write(master, "name\r", 5) != 5) std::abort();
              });
              char line[80];
              // This call switches to line mode, which releases the typist, and then blocks until
              // the typed line is complete. Joining the thread before it would hang, as the mode
              // would never change.
              size_t n = k.ReadLine(notes, line, sizeof line);
              typist.join();
              c += Expect(std::string(line, n) == "name", "the line: " + std::string(line, n));
              tcgetattr(0, &raw);
              c += Expect((raw.c_lflag & (ICANON | ECHO)) == 0, "raw again after the line");
              c += Expect(notes.echoed == "name\r\n", "echo noted");
              terminal::RestoreTerminal();
              termios back;
              tcgetattr(0, &back);
              c += Expect((back.c_lflag & ICANON) != 0, "the terminal is put back");
              return c;
            }));
}

// ---- The terminal's answer to the attributes query ----

// Runs `body` in a child whose standard input is the slave side of a new pseudo-terminal in raw
// mode; `body` gets the master side and returns its complaint ("" when all was well).
std::string OnTerminal(const std::function<std::string(int master)>& body) {
  // The body is captured by reference, which holds because the caller's function object lives
  // until InChild has returned its result.
  return InChild([&body]() -> std::string {
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty";
    termios raw;
    tcgetattr(slave, &raw);
    // Raw mode is set here because these tests begin no terminal session. In line mode the escape
    // sequences would be held back until a line end, and none is sent.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    dup2(slave, 0);
    return body(master);
  });
}

// Every key waiting now.
std::string Keys(terminal::Keyboard& keyboard) {
  // The queue counts as empty after 50 milliseconds without a byte, so keys that arrive in several
  // reads are still gathered together.
  std::string keys;
  while (keyboard.WaitForByte(50)) keys += static_cast<char>(keyboard.ReadByte());
  return keys;
}

bool Send(int master, const std::string& bytes) {
  // A short write counts as a failure, and so does -1, since neither equals the size.
  return write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

TEST(DeviceAttributesAnswer, TakenOutOfTheKeysWheneverItComes) {
  // Answers must vanish from the keys while everything around them stays in order. ESC [ A shares
  // its first two bytes with an answer, and ESC [ ? 6 n differs only in its last, so bytes held
  // back while matching have to be returned as keys when the match fails.
  struct Case {
    const char* what;
    std::string before;                // typed before the wait
    std::string during;                // arrives during it
    bool answered;
    std::vector<int> parameters;
    std::string after;                 // arrives after it
    std::string keys;                  // what the queue gives
  } cases[] = {
      {"keys around the answer", "a", "b\x1b[?62;4c" "c", true, {62, 4}, "d", "abcd"},
      {"arrow keys stay keys", "\x1b[A", "\x1b[B\x1b[?1;2c", true, {1, 2}, "\x1b[C", "\x1b[A\x1b[B\x1b[C"},
      {"an Escape before it", "", "\x1b\x1b[?64;1;2;6;22c", true, {64, 1, 2, 6, 22}, "", "\x1b"},
      {"a late answer is dropped too", "x", "", false, {}, "\x1b[?62;4cy", "xy"},
      {"a reply that is no answer", "", "\x1b[?6n", false, {}, "", "\x1b[?6n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ("", OnTerminal([&c](int master) {
                platform::ProcessEnd end;
                platform::CtrlC ctrl_c(end);
                auto process_keyboard = terminal::MakeProcessKeyboard(ctrl_c);
                terminal::Keyboard& keyboard = *process_keyboard;
                std::string complaint;
                // Both parts go out in one write, so an answer can already be queued behind typed
                // keys when the wait starts.
                if (!Send(master, c.before + c.during)) return std::string("write");
                std::vector<int> parameters;
                // An expected answer gets a generous 5 seconds, since the wait ends as soon as it
                // comes. Where none is due the whole time passes, so it is kept to 100
                // milliseconds.
                bool answered = keyboard.AwaitDeviceAttributes(c.answered ? 5000 : 100, parameters);
                if (answered != c.answered) complaint += "answered; ";
                if (answered && parameters != c.parameters) complaint += "parameters; ";
                if (!Send(master, c.after)) return std::string("write");
                std::string keys = Keys(keyboard);
                if (keys != c.keys) complaint += "keys \"" + keys + "\"; ";
                return complaint;
              }))
        << c.what;
  }
}

TEST(DeviceAttributesAnswer, SplitAcrossReads) {
  EXPECT_EQ("", OnTerminal([](int master) {
              platform::ProcessEnd end;
                platform::CtrlC ctrl_c(end);
                auto process_keyboard = terminal::MakeProcessKeyboard(ctrl_c);
                terminal::Keyboard& keyboard = *process_keyboard;
              std::string complaint;
              std::vector<int> parameters;
              if (!Send(master, "k\x1b[?6")) return std::string("write");
              if (keyboard.AwaitDeviceAttributes(50, parameters)) complaint += "half an answer; ";
              // This completes the first answer after its wait has given up. It must be dropped
              // all the same, leaving only the k before it and the m after it.
              if (!Send(master, "3;4c" "m")) return std::string("write");
              if (Keys(keyboard) != "km") complaint += "keys; ";
              // Asked again, the next answer is awaited afresh.
              if (!Send(master, "\x1b[?62;4c")) return std::string("write");
              // The late answer carried 63 and this one carries 62, so the comparison also proves
              // that the earlier parameters were not handed out again.
              if (!keyboard.AwaitDeviceAttributes(5000, parameters) ||
                  parameters != std::vector<int>{62, 4})
                complaint += "the second answer; ";
              return complaint;
            }));
}

TEST(DeviceAttributesAnswer, NoTerminalNoWait) {
  EXPECT_EQ("", OnTerminal([](int) {
              int fds[2];
              if (pipe(fds) != 0) return std::string("pipe");
              // The pipe's write end stays open with nothing written, so it offers neither a byte
              // nor an end of input. Only the fact that descriptor 0 is no terminal can end the
              // call early.
              dup2(fds[0], 0);
              std::vector<int> parameters;
              platform::ProcessEnd end;
              platform::CtrlC ctrl_c(end);
              auto keyboard = terminal::MakeProcessKeyboard(ctrl_c);
              return std::string(keyboard->AwaitDeviceAttributes(60000, parameters)
                                     ? "answered from a pipe"
                                     : "");
            }));
}

}  // namespace
}  // namespace pixspool::testing
