#pragma once
// Plain text as jobs: the text printed in the printer's own characters on the job's paper, as
// pixprint and the CUPS filter print it.
#include <pappl/pappl.h>

namespace pixspool::printer_app {

/// The job format of plain text.
inline constexpr const char* kTextFormat = "text/plain";

/// PAPPL's filter for text/plain to the printer's stream: the job's file printed as text
/// (10 characters an inch, 6 lines an inch, long lines wrapped) on the job's media, once for
/// each copy; a cancel ends the text at a line with the printer reset. False when the file
/// cannot be read or the printer cannot be written to.
bool PrintText(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace pixspool::printer_app
