#pragma once
// What a Print-Job or Send-Document brings, taken in before PAPPL 1.3.1 would: a document in a
// format the printers do not print refused at the request, and raster received whole into the
// job's file like every other format. PAPPL itself would print raster from the client's
// connection while the client waits on the printer, answer a second client busy, and could start
// the job a second time. The program stands in for the library's two internal calls (the
// dynamic linker binds PAPPL's calls to the program's definitions), and goes on to the library's
// own for the rest.
#include <pappl/pappl.h>

namespace pixspool::printer_app {

/// Whether the application prints documents in `format` (a MIME type; application/octet-stream
/// is typed by its content).
bool PrintsFormat(const char* format);

/// A raster document from `client` for `job` received whole into the job's file and the job
/// submitted, the client answered with the job's attributes. A request cut short prints nothing:
/// the job is cancelled and the client answered with an error.
void SpoolRasterDocument(pappl_client_t* client, pappl_job_t* job);

}  // namespace pixspool::printer_app
