#pragma once
// The SIGTERM (or SIGINT) that stops the server, seen by the jobs too: PAPPL 1.3 waits up to a
// minute for a job still printing, so a job whose printer takes no data is cut loose at once.
namespace pixspool::printer_app {

/// Notes SIGTERM and SIGINT beside PAPPL's own handlers, which it still calls; for the main
/// loop's thread once PAPPL's run loop has set those handlers (the first timer). Once is enough.
void WatchStopSignal();

/// True once the server has been told to stop.
bool StopAsked();

}  // namespace pixspool::printer_app
