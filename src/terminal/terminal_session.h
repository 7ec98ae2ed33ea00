#pragma once
// The terminal the program runs in, taken for the run and put back at every end.

namespace pixspool::terminal {

/// Takes the terminal for the run: saves its settings, switches it to unbuffered input without
/// echo, ignores SIGPIPE, turns SIGINT into a Ctrl-C, and makes SIGTERM, SIGHUP and SIGQUIT hand
/// on the open files (SaveFilesAtEndingSignal), put the terminal back and end the process with
/// status 128 + the signal number.
void BeginSession();
/// Switches the terminal taken by BeginSession to line input with echo (true) or back to the run's
/// unbuffered input (false). Nothing happens when BeginSession found no terminal.
void SetLineInputMode(bool line_mode);
/// Puts back the terminal settings found by BeginSession (cursor shown, normal rendition).
void RestoreTerminal();

}  // namespace pixspool::terminal
