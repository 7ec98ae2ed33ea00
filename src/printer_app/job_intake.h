#pragma once
// A job's arrival at its printer. PAPPL 1.3.1 hands every job whose document has come (a
// Print-Job's or Send-Document's, the web page's test page and reprint) to its own exported
// _papplJobSubmitFile, through the dynamic linker: the program defines the symbol, so that the
// printer's JobOrder decides whether the job waits its turn, and calls PAPPL's own from there.
#include <pappl/pappl.h>

extern "C" {

/// The job `job`, its document in `filename`, submitted through its printer's JobOrder (PAPPL's
/// own submission for a printer of another application); PAPPL's callers hold none of its locks.
void _papplJobSubmitFile(pappl_job_t* job, const char* filename);

}  // extern "C"
