// The printers' state messages: the message and reasons shown for each note, the answer's
// attributes amended after their mark only; against the built server, ipptool and `status` (the
// message on a line of its own): a printer that takes no data and one that refuses the
// connection, each said and gone again, and an operator's pause left as PAPPL shows it.
#include "printer_app/printer_message.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/ipptool_files.h"
#include "support/loopback_port.h"
#include "support/printer_app_server.h"
#include "support/test_documents.h"

namespace pixspool::printer_app {
namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;
using testing::PrinterAppServer;
using testing::WaitUntil;
using testing::Quote;

constexpr char kUri[] = "socket://192.0.2.9:9100";

TEST(StateShownTest, EachNoteAndStateShowsItsMessage) {
  const auto now = steady_clock::now();
  struct Case {
    const char* what;
    PrinterNotes::Note note;
    ipp_pstate_t state;
    std::string message;
    bool offline;
  };
  const Case cases[] = {
      {"nothing noted, idle", {}, IPP_PSTATE_IDLE, "", false},
      {"nothing noted, printing", {}, IPP_PSTATE_PROCESSING, "", false},
      {"stalled 30 s", {now - seconds(30), false, ""}, IPP_PSTATE_PROCESSING,
       "The printer has taken no data for 30 seconds.", false},
      {"stalled under 2 s", {now - std::chrono::milliseconds(1500), false, ""}, IPP_PSTATE_PROCESSING,
       "The printer has taken no data for 1 second.", false},
      {"stopped by PAPPL: its device did not open", {}, IPP_PSTATE_STOPPED,
       "The printer cannot be reached at socket://192.0.2.9:9100; trying again every 5 seconds.",
       true},
      {"stopped by an operator", {std::nullopt, true, ""}, IPP_PSTATE_STOPPED, "", false},
      {"paused, then printing", {std::nullopt, true, ""}, IPP_PSTATE_PROCESSING, "", false},
      {"lost by its last job", {std::nullopt, false, "The printer closed the connection."},
       IPP_PSTATE_IDLE, "The printer closed the connection.", false},
      {"lost, then taking no data", {now - seconds(3), false, "The printer closed the connection."},
       IPP_PSTATE_PROCESSING, "The printer has taken no data for 3 seconds.", false},
  };
  for (const Case& c : cases) {
    const ShownState shown = StateShown(c.note, c.state, kUri, now);
    EXPECT_EQ(shown.message, c.message) << c.what;
    EXPECT_EQ(shown.offline, c.offline) << c.what;
  }
}

TEST(StateShownTest, OnlyAMessageBeyondPapplsFixedTextsIsShownByStatus) {
  for (const char* fixed : {"", "Idle.", "Printing.", "Stopped."})
    EXPECT_FALSE(SaysMoreThanTheState(fixed)) << fixed;
  EXPECT_TRUE(SaysMoreThanTheState("The printer has taken no data for 3 seconds."));
  EXPECT_TRUE(SaysMoreThanTheState("Stopped. Out of paper."));
}

TEST(PrinterNotesTest, EachPrinterKeepsItsOwnNotes) {
  PrinterNotes notes;
  const auto since = steady_clock::now();
  notes.StallBegins(1, since);
  notes.SetPaused(2, true);
  notes.StallEnds(3);  // never seen: nothing to end
  EXPECT_EQ(notes.Of(1).stalled_since, since);
  EXPECT_FALSE(notes.Of(1).paused);
  EXPECT_TRUE(notes.Of(2).paused);
  EXPECT_FALSE(notes.Of(2).stalled_since);
  EXPECT_FALSE(notes.Of(3).stalled_since);
  notes.StallEnds(1);
  notes.SetPaused(2, false);
  EXPECT_FALSE(notes.Of(1).stalled_since);
  EXPECT_FALSE(notes.Of(2).paused);
}

/// A printer's state attributes as PAPPL 1.3.1 adds them: its constant strings.
void AddState(ipp_t* ipp, const char* message, const std::vector<const char*>& reasons) {
  ippAddBoolean(ipp, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
  ippAddInteger(ipp, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_STOPPED);
  if (message != nullptr)
    ippAddString(ipp, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_TEXT), "printer-state-message",
                 nullptr, message);
  if (!reasons.empty())
    ippAddStrings(ipp, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), "printer-state-reasons",
                  static_cast<int>(reasons.size()), nullptr, reasons.data());
}

/// Each value of every attribute `name` in `ipp`, in order, joined by commas; attributes apart.
std::vector<std::string> Values(ipp_t* ipp, const char* name) {
  std::vector<std::string> found;
  for (ipp_attribute_t* a = ippFirstAttribute(ipp); a != nullptr; a = ippNextAttribute(ipp)) {
    if (ippGetName(a) == nullptr || std::string(ippGetName(a)) != name) continue;
    std::string values;
    for (int i = 0; i < ippGetCount(a); ++i)
      values += (i ? "," : "") + std::string(ippGetString(a, i, nullptr));
    found.push_back(values);
  }
  return found;
}

TEST(AmendStateAttributesTest, OnlyTheStateAfterTheMarkIsAmended) {
  // Two printers in one answer, as Get-Printers lists them: the first's state is left as it is.
  ipp_t* ipp = ippNew();
  AddState(ipp, "Stopped.", {"paused"});
  ippAddSeparator(ipp);
  ipp_attribute_t* mark = LastAttribute(ipp);
  AddState(ipp, "Stopped.", {"paused", "hold-new-jobs"});
  AmendStateAttributes(ipp, mark, IPP_TAG_PRINTER, {"The printer cannot be reached.", true});
  EXPECT_EQ(Values(ipp, "printer-state-message"),
            (std::vector<std::string>{"Stopped.", "The printer cannot be reached."}));
  EXPECT_EQ(Values(ipp, "printer-state-reasons"),
            (std::vector<std::string>{"paused", "offline,hold-new-jobs"}));
  ippDelete(ipp);
}

TEST(AmendStateAttributesTest, ReasonsShowOfflineOnceInPlaceOfPausedAndNone) {
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{"none"}, "offline"},
      {{"paused"}, "offline"},
      {{"offline"}, "offline"},
      {{"media-empty", "paused"}, "offline,media-empty"},
  };
  for (const auto& [reasons, shown] : cases) {
    ipp_t* ipp = ippNew();
    AddState(ipp, "Stopped.", reasons);
    AmendStateAttributes(ipp, nullptr, IPP_TAG_PRINTER, {"", true});
    EXPECT_EQ(Values(ipp, "printer-state-reasons"), std::vector<std::string>{shown}) << shown;
    EXPECT_EQ(Values(ipp, "printer-state-message"), std::vector<std::string>{"Stopped."});
    ippDelete(ipp);
  }
}

TEST(AmendStateAttributesTest, WhatWasNotAskedForIsNotAdded) {
  ipp_t* ipp = ippNew();
  AddState(ipp, nullptr, {});
  AmendStateAttributes(ipp, nullptr, IPP_TAG_PRINTER, {"The printer cannot be reached.", true});
  EXPECT_TRUE(Values(ipp, "printer-state-message").empty());
  EXPECT_TRUE(Values(ipp, "printer-state-reasons").empty());
  // An event notification's state is its own group's.
  ipp_t* event = ippNew();
  AddState(event, "Printing.", {"none"});
  AmendStateAttributes(event, nullptr, IPP_TAG_EVENT_NOTIFICATION, {"Taken no data.", false});
  EXPECT_EQ(Values(event, "printer-state-message"), std::vector<std::string>{"Printing."});
  ippDelete(ipp);
  ippDelete(event);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

/// A socket listening on 127.0.0.1 at `port`; -1 when it cannot be made.
int ListenAt(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(fd, 4) == 0)
    return fd;
  if (fd >= 0) close(fd);
  return -1;
}

/// A printer's state as ipptool's own get-printer-attributes.test shows it, and whether the test
/// passed.
struct IppState {
  bool passed = false;
  std::string state, message, reasons, output;
};

IppState StateOf(const PrinterAppServer& app, const std::string& name) {
  IppState shown;
  shown.passed = app.Ipptool(name, "-tv " + std::string(testing::kIpptoolTests) +
                                       "/get-printer-attributes.test",
                             &shown.output) == 0;
  auto value = [&](const std::string& attribute) {
    const std::regex line(attribute + " \\([a-zA-Z]+\\) = ([^\n]*)");
    std::smatch match;
    return std::regex_search(shown.output, match, line) ? match[1].str() : std::string();
  };
  shown.state = value("printer-state");
  shown.message = value("printer-state-message");
  shown.reasons = value("printer-state-reasons");
  return shown;
}

/// What `COMMAND -d NAME` of the server says.
std::string Said(const PrinterAppServer& app, const std::string& command, const std::string& name) {
  std::string out;
  app.Command(command + " -d " + name, &out);
  return out;
}

/// An ipptool file running `operation` (Pause-Printer, Resume-Printer) on the printer.
std::string PrinterOperationTest(const std::filesystem::path& dir, const std::string& operation) {
  const auto test = dir / (operation + ".test");
  std::ofstream(test) << "{\n NAME \"" << operation << "\"\n OPERATION " << operation << "\n"
                      << " GROUP operation-attributes-tag\n"
                         " ATTR charset attributes-charset utf-8\n"
                         " ATTR naturalLanguage attributes-natural-language en\n"
                         " ATTR uri printer-uri $uri\n ATTR name requesting-user-name $user\n"
                         " STATUS successful-ok\n}\n";
  return test.string();
}

TEST(PrinterMessageServerTest, APrinterThatTakesNoDataSaysSoUntilItTakesDataAgain) {
  PrinterAppServer app({"PIXSPOOL_PRINTER_TIMEOUT=1"});
  ASSERT_TRUE(app.Ok()) << app.Error();
  testing::StallingListener printer;
  ASSERT_EQ(app.AddPrinter("p", "epson", printer.DeviceUri()), "");
  // Black on the Epson: bit images that do not shrink, far more than the printer's window.
  const std::string page = testing::Picture(1200, 1500, 0, 0, 1200, 1500, true, app.Dir());
  printer.SetReading(false);
  std::string out;
  ASSERT_EQ(app.Command("submit -d p " + Quote(page), &out), 0) << out;
  IppState shown;
  const std::regex stalled("The printer has taken no data for [0-9]+ seconds?\\.");
  ASSERT_TRUE(WaitUntil([&] {
    shown = StateOf(app, "p");
    return std::regex_match(shown.message, stalled);
  }, 15)) << shown.output;
  EXPECT_TRUE(shown.passed) << shown.output;
  EXPECT_EQ(shown.state, "processing");
  EXPECT_EQ(shown.reasons, "offline");
  out = Said(app, "status", "p");
  EXPECT_TRUE(Has(out, "offline")) << out;
  EXPECT_TRUE(std::regex_search(out, stalled)) << "the message on a line of its own: " << out;
  // The seconds count on while it takes nothing.
  ASSERT_TRUE(WaitUntil([&] {
    const IppState later = StateOf(app, "p");
    return later.message != shown.message && std::regex_match(later.message, stalled);
  }, 5)) << StateOf(app, "p").output;

  printer.SetReading(true);
  ASSERT_TRUE(WaitUntil([&] { return Has(Said(app, "jobs", "p"), "completed"); },
                        30))
      << Said(app, "jobs", "p");
  shown = StateOf(app, "p");
  EXPECT_TRUE(shown.passed) << shown.output;
  EXPECT_EQ(shown.message, "Idle.");
  EXPECT_EQ(shown.reasons, "none");
  out = Said(app, "status", "p");
  EXPECT_FALSE(Has(out, "offline")) << out;
  EXPECT_FALSE(Has(out, "taken no data")) << out;
}

TEST(PrinterMessageServerTest, APrinterThatRefusesTheConnectionIsOfflineUntilItAnswers) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  const int port = testing::FreeLoopbackPort();  // nothing listens there yet
  ASSERT_NE(port, 0);
  const std::string uri = "socket://127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(app.AddPrinter("p", "la50", uri), "");

  // An operator's pause shows as PAPPL shows it, and is forgotten once resumed.
  std::string out;
  ASSERT_EQ(app.Ipptool("p", Quote(PrinterOperationTest(app.Dir(), "Pause-Printer")), &out), 0)
      << out;
  IppState shown = StateOf(app, "p");
  EXPECT_EQ(shown.state, "stopped");
  EXPECT_EQ(shown.message, "Stopped.");
  EXPECT_EQ(shown.reasons, "paused");
  EXPECT_FALSE(Has(Said(app, "status", "p"), "reached")) << Said(app, "status", "p");
  ASSERT_EQ(app.Ipptool("p", Quote(PrinterOperationTest(app.Dir(), "Resume-Printer")), &out), 0)
      << out;
  EXPECT_EQ(StateOf(app, "p").message, "Idle.");

  const std::string picture = testing::Picture(240, 120, 60, 30, 120, 60, true, app.Dir());
  ASSERT_EQ(app.Command("submit -d p " + Quote(picture), &out), 0) << out;
  const std::string unreachable =
      "The printer cannot be reached at " + uri + "; trying again every 5 seconds.";
  ASSERT_TRUE(WaitUntil([&] {
    shown = StateOf(app, "p");
    return shown.message == unreachable;
  }, 10)) << shown.output;
  EXPECT_TRUE(shown.passed) << shown.output;
  EXPECT_EQ(shown.reasons, "offline");
  out = Said(app, "status", "p");
  EXPECT_TRUE(Has(out, "offline")) << out;
  EXPECT_TRUE(Has(out, "\n" + unreachable + "\n")) << "the message on a line of its own: " << out;
  EXPECT_TRUE(Has(Said(app, "jobs", "p"), "processing")) << Said(app, "jobs", "p");
  // Nobody paused it: a resume leaves it as it is (PAPPL would show it idle while it waits).
  ASSERT_EQ(app.Ipptool("p", Quote(PrinterOperationTest(app.Dir(), "Resume-Printer")), &out), 0)
      << out;
  shown = StateOf(app, "p");
  EXPECT_EQ(shown.state, "stopped");
  EXPECT_EQ(shown.message, unreachable);

  // The printer answers: the kernel takes the connection and the job's few kilobytes without an
  // accept, and PAPPL's next try opens the device.
  const int listener = ListenAt(port);
  ASSERT_GE(listener, 0) << "port " << port << " taken meanwhile";
  EXPECT_TRUE(WaitUntil([&] { return Has(Said(app, "jobs", "p"), "completed"); },
                        15))
      << Said(app, "jobs", "p");
  shown = StateOf(app, "p");
  EXPECT_EQ(shown.message, "Idle.");
  EXPECT_EQ(shown.reasons, "none");
  EXPECT_FALSE(Has(Said(app, "status", "p"), "reached")) << Said(app, "status", "p");
  close(listener);
}

}  // namespace
}  // namespace pixspool::printer_app
