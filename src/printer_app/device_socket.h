#pragma once
// The network socket under a job's device: PAPPL 1.3 keeps it to itself, so it is found among the
// process's descriptors by its peer's address. Through it a job learns whether the printer has
// taken its last byte, and a cancelled job on a printer that takes no data is cut loose.
#include <string>

namespace pixspool::printer_app {

/// The one connected TCP socket of this process whose peer is the host and port of
/// `device_uri` (socket://HOST[:PORT], port 9100 by default); -1 for another kind of device, or
/// when none or more than one such socket is open.
int FindPrinterSocket(const std::string& device_uri);

/// The bytes written to socket `fd` that the printer has not yet acknowledged (SIOCOUTQ); -1 when
/// the socket cannot tell.
int UnsentBytes(int fd);

/// True when the printer has closed its side of socket `fd` or the connection has failed.
bool PrinterHungUp(int fd);

/// The error pending on socket `fd` (ECONNRESET when the printer reset it), or 0.
int SocketError(int fd);

}  // namespace pixspool::printer_app
