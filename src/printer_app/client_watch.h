#pragma once
// Clients that have gone silent dropped. PAPPL 1.3 waits a minute for each read of a request and
// keeps a thread for each connection, so a client that sends half a request holds a thread that
// long; the main loop's timer drops such connections after the application's own limit.
#include <chrono>

#include "platform/environment.h"

namespace pixspool::printer_app {

/// How long a client may stay silent in the middle of a request: PIXSPOOL_CLIENT_TIMEOUT
/// seconds (1 to 3600), else 30.
std::chrono::seconds ClientTimeout(platform::Environment& environment);

/// Shuts every TCP connection to this process's port `server_port` on which, for `limit`, the
/// client has sent nothing and the server has sent nothing, the server has read all the client
/// sent and the client has taken all the server sent: a half-sent request or an idle one.
/// PAPPL's thread sees the end and closes the connection itself. Returns how many it shut.
int DropSilentClients(int server_port, std::chrono::milliseconds limit);

}  // namespace pixspool::printer_app
