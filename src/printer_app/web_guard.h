#pragma once
// The web interface's guard: its pages that change anything run a change only for a client on
// this machine, and the page that browses for network printers answers an error without DNS-SD.
//
// PAPPL 1.3.1 lets every client post to its web forms when no authentication service is named,
// and has no hook that runs before a page; a page added at a path before PAPPL adds its own
// takes that path. So the guard puts its own page at each path of PAPPL's that takes changes,
// and runs PAPPL's page (found by its function's name) for the requests that may run it.
#include <cups/http.h>
#include <pappl/pappl.h>

namespace pixspool::printer_app {

/// True for a client on this machine: the local domain socket or a loopback address (127.0.0.0/8,
/// ::1, and both as IPv4-mapped IPv6); false for every other address and for none.
bool IsFromThisMachine(const http_addr_t* address);

/// True when a request with `method` from `address` may run a page: reading (GET, HEAD) from
/// anywhere, anything else only from this machine.
bool MayRunPage(http_state_t method, const http_addr_t* address);

/// True when avahi-daemon answers a DNS-SD client made as PAPPL makes its own; PAPPL's browsing
/// for network printers asserts (and aborts the server) or hangs its DNS-SD without it.
bool DnssdAvailable();

/// Puts the guard at the system's own pages that take changes (adding printers, the system's
/// configuration, the password, the log level, TLS certificates), as far as `system`'s options
/// have PAPPL add them; `logs_page`: PAPPL shows its log (the log goes to a file). Call before
/// papplSystemRun, which adds PAPPL's pages only where no page is.
void GuardSystemPages(pappl_system_t* system, bool logs_page);

/// PAPPL's printer creation callback (`data` unused): puts the guard at the new printer's pages
/// that take changes (its home page's actions, cancel all, delete, configuration, jobs, media,
/// printing defaults) before PAPPL adds its own; PAPPL removes them with the printer.
void GuardPrinterPages(pappl_printer_t* printer, void* data);

}  // namespace pixspool::printer_app
