// The web interface's guard: changes from this machine only, and no DNS-SD browsing without it.
#include "printer_app/web_guard.h"

#include <avahi-client/client.h>
#include <avahi-common/simple-watch.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace pixspool::printer_app {
namespace {

/// One of PAPPL's pages that takes changes.
struct Page {
  const char* path;         // the system's path, or the path under the printer's own
  const char* function;     // PAPPL's function that serves it, as its library exports it
  pappl_soptions_t needs;   // the options PAPPL adds the page with
  bool browses;             // lists network printers by DNS-SD
};

/// The system's pages that take changes. ("/network-wifi" comes only with Wi-Fi callbacks, which
/// the application never sets.)
constexpr Page kSystemPages[] = {
    {"/addprinter", "_papplSystemWebAddPrinter", PAPPL_SOPTIONS_MULTI_QUEUE, true},
    {"/config", "_papplSystemWebConfig", PAPPL_SOPTIONS_MULTI_QUEUE, false},
    {"/network", "_papplSystemWebNetwork", PAPPL_SOPTIONS_WEB_NETWORK, false},
    {"/security", "_papplSystemWebSecurity", PAPPL_SOPTIONS_WEB_SECURITY, false},
    {"/logs", "_papplSystemWebLogs", PAPPL_SOPTIONS_WEB_LOG, false},
    {"/tls-install-crt", "_papplSystemWebTLSInstall", PAPPL_SOPTIONS_WEB_TLS, false},
    {"/tls-new-crt", "_papplSystemWebTLSNew", PAPPL_SOPTIONS_WEB_TLS, false},
    {"/tls-new-csr", "_papplSystemWebTLSNew", PAPPL_SOPTIONS_WEB_TLS, false},
};

/// A printer's pages that take changes; "" is its home page, whose actions (pause, resume, hold
/// and release new jobs, set as default, identify, test page) PAPPL takes with no check at all.
constexpr Page kPrinterPages[] = {
    {"", "_papplPrinterWebHome", PAPPL_SOPTIONS_NONE, false},
    {"cancelall", "_papplPrinterWebCancelAllJobs", PAPPL_SOPTIONS_NONE, false},
    {"delete", "_papplPrinterWebDelete", PAPPL_SOPTIONS_MULTI_QUEUE, false},
    {"config", "_papplPrinterWebConfig", PAPPL_SOPTIONS_NONE, false},
    {"jobs", "_papplPrinterWebJobs", PAPPL_SOPTIONS_NONE, false},
    {"media", "_papplPrinterWebMedia", PAPPL_SOPTIONS_NONE, false},
    {"printing", "_papplPrinterWebDefaults", PAPPL_SOPTIONS_NONE, false},
};

/// What PAPPL's page functions are: they take the client and the system or printer.
using PageFunction = void (*)(pappl_client_t* client, void* data);

/// Answers `code` with a short page saying `why`; false: the connection is closed, since the
/// request's form was never read.
bool Refuse(pappl_client_t* client, http_status_t code, const char* why) {
  papplLogClient(client, PAPPL_LOGLEVEL_WARN, "%s %s refused: %s",
                 httpStateString(papplClientGetMethod(client)), papplClientGetURI(client), why);
  if (!papplClientRespond(client, code, nullptr, "text/html", 0, 0)) return false;
  papplClientHTMLHeader(client, httpStatus(code), 0);
  papplClientHTMLPrintf(client,
                        "    <div class=\"content\">\n"
                        "      <div class=\"row\">\n"
                        "        <div class=\"col-12\">\n"
                        "          <h1 class=\"title\">%s</h1>\n"
                        "          <p>%s</p>\n"
                        "        </div>\n"
                        "      </div>\n"
                        "    </div>\n",
                        httpStatus(code), why);
  papplClientHTMLFooter(client);
  return false;
}

/// Runs `page` for `client` when it may, else refuses it.
bool ServePage(const Page& page, pappl_client_t* client, void* data) {
  const http_state_t method = papplClientGetMethod(client);
  const http_addr_t* address = httpGetAddress(papplClientGetHTTP(client));
  if (!MayRunPage(method, address)) {
    // With an authentication service, PAPPL's own check decides (its printer home page makes none).
    if (papplSystemGetAuthService(papplClientGetSystem(client)) == nullptr)
      return Refuse(client, HTTP_STATUS_FORBIDDEN,
                    "Changes are taken only from this machine itself.");
    if (const http_status_t authorized = papplClientIsAuthorized(client);
        authorized != HTTP_STATUS_CONTINUE) {
      papplClientRespond(client, authorized, nullptr, nullptr, 0, 0);
      return false;
    }
  }
  if (page.browses && !DnssdAvailable())
    return Refuse(client, HTTP_STATUS_SERVICE_UNAVAILABLE,
                  "Finding network printers needs avahi-daemon, which is not running. Add the "
                  "printer with the add sub-command (pixspool-printer-app add -d NAME -m DRIVER -v "
                  "DEVICE-URI) instead.");
  void* function = dlsym(RTLD_DEFAULT, page.function);
  if (function == nullptr) {
    papplLogClient(client, PAPPL_LOGLEVEL_ERROR, "No page function %s.", page.function);
    papplClientRespond(client, HTTP_STATUS_NOT_FOUND, nullptr, nullptr, 0, 0);
    return false;
  }
  // The connection stays open only for a client that keeps it (not HTTP/1.0, which knows the
  // page's end only when it closes, nor "Connection: close", a field the answer clears).
  http_t* http = papplClientGetHTTP(client);
  const bool closing = strcasecmp(httpGetField(http, HTTP_FIELD_CONNECTION), "close") == 0;
  reinterpret_cast<PageFunction>(function)(client, data);
  return !closing && httpGetKeepAlive(http) == HTTP_KEEPALIVE_ON;
}

template <const auto& kPages, size_t kIndex>
bool GuardedPage(pappl_client_t* client, void* data) {
  return ServePage(kPages[kIndex], client, data);
}

/// The guard's resource callback for each page of `kPages`, in its order.
template <const auto& kPages, size_t... kIndex>
constexpr std::array<pappl_resource_cb_t, sizeof...(kIndex)> MakeGuards(
    std::index_sequence<kIndex...>) {
  return {GuardedPage<kPages, kIndex>...};
}

constexpr auto kSystemGuards =
    MakeGuards<kSystemPages>(std::make_index_sequence<std::size(kSystemPages)>());
constexpr auto kPrinterGuards =
    MakeGuards<kPrinterPages>(std::make_index_sequence<std::size(kPrinterPages)>());

bool HasOptions(pappl_soptions_t options, pappl_soptions_t needs) {
  return (options & needs) == needs;
}

}  // namespace

bool IsFromThisMachine(const http_addr_t* address) {
  if (address == nullptr) return false;
  switch (address->addr.sa_family) {
    case AF_LOCAL:
      return true;
    case AF_INET:
      return (ntohl(address->ipv4.sin_addr.s_addr) >> 24) == 127;
    case AF_INET6: {
      const in6_addr& ip = address->ipv6.sin6_addr;
      if (IN6_IS_ADDR_LOOPBACK(&ip)) return true;
      return IN6_IS_ADDR_V4MAPPED(&ip) && ip.s6_addr[12] == 127;
    }
    default:
      return false;
  }
}

bool MayRunPage(http_state_t method, const http_addr_t* address) {
  return method == HTTP_STATE_GET || method == HTTP_STATE_HEAD || IsFromThisMachine(address);
}

bool DnssdAvailable() {
  AvahiSimplePoll* poll = avahi_simple_poll_new();
  if (poll == nullptr) return false;
  int error = 0;
  // Made as PAPPL makes its own: null without D-Bus (a browser on it asserts); still connecting
  // without the daemon (a browser on it fails, and PAPPL 1.3.1 then keeps its DNS-SD lock).
  AvahiClient* client = avahi_client_new(avahi_simple_poll_get(poll), AVAHI_CLIENT_NO_FAIL,
                                         [](AvahiClient*, AvahiClientState, void*) {}, nullptr,
                                         &error);
  const bool available = client != nullptr &&
                         avahi_client_get_state(client) != AVAHI_CLIENT_CONNECTING &&
                         avahi_client_get_state(client) != AVAHI_CLIENT_FAILURE;
  if (client != nullptr) avahi_client_free(client);
  avahi_simple_poll_free(poll);
  return available;
}

void GuardSystemPages(pappl_system_t* system, bool logs_page) {
  const pappl_soptions_t options = papplSystemGetOptions(system);
  if (!HasOptions(options, PAPPL_SOPTIONS_WEB_INTERFACE)) return;
  for (size_t i = 0; i < std::size(kSystemPages); ++i) {
    const Page& page = kSystemPages[i];
    if (!HasOptions(options, page.needs)) continue;
    if (page.needs == PAPPL_SOPTIONS_WEB_LOG && !logs_page) continue;
    papplSystemAddResourceCallback(system, page.path, "text/html", kSystemGuards[i], system);
  }
}

void GuardPrinterPages(pappl_printer_t* printer, void* data) {
  (void)data;
  const pappl_soptions_t options = papplSystemGetOptions(papplPrinterGetSystem(printer));
  if (!HasOptions(options, PAPPL_SOPTIONS_WEB_INTERFACE)) return;
  for (size_t i = 0; i < std::size(kPrinterPages); ++i) {
    const Page& page = kPrinterPages[i];
    if (!HasOptions(options, page.needs)) continue;
    char path[1024];
    papplPrinterGetPath(printer, page.path, path, sizeof path);
    papplSystemAddResourceCallback(papplPrinterGetSystem(printer), path, "text/html",
                                   kPrinterGuards[i], printer);
  }
}

}  // namespace pixspool::printer_app
