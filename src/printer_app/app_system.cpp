// The system callback: the server's settings read from its options, the system made from them,
// listeners on the asked addresses only, the drivers, the saved state in the user's directories.
#include "printer_app/app_system.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "printer_app/app_places.h"
#include "printer_app/client_watch.h"
#include "printer_app/picture_job.h"
#include "printer_app/raster_job.h"
#include "printer_app/state_file.h"
#include "printer_app/stop_signal.h"
#include "printer_app/text_job.h"
#include "printer_app/web_guard.h"

namespace pixspool::printer_app {
namespace {

/// The PWG service subtypes the printers are advertised with.
constexpr const char* kDnssdSubtypes = "_print,_universal";

/// The names of the log levels, from PAPPL_LOGLEVEL_DEBUG up.
constexpr const char* kLogLevels[] = {"debug", "info", "warn", "error", "fatal"};

bool ParseLogLevel(const char* name, pappl_loglevel_t& level) {
  for (int i = 0; i < static_cast<int>(sizeof kLogLevels / sizeof kLogLevels[0]); ++i) {
    if (std::strcmp(name, kLogLevels[i]) == 0) {
      level = static_cast<pappl_loglevel_t>(PAPPL_LOGLEVEL_DEBUG + i);
      return true;
    }
  }
  return false;
}

/// The comma-separated server-options: no-tls, raw-socket, no-web-interface.
platform::Status ParseServerOptions(const std::string& list, ServerSettings& settings) {
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string name = list.substr(start, comma - start);
    if (name == "no-tls")
      settings.tls = false;
    else if (name == "raw-socket")
      settings.raw_socket = true;
    else if (name == "no-web-interface")
      settings.web_interface = false;
    else if (!name.empty())
      return platform::Status::Failure("unknown server option '" + name + "'");
    start = comma + 1;
  }
  return {};
}

/// How long no job must have printed before the state is saved. PAPPL 1.3 saves it holding the
/// system's lock while it takes each printer's, and a Print-Job it refuses as busy (raster while
/// another job prints) holds the printer's lock while it takes the system's: the two together
/// deadlock. The state is therefore saved while no job prints, when no request is refused busy.
constexpr std::chrono::milliseconds kQuietBeforeSaving{1000};

/// The state saved now, so that a kill at any moment leaves the old file or the new one whole.
bool SaveStateNow(pappl_system_t* system, const AppContext& context) {
  const platform::Status saved =
      ReplaceStateFile(context.state_file, [system](const std::string& temporary) {
        return papplSystemSaveState(system, temporary.c_str());
      });
  if (!saved.Ok())
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "Unable to save the state: %s", saved.cause.c_str());
  return saved.Ok();
}

/// A change not saved yet saved once no job prints (or at once when the server stops).
bool SaveWhenQuiet(pappl_system_t* system, AppContext& context, bool stopping) {
  if (!context.state_changed) return true;
  if (!stopping && !context.turns.Idle(std::chrono::steady_clock::now(), kQuietBeforeSaving))
    return true;  // the timer saves it later
  context.state_changed = false;
  return SaveStateNow(system, context);
}

/// PAPPL's save callback, on the main loop's thread with none of its locks held.
bool SaveState(pappl_system_t* system, void* data) {
  AppContext& context = *static_cast<AppContext*>(data);
  context.state_changed = true;
  return SaveWhenQuiet(system, context, /*stopping=*/!papplSystemIsRunning(system));
}

/// The main loop's timer, each second: a change left unsaved while jobs printed is saved, and
/// the stop signals watched for the jobs, jobs held for their turn left with none before them,
/// silent clients dropped. It
/// also wakes PAPPL 1.3's run loop, which sleeps until its next event, so that a shutdown asked
/// for over IPP (the shutdown sub-command) does not wait for another client to come.
bool SaveLater(pappl_system_t* system, void* data) {
  WatchStopSignal();  // PAPPL's run loop has set its handlers by now
  AppContext& context = *static_cast<AppContext*>(data);
  context.order.ReleaseStranded(system);
  if (context.server_port > 0) {
    if (const int dropped = DropSilentClients(context.server_port, context.client_timeout))
      papplLog(system, PAPPL_LOGLEVEL_INFO, "Closed %d client connections silent for %lld seconds.",
               dropped, static_cast<long long>(context.client_timeout.count()));
  }
  SaveWhenQuiet(system, context, /*stopping=*/false);
  return true;
}

/// The directory a file is in.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

platform::Status ReadServerSettings(int num_options, cups_option_t* options,
                                    ServerSettings& settings) {
  auto option = [&](const char* name) { return cupsGetOption(name, num_options, options); };
  if (const char* value = option("listen-hostname")) settings.listen_hostname = value;
  if (const char* value = option("server-port")) {
    char* end = nullptr;
    errno = 0;
    const long port = std::strtol(value, &end, 10);
    if (*value == '\0' || *end != '\0' || errno != 0 || port < 1 || port > 65535)
      return platform::Status::Failure("bad server-port '" + std::string(value) + "' (1 to 65535)");
    settings.port = static_cast<int>(port);
  }
  if (const char* value = option("log-file")) settings.log_file = value;
  if (const char* value = option("log-level"); value && !ParseLogLevel(value, settings.log_level))
    return platform::Status::Failure("bad log-level '" + std::string(value) +
                                     "' (debug, info, warn, error or fatal)");
  if (const char* value = option("spool-directory")) settings.spool_directory = value;
  if (const char* value = option("server-hostname")) settings.server_hostname = value;
  if (const char* value = option("auth-service")) settings.auth_service = value;
  if (const char* value = option("admin-group")) settings.admin_group = value;
  settings.private_server = option("private-server") != nullptr;
  if (const char* value = option("server-options"); value != nullptr)
    if (platform::Status parsed = ParseServerOptions(value, settings); !parsed.Ok()) return parsed;
  // On loopback only, TLS protects nothing: and PAPPL would offer it for loopback addresses
  // without an ipps URI to go with it.
  if (settings.private_server || ListenNames(settings.listen_hostname).size() > 1)
    settings.tls = false;
  return {};
}

std::vector<std::string> ListenNames(const std::string& listen_hostname) {
  if (listen_hostname.empty() || listen_hostname == "*") return {""};
  if (strcasecmp(listen_hostname.c_str(), "localhost") == 0 || listen_hostname == "127.0.0.1" ||
      listen_hostname == "::1" || listen_hostname == "[::1]")
    return {"127.0.0.1", "::1"};
  return {listen_hostname};
}

pappl_system_t* CreateSystem(int num_options, cups_option_t* options, void* data) {
  AppContext& context = *static_cast<AppContext*>(data);
  ServerSettings settings;
  if (platform::Status read = ReadServerSettings(num_options, options, settings); !read.Ok()) {
    std::fprintf(stderr, "%s: %s\n", kAppName, read.cause.c_str());
    return nullptr;
  }
  const AppPlaces places = ChoosePlaces(context.environment, geteuid() == 0);
  const std::string spool =
      settings.spool_directory.empty() ? places.spool_directory : settings.spool_directory;
  for (const std::string& directory : {DirectoryOf(places.state_file), DirectoryOf(spool)}) {
    if (platform::Status made = MakeDirectories(directory); !made.Ok()) {
      std::fprintf(stderr, "%s: cannot make %s: %s\n", kAppName, directory.c_str(),
                   made.cause.c_str());
      return nullptr;
    }
  }
  pappl_soptions_t soptions = PAPPL_SOPTIONS_MULTI_QUEUE;
  if (settings.web_interface)
    soptions |= PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_SECURITY;
  // Queues are managed from other machines only with an authentication service to ask.
  if (settings.web_interface && !settings.auth_service.empty())
    soptions |= PAPPL_SOPTIONS_WEB_REMOTE;
  if (settings.tls && settings.web_interface) soptions |= PAPPL_SOPTIONS_WEB_TLS;
  if (!settings.tls) soptions |= PAPPL_SOPTIONS_NO_TLS;
  if (settings.raw_socket) soptions |= PAPPL_SOPTIONS_RAW_SOCKET;
  pappl_system_t* system = papplSystemCreate(
      soptions, kAppName, settings.port, kDnssdSubtypes, spool.c_str(), settings.log_file.c_str(),
      settings.log_level, settings.auth_service.empty() ? nullptr : settings.auth_service.c_str(),
      /*tls_only=*/false);
  if (system == nullptr) {
    std::fprintf(stderr, "%s: cannot create the printer system\n", kAppName);
    return nullptr;
  }
  if (!settings.admin_group.empty()) papplSystemSetAdminGroup(system, settings.admin_group.c_str());
  if (!settings.server_hostname.empty())
    papplSystemSetHostName(system, settings.server_hostname.c_str());
  if (!settings.private_server) {
    int listening = 0;
    for (const std::string& name : ListenNames(settings.listen_hostname))
      listening += papplSystemAddListeners(system, name.empty() ? nullptr : name.c_str()) ? 1 : 0;
    if (listening == 0) {
      std::fprintf(stderr, "%s: cannot listen on %s port %d: %s\n", kAppName,
                   settings.listen_hostname.empty() ? "every address"
                                                    : settings.listen_hostname.c_str(),
                   papplSystemGetHostPort(system), std::strerror(errno));
      papplSystemDelete(system);
      return nullptr;
    }
  }
  // JPEG, PNG and GIF pictures are read and fitted by the application itself, at each printer's
  // own dot grid; PAPPL's own filters would take every dot for a square one.
  for (const char* format : kPictureFormats)
    papplSystemAddMIMEFilter(system, format, kPrinterStreamFormat, JobCallback<PrintPicture>::Run,
                             nullptr);
  for (const char* format : kRasterFormats)
    papplSystemAddMIMEFilter(system, format, kPrinterStreamFormat, JobCallback<PrintRaster>::Run,
                             nullptr);
  // Text in the printer's own characters.
  papplSystemAddMIMEFilter(system, kTextFormat, kPrinterStreamFormat, JobCallback<PrintText>::Run,
                           nullptr);
  // The web pages that take changes behind the guard, before PAPPL adds its own.
  GuardSystemPages(system, settings.log_file != "-" && settings.log_file != "syslog");
  papplSystemSetPrinterDrivers(system, kModelCount, context.drivers.data(), DriverForDevice,
                               GuardPrinterPages, FillDriverData, data);
  context.state_file = places.state_file;
  context.server_port = papplSystemGetHostPort(system);
  papplSystemLoadState(system, context.state_file.c_str());
  // Started now, not a second from now (PAPPL's default): its first tick, in the run loop's
  // first turn, notes the stop signals for the jobs as soon as PAPPL has set its handlers.
  papplSystemAddTimerCallback(system, time(nullptr), /*interval=*/1, SaveLater, data);
  papplSystemSetSaveCallback(system, SaveState, data);
  return system;
}

}  // namespace pixspool::printer_app
