// The server's options and where it listens.
#include "printer_app/app_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace pixspool::printer_app {
namespace {

// Turns option text into listen addresses and server settings and compares the results, with no
// server started. Names gives the expected lists a type that compares with the result of
// ListenNames. Read takes NAME=VALUE strings through the CUPS option parser into
// ReadServerSettings, and hands back the cause of a refusal. The settings tests begin from a fresh
// ServerSettings, so a field that no option touches shows its default.
std::vector<std::string> Names(std::initializer_list<std::string> names) { return names; }

TEST(ListenNamesTest, LoopbackNamesBecomeTheLoopbackAddresses) {
  // One loopback spelling, in either case and with or without brackets, gives both the IPv4 and
  // the IPv6 address.
  for (const char* name : {"localhost", "LOCALHOST", "127.0.0.1", "::1", "[::1]"})
    EXPECT_EQ(ListenNames(name), Names({"127.0.0.1", "::1"})) << name;
  // No name and "*" give a list holding one empty name, not an empty list.
  EXPECT_EQ(ListenNames(""), Names({""})) << "no listen-hostname: every address";
  EXPECT_EQ(ListenNames("*"), Names({""}));
  EXPECT_EQ(ListenNames("printers.example.org"), Names({"printers.example.org"}));
  EXPECT_EQ(ListenNames("192.0.2.7"), Names({"192.0.2.7"}));
}

/// The settings for `-o` options written NAME=VALUE.
bool Read(std::initializer_list<const char*> options, ServerSettings& settings,
          std::string& error) {
  cups_option_t* list = nullptr;
  int count = 0;
  // cupsParseOptions adds to the list and returns its new length, so both count and list must be
  // carried from one call to the next.
  for (const char* option : options) count = cupsParseOptions(option, count, &list);
  const platform::Status read = ReadServerSettings(count, list, settings);
  cupsFreeOptions(count, list);
  error = read.cause;
  return read.Ok();
}

TEST(ServerSettingsTest, ReadsTheServersOptions) {
  ServerSettings settings;
  std::string error;
  ASSERT_TRUE(Read({"listen-hostname=localhost", "server-port=8631", "log-file=/tmp/l",
                    "log-level=debug", "spool-directory=/s", "auth-service=login",
                    "admin-group=lpadmin", "server-options=no-tls,raw-socket"},
                   settings, error))
      << error;
  EXPECT_EQ(settings.listen_hostname, "localhost");
  EXPECT_EQ(settings.port, 8631);
  EXPECT_EQ(settings.log_file, "/tmp/l");
  EXPECT_EQ(settings.log_level, PAPPL_LOGLEVEL_DEBUG);
  EXPECT_EQ(settings.spool_directory, "/s");
  EXPECT_EQ(settings.auth_service, "login");
  EXPECT_EQ(settings.admin_group, "lpadmin");
  EXPECT_FALSE(settings.tls);
  EXPECT_TRUE(settings.raw_socket);
  EXPECT_FALSE(settings.private_server);
}

TEST(ServerSettingsTest, DefaultsAreSafe) {
  ServerSettings settings;
  std::string error;
  ASSERT_TRUE(Read({}, settings, error));
  EXPECT_EQ(settings.log_file, "-");
  EXPECT_EQ(settings.log_level, PAPPL_LOGLEVEL_WARN);
  EXPECT_TRUE(settings.auth_service.empty()) << "configuration from this machine only";
  EXPECT_TRUE(settings.web_interface);
  EXPECT_TRUE(settings.tls) << "listening on the network";
}

TEST(ServerSettingsTest, LoopbackServersHaveNoTls) {
  ServerSettings settings;
  std::string error;
  // No TLS option is given, so the host name alone decides.
  ASSERT_TRUE(Read({"listen-hostname=localhost"}, settings, error));
  EXPECT_FALSE(settings.tls);
  ServerSettings network;
  ASSERT_TRUE(Read({"listen-hostname=printers.example.org"}, network, error));
  EXPECT_TRUE(network.tls);
}

TEST(ServerSettingsTest, RefusesBadValues) {
  // Ports 0 and 65536 lie just outside 1 to 65535; "80x" begins with a number but has text after
  // it.
  for (const char* option : {"server-port=0", "server-port=65536", "server-port=80x",
                             "server-port=", "log-level=loud", "server-options=tls,fast"}) {
    ServerSettings settings;
    std::string error;
    EXPECT_FALSE(Read({option}, settings, error)) << option;
    EXPECT_FALSE(error.empty()) << option;
  }
}

}  // namespace
}  // namespace pixspool::printer_app
