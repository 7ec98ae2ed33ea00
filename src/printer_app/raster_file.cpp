// Raster documents read through libcups, stream after stream, with nothing read ahead.
#include "printer_app/raster_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pixspool::printer_app {
namespace {

/// The sync words a raster stream starts with: PWG, CUPS (both byte orders) and Apple raster.
constexpr const char* kStreamStarts[] = {"RaS2", "RaS3", "RaSt", "2SaR", "3SaR", "tSaR", "UNIRAST"};
// The length of the shorter sync words; UNIRAST is told by its first four bytes.
constexpr size_t kSyncBytes = 4;

}  // namespace

RasterDocument::~RasterDocument() {
  if (raster_ != nullptr) cupsRasterClose(raster_);
}

size_t RasterDocument::Ready(size_t count) {
  if (end_ - start_ >= count || file_ended_) return end_ - start_;
  // The untaken bytes move to the front to make room: with start_ 16382 and end_ 16384, Ready(4)
  // keeps two bytes and reads up to 16382 more behind them.
  std::memmove(buffer_, buffer_ + start_, end_ - start_);
  end_ -= start_;
  start_ = 0;
  while (end_ < count && !file_ended_) {
    const ssize_t got = read(fd_, buffer_ + end_, sizeof buffer_ - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      file_ended_ = true;
      break;
    }
    end_ += static_cast<size_t>(got);
  }
  return end_ - start_;
}

ssize_t RasterDocument::ReadForLibcups(void* context, unsigned char* bytes, size_t count) {
  auto& document = *static_cast<RasterDocument*>(context);
  // Returning 0 tells libcups that the data has ended.
  if (count == 0 || document.Ready(1) == 0) return 0;
  *bytes = document.buffer_[document.start_++];
  return 1;
}

bool RasterDocument::AtStreamStart() {
  if (Ready(kSyncBytes) < kSyncBytes) return false;
  for (const char* sync : kStreamStarts)
    if (std::memcmp(buffer_ + start_, sync, kSyncBytes) == 0) return true;
  return false;
}

// Emptying the buffer and marking the file ended makes each later Ready give 0. `why` is kept as a
// pointer, so it must outlive the document.
bool RasterDocument::Stop(const char* why) {
  why_ = why;
  if (raster_ != nullptr) cupsRasterClose(raster_);
  raster_ = nullptr;
  file_ended_ = true;
  start_ = end_ = 0;
  return false;
}

// The rows of the page before must all have been read, since the next bytes are taken for a sync
// word or a page header. The loop looks again after opening a stream, so one without pages may be
// followed directly by another.
bool RasterDocument::NextPage(cups_page_header2_t& header) {
  if (why_ != nullptr) return false;
  for (;;) {
    if (Ready(1) == 0) return opened_any_ ? false : Stop("it is empty");
    if (!AtStreamStart()) break;
    // Another stream: the one before has ended where this one starts.
    if (raster_ != nullptr) cupsRasterClose(raster_);
    raster_ = cupsRasterOpenIO(ReadForLibcups, this, CUPS_RASTER_READ);
    if (raster_ == nullptr) return Stop("a raster stream's start cannot be read");
    opened_any_ = true;
  }
  if (raster_ == nullptr) return Stop("it is not PWG or Apple raster");
  if (!cupsRasterReadHeader2(raster_, &header))
    return Stop(Ready(1) == 0 ? "it ends in the middle of a page's header"
                              : "a page's header cannot be read");
  // Callers size their row buffer by kMaxRasterRowBytes, so a longer line must not get through:
  // 65536 bytes pass, 65537 stop the document.
  if (header.cupsBytesPerLine == 0 || header.cupsBytesPerLine > kMaxRasterRowBytes ||
      header.cupsHeight == 0 || header.cupsHeight > kMaxRasterRows)
    return Stop("a page is larger than the printers print");
  return true;
}

bool RasterDocument::ReadRow(unsigned char* row, unsigned bytes) {
  // No stream is open before the first page or after Stop; why_ keeps its first reason.
  if (raster_ == nullptr) return false;
  if (cupsRasterReadPixels(raster_, row, bytes) == bytes) return true;
  return Stop("it ends in the middle of a page");
}

}  // namespace pixspool::printer_app
