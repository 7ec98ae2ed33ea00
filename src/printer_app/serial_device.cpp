// The serial device scheme's callbacks over the platform's serial line.
#include "printer_app/serial_device.h"

#include <pappl/pappl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/serial_line.h"

namespace pixspool::printer_app {
namespace {

constexpr char kSchemeName[] = "serial";

/// An open line: its descriptor and the flow control its URI asked for.
struct OpenLine {
  int fd;
  platform::FlowControl flow;
};

OpenLine* LineOf(pappl_device_t* device) {
  return static_cast<OpenLine*>(papplDeviceGetData(device));
}

bool ListPorts(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t /*err_cb*/,
               void* /*err_data*/) {
  for (const std::string& path : platform::SerialPorts()) {
    platform::SerialSettings settings;
    settings.path = path;
    const std::string info = "Serial port " + path.substr(path.rfind('/') + 1);
    if (cb(info.c_str(), platform::SerialUri(settings).c_str(), "", data)) return true;
  }
  return false;
}

bool OpenPort(pappl_device_t* device, const char* device_uri, const char* /*name*/) {
  platform::SerialSettings settings;
  platform::Status parsed = platform::ParseSerialUri(device_uri, settings);
  int fd = -1;
  if (parsed.Ok()) parsed = platform::OpenSerialLine(settings, fd);
  if (!parsed.Ok()) {
    papplDeviceError(device, "%s", parsed.cause.c_str());
    return false;
  }
  papplDeviceSetData(device, new OpenLine{fd, settings.flow});
  return true;
}

void ClosePort(pappl_device_t* device) {
  OpenLine* line = LineOf(device);
  if (line == nullptr) return;
  close(line->fd);
  delete line;
  papplDeviceSetData(device, nullptr);
}

ssize_t ReadPort(pappl_device_t* device, void* buffer, size_t bytes) {
  // The line reads without waiting: what the printer has sent, or nothing.
  return read(LineOf(device)->fd, buffer, bytes);
}

ssize_t WritePort(pappl_device_t* device, const void* buffer, size_t bytes) {
  const OpenLine* line = LineOf(device);
  const platform::Status written = platform::WriteToSerialLine(
      line->fd, line->flow, static_cast<const uint8_t*>(buffer), bytes);
  if (!written.Ok()) {
    papplDeviceError(device, "%s", written.cause.c_str());
    return -1;
  }
  return static_cast<ssize_t>(bytes);
}

pappl_preason_t PortStatus(pappl_device_t* device) {
  const OpenLine* line = LineOf(device);
  return platform::HeldByModemLines(line->fd, line->flow) ? PAPPL_PREASON_OFFLINE
                                                          : PAPPL_PREASON_NONE;
}

}  // namespace

void AddSerialScheme() {
  // Asking about any URI makes PAPPL add its own schemes first.
  papplDeviceIsSupported("socket://localhost");
  papplDeviceAddScheme(kSchemeName, PAPPL_DEVTYPE_CUSTOM_LOCAL, ListPorts, OpenPort, ClosePort,
                       ReadPort, WritePort, PortStatus, /*id_cb=*/nullptr);
}

}  // namespace pixspool::printer_app
