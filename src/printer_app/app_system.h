#pragma once
// The printer application's system: the server's options, where it listens, where it keeps its
// state and spool, who may change its configuration.
#include <pappl/pappl.h>

#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/status.h"
#include "printer_app/drivers.h"
#include "printer_app/raster_job.h"

namespace pixspool::printer_app {

/// What the program's main hands the system callback.
struct AppContext {
  platform::Environment& environment;
  DriverTable drivers;     // PAPPL keeps pointers into it while the program runs
  RasterSettings raster;   // each printer's driver data points at it
  std::string state_file;  // set by CreateSystem; the save callback writes it
  DeviceTurns turns;       // raster.turns points at it
  bool state_changed = false;  // a change not saved yet, for the main loop's thread only
};

/// What `server -o NAME=VALUE` asks for.
struct ServerSettings {
  std::string listen_hostname;  // empty: every address
  int port = 0;                 // 0: one PAPPL chooses
  std::string log_file = "-";   // "-": standard error; "syslog"; or a file
  pappl_loglevel_t log_level = PAPPL_LOGLEVEL_WARN;
  std::string spool_directory;  // empty: the application's own
  std::string server_hostname;
  std::string auth_service;  // a PAM service; empty: configuration from this machine only
  std::string admin_group;
  bool private_server = false;  // started by a sub-command: the local socket only
  bool tls = true;  // off for loopback-only servers, which nothing reaches from outside
  bool raw_socket = false;
  bool web_interface = true;
};

/// Reads the server's options (listen-hostname, server-port, log-file, log-level,
/// spool-directory, server-hostname, auth-service, admin-group, private-server, server-options:
/// no-tls, raw-socket, no-web-interface); a failure naming the bad option.
platform::Status ReadServerSettings(int num_options, cups_option_t* options,
                                    ServerSettings& settings);

/// The listener names for a listen-hostname: "localhost" (and the loopback addresses) become
/// "127.0.0.1" and "::1", so no name resolution can widen them; "" and "*" become "" (every
/// address); any other name is kept.
std::vector<std::string> ListenNames(const std::string& listen_hostname);

/// PAPPL's system callback (`data` is the AppContext): the system for the settings, its
/// listeners, drivers and saved state; nullptr after a message on standard error.
pappl_system_t* CreateSystem(int num_options, cups_option_t* options, void* data);

}  // namespace pixspool::printer_app
