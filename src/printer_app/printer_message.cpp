// The printers' state messages: the notes, the state shown from them, the answer's attributes
// amended, and the library's functions stood in for. The stand-ins run where PAPPL holds the
// printer's lock (read or write) or the system's: they take none of PAPPL's locks, reading the
// printer only through its lock-free getters, and take only the notes' own lock.
#include "printer_app/printer_message.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "printer_app/job_device.h"
#include "printer_app/library_definition.h"
#include "printer_app/models.h"

namespace pixspool::printer_app {
namespace {

/// The IPP keyword of the reason shown for a printer that cannot be reached, and the two it
/// stands in for: an operator's pause, and no reason at all.
constexpr const char* kOfflineReason = "offline";
constexpr const char* kPausedReason = "paused";
constexpr const char* kNoReason = "none";

/// PAPPL 1.3.1's printer-state-message for each printer state, idle, processing and stopped.
constexpr const char* kPapplStateMessages[] = {"Idle.", "Printing.", "Stopped."};

/// The notes of one of the application's printers, reached through its driver data; nullptr for
/// a printer of another driver or one made before the notes were given.
PrinterNotes* NotesOf(pappl_printer_t* printer) {
  if (printer == nullptr || FindModel(papplPrinterGetDriverName(printer)) == nullptr)
    return nullptr;
  pappl_pr_driver_data_t driver;
  papplPrinterGetDriverData(printer, &driver);
  const auto* settings = static_cast<const RasterSettings*>(driver.extension);
  return settings == nullptr ? nullptr : settings->notes;
}

bool Named(ipp_attribute_t* attribute, const char* name) {
  const char* its = ippGetName(attribute);
  return its != nullptr && std::strcmp(its, name) == 0;
}

/// printer-state-reasons' values with offline in place of paused and none.
std::vector<std::string> OfflineReasons(ipp_attribute_t* reasons) {
  std::vector<std::string> values = {kOfflineReason};
  for (int i = 0; i < ippGetCount(reasons); ++i) {
    const char* value = ippGetString(reasons, i, nullptr);
    if (value == nullptr || std::strcmp(value, kOfflineReason) == 0 ||
        std::strcmp(value, kPausedReason) == 0 || std::strcmp(value, kNoReason) == 0)
      continue;
    values.emplace_back(value);
  }
  return values;
}

}  // namespace

void PrinterNotes::StallBegins(int printer_id, std::chrono::steady_clock::time_point since) {
  std::lock_guard<std::mutex> lock(mutex_);
  notes_[printer_id].stalled_since = since;
}

void PrinterNotes::StallEnds(int printer_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const auto note = notes_.find(printer_id); note != notes_.end())
    note->second.stalled_since.reset();
}

void PrinterNotes::SetLost(int printer_id, const std::string& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  notes_[printer_id].lost = why;
}

void PrinterNotes::SetPaused(int printer_id, bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  notes_[printer_id].paused = paused;
}

PrinterNotes::Note PrinterNotes::Of(int printer_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto note = notes_.find(printer_id);
  return note == notes_.end() ? Note{} : note->second;
}

ShownState StateShown(const PrinterNotes::Note& note, ipp_pstate_t state,
                      const std::string& device_uri, std::chrono::steady_clock::time_point now) {
  if (note.stalled_since) {
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - *note.stalled_since).count();
    return {seconds <= 1 ? std::string("The printer has taken no data for 1 second.")
                         : "The printer has taken no data for " + std::to_string(seconds) +
                               " seconds.",
            false};
  }
  if (state == IPP_PSTATE_STOPPED && !note.paused)
    return {"The printer cannot be reached at " + device_uri + "; trying again every " +
                std::to_string(kDeviceRetrySeconds) + " seconds.",
            true};
  if (!note.lost.empty()) return {note.lost, false};
  return {};
}

bool SaysMoreThanTheState(const std::string& message) {
  if (message.empty()) return false;
  for (const char* fixed : kPapplStateMessages)
    if (message == fixed) return false;
  return true;
}

ipp_attribute_t* LastAttribute(ipp_t* ipp) {
  ipp_attribute_t* last = nullptr;
  for (ipp_attribute_t* attribute = ippFirstAttribute(ipp); attribute != nullptr;
       attribute = ippNextAttribute(ipp))
    last = attribute;
  return last;
}

void AmendStateAttributes(ipp_t* ipp, ipp_attribute_t* mark, ipp_tag_t group_tag,
                          const ShownState& shown) {
  if (shown.message.empty() && !shown.offline) return;
  ipp_attribute_t* message = nullptr;
  ipp_attribute_t* reasons = nullptr;
  bool after_mark = mark == nullptr;
  for (ipp_attribute_t* attribute = ippFirstAttribute(ipp); attribute != nullptr;
       attribute = ippNextAttribute(ipp)) {
    if (!after_mark) {
      after_mark = attribute == mark;
      continue;
    }
    if (ippGetGroupTag(attribute) != group_tag) continue;
    if (Named(attribute, "printer-state-message")) message = attribute;
    if (Named(attribute, "printer-state-reasons")) reasons = attribute;
  }
  // PAPPL's values may be its constant strings: each attribute is made again, its text copied.
  if (message != nullptr && !shown.message.empty()) {
    ippDeleteAttribute(ipp, message);
    ippAddString(ipp, group_tag, IPP_TAG_TEXT, "printer-state-message", nullptr,
                 shown.message.c_str());
  }
  if (reasons != nullptr && shown.offline) {
    const std::vector<std::string> values = OfflineReasons(reasons);
    std::vector<const char*> texts;
    for (const std::string& value : values) texts.push_back(value.c_str());
    ippDeleteAttribute(ipp, reasons);
    ippAddStrings(ipp, group_tag, IPP_TAG_KEYWORD, "printer-state-reasons",
                  static_cast<int>(texts.size()), nullptr, texts.data());
  }
}

void NoteStall(pappl_job_t* job, bool stalled, std::chrono::seconds limit) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  PrinterNotes* notes = NotesOf(printer);
  if (notes == nullptr) return;
  if (stalled)
    notes->StallBegins(papplPrinterGetID(printer), std::chrono::steady_clock::now() - limit);
  else
    notes->StallEnds(papplPrinterGetID(printer));
}

void NoteLost(pappl_job_t* job, const std::string& why) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  if (PrinterNotes* notes = NotesOf(printer)) notes->SetLost(papplPrinterGetID(printer), why);
}

}  // namespace pixspool::printer_app

// PAPPL's own for its sub-commands: the connection to the server or a printer's URI, and the
// printer-uri of a printer by name with its resource.
extern "C" http_t* _papplMainloopConnect(const char* base_name, bool auto_start);
extern "C" http_t* _papplMainloopConnectURI(const char* base_name, const char* printer_uri,
                                            char* resource, size_t resource_size);
extern "C" void _papplMainloopAddPrinterURI(ipp_t* request, const char* printer_name,
                                            char* resource, size_t resource_size);

namespace {

using ShowStatus = int (*)(const char*, int, cups_option_t*);
using CopyState = void (*)(pappl_printer_t*, ipp_tag_t, ipp_t*, pappl_client_t*, cups_array_t*);
using PrinterCall = void (*)(pappl_printer_t*);

}  // namespace

/// PAPPL's printer-state, -message and -reasons for a printer into `ipp`, amended by the notes.
extern "C" void _papplPrinterCopyStateNoLock(pappl_printer_t* printer, ipp_tag_t group_tag,
                                             ipp_t* ipp, pappl_client_t* client,
                                             cups_array_t* requested) {
  using namespace pixspool::printer_app;
  static const auto library = pixspool::printer_app::LibraryDefinition<CopyState>("_papplPrinterCopyStateNoLock");
  if (library == nullptr) return;
  ipp_attribute_t* mark = LastAttribute(ipp);
  library(printer, group_tag, ipp, client, requested);
  const PrinterNotes* notes = NotesOf(printer);
  if (notes == nullptr) return;
  // Called from C: running out of memory leaves PAPPL's own answer.
  try {
    AmendStateAttributes(ipp, mark, group_tag,
                         StateShown(notes->Of(papplPrinterGetID(printer)),
                                    papplPrinterGetState(printer),
                                    papplPrinterGetDeviceURI(printer),
                                    std::chrono::steady_clock::now()));
  } catch (...) {
  }
}

namespace {

/// printer-state-message of the printer `status` is asked about (`-d NAME` or a printer's URI),
/// as the server answers it; empty for the system's status or when there is no answer.
std::string AskedPrinterMessage(const char* base_name, int num_options, cups_option_t* options) {
  const char* printer_uri = cupsGetOption("printer-uri", num_options, options);
  const char* printer_name = cupsGetOption("printer-name", num_options, options);
  if (printer_uri == nullptr && printer_name == nullptr) return "";
  char resource[1024] = "/";
  http_t* http = printer_uri != nullptr
                     ? _papplMainloopConnectURI(base_name, printer_uri, resource, sizeof resource)
                     : _papplMainloopConnect(base_name, false);
  if (http == nullptr) return "";
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  if (printer_uri != nullptr)
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri);
  else
    _papplMainloopAddPrinterURI(request, printer_name, resource, sizeof resource);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-state-message");
  ipp_t* response = cupsDoRequest(http, request, resource);
  const char* text =
      ippGetString(ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT), 0, nullptr);
  std::string message = text != nullptr ? text : "";
  ippDelete(response);
  httpClose(http);
  return message;
}

}  // namespace

/// The `status` sub-command: PAPPL's line, then what a printer's state message says beyond it.
extern "C" int _papplMainloopShowStatus(const char* base_name, int num_options,
                                        cups_option_t* options) {
  static const auto library = pixspool::printer_app::LibraryDefinition<ShowStatus>("_papplMainloopShowStatus");
  if (library == nullptr) return 1;
  const int shown = library(base_name, num_options, options);
  if (shown != 0) return shown;
  try {
    const std::string message = AskedPrinterMessage(base_name, num_options, options);
    if (pixspool::printer_app::SaysMoreThanTheState(message)) std::printf("%s\n", message.c_str());
  } catch (...) {
  }
  return shown;
}

/// An operator's pause, noted before PAPPL stops the printer, so that no answer in between shows
/// it unreachable.
extern "C" void papplPrinterPause(pappl_printer_t* printer) {
  static const auto library = pixspool::printer_app::LibraryDefinition<PrinterCall>("papplPrinterPause");
  if (library == nullptr) return;
  if (pixspool::printer_app::PrinterNotes* notes = pixspool::printer_app::NotesOf(printer)) {
    try {
      notes->SetPaused(papplPrinterGetID(printer), true);
    } catch (...) {
    }
  }
  library(printer);
}

/// The resume, its pause forgotten once PAPPL has started the printer again. A printer stopped
/// with no pause is PAPPL's wait for a device that does not open: there is no pause to resume,
/// and PAPPL would show the printer idle while its job still waits, so it is left as it is.
extern "C" void papplPrinterResume(pappl_printer_t* printer) {
  static const auto library = pixspool::printer_app::LibraryDefinition<PrinterCall>("papplPrinterResume");
  if (library == nullptr) return;
  pixspool::printer_app::PrinterNotes* notes = pixspool::printer_app::NotesOf(printer);
  try {
    if (notes != nullptr && papplPrinterGetState(printer) == IPP_PSTATE_STOPPED &&
        !notes->Of(papplPrinterGetID(printer)).paused)
      return;
  } catch (...) {
  }
  library(printer);
  if (notes != nullptr) {
    try {
      notes->SetPaused(papplPrinterGetID(printer), false);
    } catch (...) {
    }
  }
}
