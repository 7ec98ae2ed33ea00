// The web interface's guard: which clients count as this machine; the web forms and IPP's admin
// operations refused from a network namespace's address and taken from loopback; every page
// answering, the server still up, without avahi-daemon.
#include "printer_app/web_guard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/printer_app_server.h"
#include "support/private_cupsd.h"
#include "support/temp_dir.h"

namespace pixspool::printer_app {
namespace {

using testing::PrinterAppServer;
using testing::PrinterListener;
using testing::Exchange;
using testing::RunShell;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

http_addr_t Address(const char* text) {
  http_addr_t address{};
  if (std::strcmp(text, "local") == 0) {
    address.un.sun_family = AF_LOCAL;
  } else if (inet_pton(AF_INET, text, &address.ipv4.sin_addr) == 1) {
    address.ipv4.sin_family = AF_INET;
  } else {
    EXPECT_EQ(inet_pton(AF_INET6, text, &address.ipv6.sin6_addr), 1) << text;
    address.ipv6.sin6_family = AF_INET6;
  }
  return address;
}

TEST(WebGuardTest, ThisMachineIsTheLocalSocketAndLoopbackOnly) {
  const struct {
    const char* address;
    bool here;
  } cases[] = {
      {"local", true},          {"127.0.0.1", true},      {"127.1.2.3", true},
      {"::1", true},            {"::ffff:127.0.0.1", true}, {"10.99.0.2", false},
      {"192.168.1.20", false},  {"128.0.0.1", false},     {"126.255.255.255", false},
      {"::ffff:10.99.0.2", false}, {"fe80::1", false},    {"::", false},
      {"0.0.0.0", false},       {"::2", false},
  };
  for (const auto& c : cases) {
    const http_addr_t address = Address(c.address);
    EXPECT_EQ(IsFromThisMachine(&address), c.here) << c.address;
    // Reading is open to every client; anything else only to this machine.
    EXPECT_TRUE(MayRunPage(HTTP_STATE_GET, &address)) << c.address;
    EXPECT_TRUE(MayRunPage(HTTP_STATE_HEAD, &address)) << c.address;
    EXPECT_EQ(MayRunPage(HTTP_STATE_POST, &address), c.here) << c.address;
    EXPECT_EQ(MayRunPage(HTTP_STATE_PUT, &address), c.here) << c.address;
  }
  EXPECT_FALSE(IsFromThisMachine(nullptr));
  EXPECT_FALSE(MayRunPage(HTTP_STATE_POST, nullptr));
}


/// A browser at one address: GETs a page, then posts its form with the session token the page
/// gave, as a browser submits it.
struct Browser {
  std::string host;  // the server's address as this browser reaches it
  int port;

  std::string Get(const std::string& path) const {
    return Exchange(host, port, "GET " + path + " HTTP/1.0\r\nHost: " + HostField() +
                                    "\r\nConnection: close\r\n\r\n");
  }
  /// Posts `fields` (name=value&...) to `path`'s form, after its session token.
  std::string Submit(const std::string& path, const std::string& fields) const {
    const std::string page = Get(path);
    const std::string marker = "name=\"session\" value=\"";
    const size_t start = page.find(marker);
    if (start == std::string::npos) return "no form at " + path + ":\n" + page;
    const size_t value = start + marker.size();
    return Post(path, "session=" + page.substr(value, page.find('"', value) - value) + "&" + fields);
  }
  /// Posts `body` to `path` as a form.
  std::string Post(const std::string& path, const std::string& body) const {
    return Exchange(host, port,
                    "POST " + path + " HTTP/1.0\r\nHost: " + HostField() +
                        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  }
  std::string HostField() const { return host + ":" + std::to_string(port); }
};

/// The response's status and its text ("200 OK"), after the HTTP version.
std::string StatusLine(const std::string& response) {
  const size_t space = response.find(' ');
  if (response.compare(0, 5, "HTTP/") != 0 || space == std::string::npos) return response;
  return response.substr(space + 1, response.find('\r') - space - 1);
}

/// Where program `name` is in the usual directories, or "".
std::string FindProgram(const char* name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    const std::string path = std::string(dir) + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}


/// A network namespace of the test's own, joined to this one by a veth pair: this side
/// 10.99.N.1, the namespace 10.99.N.2; deleted (with its pair) whatever happens.
class NetworkNamespace {
 public:
  NetworkNamespace() {
    ip_ = FindProgram("ip");
    if (geteuid() != 0) {
      error_ = "making a network namespace needs root";
      return;
    }
    if (ip_.empty()) {
      error_ = "no ip program (iproute2)";
      return;
    }
    const int id = static_cast<int>(getpid() % 250) + 1;
    name_ = "pixspool-web-" + std::to_string(getpid());
    link_ = "pxw" + std::to_string(getpid());
    // A subnet that no interface here has yet.
    std::string addresses;
    RunShell(ip_ + " -o -4 addr show", &addresses);
    int subnet = id;
    while (Contains(addresses, " 10.99." + std::to_string(subnet) + ".")) subnet = subnet % 250 + 1;
    here_ = "10.99." + std::to_string(subnet) + ".1";
    there_ = "10.99." + std::to_string(subnet) + ".2";
    std::string out;
    if (RunShell(ip_ + " netns add " + name_, &out) != 0) {
      error_ = "ip netns add: " + out;
      name_.clear();
      return;
    }
    const std::string peer = link_ + "n";
    for (const std::string& step :
         {" link add " + link_ + " type veth peer name " + peer + " netns " + name_,
          " addr add " + here_ + "/24 dev " + link_, " link set " + link_ + " up",
          " -n " + name_ + " addr add " + there_ + "/24 dev " + peer,
          " -n " + name_ + " link set " + peer + " up", " -n " + name_ + " link set lo up"}) {
      if (RunShell(ip_ + step, &out) != 0) {
        error_ = "ip" + step + ": " + out;
        return;
      }
    }
  }
  ~NetworkNamespace() {
    if (!link_.empty()) RunShell(ip_ + " link del " + link_);
    if (!name_.empty()) RunShell(ip_ + " netns del " + name_);
  }
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  /// This side's address, which the namespace reaches the server at.
  const std::string& Here() const { return here_; }
  /// The namespace's own address.
  const std::string& There() const { return there_; }
  /// Runs `work` on a thread that has joined the namespace.
  void Within(const std::function<void()>& work) const {
    std::thread([&] {
      const int fd = open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0) << std::strerror(errno);
      ASSERT_EQ(setns(fd, CLONE_NEWNET), 0) << std::strerror(errno);
      close(fd);
      work();
    }).join();
  }
  /// The shell command line's prefix that runs a program in the namespace.
  std::string Exec() const { return ip_ + " netns exec " + name_ + " "; }

 private:
  std::string ip_, name_, link_, here_, there_, error_;
};

/// One IPP request from ipptool's own files at `uri`: `operation` with the printer's URI.
std::string IppTest(const testing::TempDir& dir, const std::string& name,
                    const std::string& operation) {
  const std::string path = (dir / (name + ".test")).string();
  std::ofstream(path) << "{\n  OPERATION " << operation
                      << "\n  GROUP operation-attributes-tag\n"
                         "  ATTR charset attributes-charset utf-8\n"
                         "  ATTR naturalLanguage attributes-natural-language en\n"
                         "  ATTR uri printer-uri $uri\n"
                         "  ATTR name requesting-user-name $user\n"
                         "  STATUS successful-ok\n}\n";
  return path;
}

/// The printer's attribute `name` as ipptool shows it ("" when it is not there).
std::string PrinterAttribute(const PrinterAppServer& app, const std::string& printer,
                             const std::string& name) {
  std::string out;
  app.Ipptool(printer, "-tv get-printer-attributes.test", &out);
  const size_t at = out.find("\n        " + name + " (");
  if (at == std::string::npos) return "";
  const size_t equals = out.find("= ", at);
  return out.substr(equals + 2, out.find('\n', equals) - equals - 2);
}

TEST(WebGuardTest, ChangesFromAnotherAddressAreRefusedAndFromLoopbackTaken) {
  NetworkNamespace ns;
  if (!ns.Ok()) GTEST_SKIP() << ns.Error();
  PrinterAppServer app({}, /*listen_hostname=*/"");
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  ASSERT_EQ(app.AddPrinter("lp", "la50", printer.DeviceUri()), "");
  const testing::TempDir dir("web-guard");
  const std::string pause = IppTest(dir, "pause", "Pause-Printer");
  const std::string resume = IppTest(dir, "resume", "Resume-Printer");
  const std::string remote_uri =
      "ipp://" + ns.Here() + ":" + std::to_string(app.Port()) + "/ipp/print/lp";
  const std::string quality = PrinterAttribute(app, "lp", "print-quality-default");
  ASSERT_NE(quality, "");
  const std::string changed = quality == "high" ? "3" : "5";  // draft or high, as the form sends

  // From the namespace: reading and printing's own requests answered, every change refused.
  ns.Within([&] {
    const Browser remote{ns.Here(), app.Port()};
    for (const char* path : {"/", "/lp/", "/lp/printing", "/security"})
      EXPECT_EQ(StatusLine(remote.Get(path)), "200 OK") << path;
    const struct {
      const char* path;
      std::string fields;
    } changes[] = {
        {"/lp/printing", "print-quality=" + changed},
        {"/lp/delete", ""},
        {"/security", "new_password=Locked0ut&new_password2=Locked0ut"},
        {"/lp/", "action=pause-printer"},
        {"/lp/", "action=set-as-default"},
        {"/lp/cancelall", ""},
        {"/lp/media", ""},
        {"/config", "dns_sd_name=Taken"},
        {"/logs", "log_level=fatal"},
        {"/tls-new-crt", "level=rsa-2048&duration=1&country=US"},
    };
    for (const auto& change : changes) {
      const std::string answer = remote.Submit(change.path, change.fields);
      EXPECT_EQ(StatusLine(answer), "403 Forbidden") << change.path << ":\n" << answer;
    }
    // Its form lists network printers, which this machine may not browse for: a token of its own.
    EXPECT_EQ(StatusLine(remote.Post("/addprinter", "session=0&printer_name=taken&driver_name=la50"
                                                    "&device_uri=socket&hostname=10.0.0.9")),
              "403 Forbidden");
  });
  std::string out;
  EXPECT_NE(app.Shell(ns.Exec() + "ipptool -T 10 " + testing::Quote(remote_uri) + " " + pause,
                      &out),
            0)
      << out;
  EXPECT_TRUE(Contains(out, "forbidden") || Contains(out, "Forbidden")) << out;
  EXPECT_EQ(app.Shell(ns.Exec() + "ipptool -T 10 " + testing::Quote(remote_uri) +
                          " get-printer-attributes.test",
                      &out),
            0)
      << "printing's requests stay open:\n" << out;

  // Nothing changed.
  EXPECT_EQ(PrinterAttribute(app, "lp", "print-quality-default"), quality);
  EXPECT_EQ(PrinterAttribute(app, "lp", "printer-state"), "idle");
  app.Command("printers", &out);
  EXPECT_EQ(out, "lp\n");

  // From loopback the same changes are taken, each with its own form's token.
  const Browser local{"127.0.0.1", app.Port()};
  EXPECT_EQ(StatusLine(local.Submit("/lp/printing", "print-quality=" + changed)),
            "200 OK");
  EXPECT_NE(PrinterAttribute(app, "lp", "print-quality-default"), quality);
  EXPECT_EQ(StatusLine(local.Submit("/lp/", "action=pause-printer")), "200 OK");
  EXPECT_EQ(PrinterAttribute(app, "lp", "printer-state"), "stopped");
  EXPECT_EQ(app.Ipptool("lp", resume, &out), 0) << "IPP's admin operations from here:\n" << out;
  EXPECT_EQ(PrinterAttribute(app, "lp", "printer-state"), "idle");
  EXPECT_EQ(StatusLine(local.Submit("/lp/delete", "")), "302 Found");
  app.Command("printers", &out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(StatusLine(local.Submit("/security", "new_password=Owner0nly&new_password2=Owner0nly")),
            "200 OK");
  EXPECT_TRUE(Contains(local.Get("/config"), "Login")) << "the password now asked for";
}

TEST(WebGuardTest, EveryPageAnswersAndTheServerStaysUpWithoutDnssd) {
  PrinterAppServer app;
  ASSERT_TRUE(app.Ok()) << app.Error();
  PrinterListener printer;
  ASSERT_EQ(app.AddPrinter("lp", "la50", printer.DeviceUri()), "");
  const bool dnssd = DnssdAvailable();
  const Browser local{"127.0.0.1", app.Port()};
  // Every page this server has (no TLS on loopback, so none of the certificate pages).
  for (const char* path :
       {"/", "/addprinter", "/config", "/security", "/logs", "/logfile.txt", "/lp/",
        "/lp/cancelall", "/lp/config", "/lp/delete", "/lp/jobs", "/lp/media", "/lp/printing",
        "/addprinter"}) {
    const std::string status = StatusLine(local.Get(path));
    EXPECT_TRUE(!status.empty() && std::isdigit(static_cast<unsigned char>(status[0])))
        << path << ": " << status;
    if (std::strcmp(path, "/addprinter") == 0) {
      EXPECT_EQ(status, dnssd ? "200 OK" : "503 Service Unavailable");
    }
    std::string out;
    ASSERT_EQ(app.Command("status", &out), 0) << "after " << path << ": " << out;
  }
  if (!dnssd) {
    const std::string answer = local.Submit("/addprinter", "printer_name=x");
    EXPECT_TRUE(Contains(answer, "no form")) << "the page answers no form to post";
    EXPECT_TRUE(Contains(answer, "avahi-daemon")) << answer;
  }
}

}  // namespace
}  // namespace pixspool::printer_app
