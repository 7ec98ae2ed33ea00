#pragma once
// The "serial" device scheme: printers on a serial line (an RS-232 port or a USB adapter), as
// serial:/dev/ttyUSB0?baud=9600+bits=8+parity=none+flow=xonxoff.
namespace pixspool::printer_app {

/// Adds the serial scheme to PAPPL's device schemes, after PAPPL's own (file, socket, USB,
/// DNS-SD, SNMP), which PAPPL adds only while it has none. Call once, before PAPPL's main loop.
/// The scheme lists the system's serial ports that answer, opens a line raw with its URI's
/// settings (a bad URI refused with the reason on the device's error callback), and writes
/// block while the printer holds the line back, so that a long hold is seen as a stall.
void AddSerialScheme();

}  // namespace pixspool::printer_app
