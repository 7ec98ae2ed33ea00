#pragma once
// OutputFile: the run's one output stream, bound to OutputName: the printer device "PRN" or a
// disk file. Every operation returns an I/O result (0 for success) that the caller tests at once;
// no operation ends the program by itself.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pixspool {

/// Binds the stream to `name`; no I/O happens.
void BindOutputFile(const std::string& name);
/// Creates the bound file (an existing file is emptied); a stream still open is closed first.
int CreateOutputFile();
/// Writes `count` bytes to the open stream.
int WriteOutputFile(const void* bytes, size_t count);
/// Hands on what is buffered and closes the stream.
int CloseOutputFile();

}  // namespace pixspool
