// The printers' notices: posted under a mutex of their own, shown by the main loop.
#include "printer_app/printer_notices.h"

namespace pixspool::printer_app {

// Posts made before the next Show merge into one notice: the latest job and offline win, while an
// empty message leaves an earlier unshown one waiting. On a printer shown online, offline posted
// true and then false between two Shows changes nothing.
void PrinterNotices::Post(int printer_id, pappl_job_t* job, bool offline,
                          const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  Notice& notice = notices_[printer_id];
  notice.job = job;
  notice.offline = offline;
  if (!message.empty()) {
    notice.message = message;
    notice.message_new = true;
  }
}

void PrinterNotices::Withdraw(int printer_id, pappl_job_t* job) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = notices_.find(printer_id);
  // A late withdrawal must not clear the notice of a newer job that has since posted for the same
  // printer.
  if (found == notices_.end() || found->second.job != job) return;
  // The entry stays: its offline_shown lets a later post take the offline reason back.
  found->second.job = nullptr;
  found->second.message_new = false;
}

void PrinterNotices::Show(pappl_system_t* system) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (notices_.empty()) return;
  // Only printers the system still has: none is deleted while it is being iterated.
  papplSystemIteratePrinters(system, ShowOn, this);
}

// Show already holds mutex_, which must not be locked again here.
void PrinterNotices::ShowOn(pappl_printer_t* printer, void* data) {
  PrinterNotices& self = *static_cast<PrinterNotices*>(data);
  auto found = self.notices_.find(papplPrinterGetID(printer));
  if (found == self.notices_.end()) return;
  Notice& notice = found->second;
  if (notice.offline != notice.offline_shown) {
    if (notice.offline)
      papplPrinterSetReasons(printer, PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
    else
      papplPrinterSetReasons(printer, PAPPL_PREASON_NONE, PAPPL_PREASON_OFFLINE);
    notice.offline_shown = notice.offline;
  }
  if (notice.job != nullptr && notice.message_new) papplJobSetMessage(notice.job, "%s", notice.message.c_str());
  notice.message_new = false;
  // offline_shown is false here too, so a later post can start from a fresh entry.
  if (notice.job == nullptr && !notice.offline) self.notices_.erase(found);
}

}  // namespace pixspool::printer_app
