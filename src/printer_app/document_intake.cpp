// PAPPL's document intake stood in for: formats refused at the request, raster spooled.
#include "printer_app/document_intake.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "printer_app/library_definition.h"
#include "printer_app/picture_job.h"
#include "printer_app/raster_job.h"
#include "printer_app/text_job.h"

// PAPPL 1.3.1's internal calls, exported by the library and called by it through its PLT.
extern "C" {
bool _papplJobValidateDocumentAttributes(pappl_client_t* client);
void _papplJobCopyDocumentData(pappl_client_t* client, pappl_job_t* job);
void _papplJobSubmitFile(pappl_job_t* job, const char* filename);
void _papplClientFlushDocumentData(pappl_client_t* client);
const char* _papplJobReasonString(pappl_jreason_t reason);
}

namespace pixspool::printer_app {
namespace {

bool IsRaster(const char* format) {
  for (const char* raster : kRasterFormats)
    if (std::strcmp(format, raster) == 0) return true;
  return false;
}

/// The format a request's document is in: the one typed from its content, else the one it names.
const char* RequestFormat(ipp_t* request) {
  if (ipp_attribute_t* detected = ippFindAttribute(request, "document-format-detected", IPP_TAG_MIMETYPE))
    return ippGetString(detected, 0, nullptr);
  return ippGetString(ippFindAttribute(request, "document-format", IPP_TAG_MIMETYPE), 0, nullptr);
}

/// What PAPPL says of a job in `state` with no message of its own.
const char* StateMessage(ipp_jstate_t state) {
  switch (state) {
    case IPP_JSTATE_PENDING: return "Job pending.";
    case IPP_JSTATE_HELD: return "Job held.";
    case IPP_JSTATE_PROCESSING: return "Job printing.";
    case IPP_JSTATE_STOPPED: return "Job stopped.";
    case IPP_JSTATE_CANCELED: return "Job canceled.";
    case IPP_JSTATE_ABORTED: return "Job aborted.";
    default: return "Job completed.";
  }
}

/// The client answered `status` with the job's id, URI, state, message and reasons.
void RespondWithJob(pappl_client_t* client, pappl_job_t* job, ipp_status_t status,
                    const char* message) {
  ipp_t* response = papplClientRespondIPP(client, status, message == nullptr ? nullptr : "%s", message);
  ipp_t* request = papplClientGetRequest(client);
  const int id = papplJobGetID(job);
  std::string uri;
  if (const char* job_uri = ippGetString(ippFindAttribute(request, "job-uri", IPP_TAG_URI), 0, nullptr))
    uri = job_uri;
  else if (const char* printer_uri =
               ippGetString(ippFindAttribute(request, "printer-uri", IPP_TAG_URI), 0, nullptr))
    uri = std::string(printer_uri) + "/" + std::to_string(id);
  const ipp_jstate_t state = papplJobGetState(job);
  ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", id);
  if (!uri.empty()) ippAddString(response, IPP_TAG_JOB, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", state);
  ippAddString(response, IPP_TAG_JOB, IPP_TAG_TEXT, "job-state-message", nullptr, StateMessage(state));
  const pappl_jreason_t reasons = papplJobGetReasons(job);
  ipp_attribute_t* reason_values = nullptr;
  for (unsigned bit = 1; bit != 0 && bit <= PAPPL_JREASON_WARNINGS_DETECTED; bit <<= 1) {
    if ((reasons & bit) == 0) continue;
    const char* name = _papplJobReasonString(static_cast<pappl_jreason_t>(bit));
    if (name == nullptr) continue;
    if (reason_values == nullptr)
      reason_values = ippAddString(response, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", nullptr, name);
    else
      ippSetString(response, &reason_values, ippGetCount(reason_values), name);
  }
  if (reason_values == nullptr)
    ippAddString(response, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", nullptr, "none");
}

/// The job given up before it had its document: nothing of it prints.
void DropJob(pappl_client_t* client, pappl_job_t* job, const std::string& filename, const char* why) {
  if (!filename.empty()) unlink(filename.c_str());
  _papplClientFlushDocumentData(client);
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", why);
  papplJobSetMessage(job, "%s", why);
  papplJobCancel(job);
  papplClientRespondIPP(client, IPP_STATUS_ERROR_INTERNAL, "%s", why);
}

}  // namespace

bool PrintsFormat(const char* format) {
  if (format == nullptr || std::strcmp(format, "application/octet-stream") == 0 ||
      std::strcmp(format, kTextFormat) == 0 || std::strcmp(format, kPrinterStreamFormat) == 0 ||
      IsRaster(format))
    return true;
  for (const char* picture : kPictureFormats)
    if (std::strcmp(format, picture) == 0) return true;
  return false;
}

void SpoolRasterDocument(pappl_client_t* client, pappl_job_t* job) {
  char filename[1024];
  const int fd = papplJobOpenFile(job, filename, sizeof filename, nullptr, nullptr, "w");
  if (fd < 0) {
    DropJob(client, job, "", ("Unable to create the print file: " + std::string(std::strerror(errno))).c_str());
    return;
  }
  http_t* http = papplClientGetHTTP(client);
  char buffer[16384];
  ssize_t got = 0;
  size_t total = 0;
  bool written = true;
  while (written && (got = httpRead2(http, buffer, sizeof buffer)) > 0) {
    written = write(fd, buffer, static_cast<size_t>(got)) == got;
    total += static_cast<size_t>(got);
  }
  const int write_error = errno;
  written = close(fd) == 0 && written;
  if (!written) {
    DropJob(client, job, filename, ("Unable to write the print file: " + std::string(std::strerror(write_error))).c_str());
    return;
  }
  // A body that ends before its length or its last chunk (libcups then leaves the request still
  // receiving) is a request cut short: the client takes it for failed and may send it again.
  if (got < 0 || httpGetState(http) == HTTP_STATE_POST_RECV) {
    DropJob(client, job, filename, "The document was not received whole.");
    return;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Received %lu bytes of document data.", static_cast<unsigned long>(total));
  if (papplJobGetState(job) != IPP_JSTATE_HELD) {  // cancelled while it came
    unlink(filename);
    RespondWithJob(client, job, IPP_STATUS_OK, nullptr);
    return;
  }
  _papplJobSubmitFile(job, filename);
  RespondWithJob(client, job, IPP_STATUS_OK, nullptr);
}

}  // namespace pixspool::printer_app

/// PAPPL's check of a request's document attributes, and then the format: one the printers do
/// not print is refused (PAPPL 1.3.1 takes any, and aborts the job when it starts).
extern "C" bool _papplJobValidateDocumentAttributes(pappl_client_t* client) {
  using Validate = bool (*)(pappl_client_t*);
  static const auto library_validate = pixspool::printer_app::LibraryDefinition<Validate>(
      "_papplJobValidateDocumentAttributes");
  if (library_validate == nullptr || !library_validate(client)) return false;
  ipp_t* request = papplClientGetRequest(client);
  const char* format = pixspool::printer_app::RequestFormat(request);
  if (pixspool::printer_app::PrintsFormat(format)) return true;
  ipp_t* response =
      papplClientRespondIPP(client, IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED,
                            "The printer does not print documents of type \"%s\".", format);
  // The attribute in the unsupported group, as papplClientRespondIPPUnsupported would put it
  // (which would also raise the status to client-error-attributes-or-values-not-supported).
  if (ipp_attribute_t* named = ippFindAttribute(request, "document-format", IPP_TAG_MIMETYPE)) {
    ipp_attribute_t* copy = ippCopyAttribute(response, named, 0);
    ippSetGroupTag(response, &copy, IPP_TAG_UNSUPPORTED_GROUP);
  }
  return false;
}

/// A document's data from the client: raster spooled here, every other format by PAPPL.
extern "C" void _papplJobCopyDocumentData(pappl_client_t* client, pappl_job_t* job) {
  using Copy = void (*)(pappl_client_t*, pappl_job_t*);
  static const auto library_copy =
      pixspool::printer_app::LibraryDefinition<Copy>("_papplJobCopyDocumentData");
  const char* format = papplJobGetFormat(job);
  if (format == nullptr || !pixspool::printer_app::IsRaster(format)) {
    if (library_copy != nullptr) library_copy(client, job);
    return;
  }
  try {
    pixspool::printer_app::SpoolRasterDocument(client, job);
  } catch (const std::exception& e) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Internal failure: %s", e.what());
    papplJobCancel(job);
    papplClientRespondIPP(client, IPP_STATUS_ERROR_INTERNAL, "Internal failure.");
  }
}
