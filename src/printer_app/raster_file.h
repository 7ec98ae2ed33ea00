#pragma once
// A raster job's document read from its file page by page: PWG or Apple raster, one stream or
// several one after another (a spooler sends a job of several documents so), each page's header
// as sent and its rows.
#include <cups/raster.h>

#include <cstddef>
#include <cstdint>

namespace pixspool::printer_app {

/// The widest raster row the application reads, in bytes: 600 dpi srgb_16 across 13.6 inches.
inline constexpr unsigned kMaxRasterRowBytes = 1u << 16;
/// The most rows a raster page may have: 2400 dpi down a Legal page, and more.
inline constexpr unsigned kMaxRasterRows = 1u << 16;

class RasterDocument {
 public:
  /// The document in the open file `fd` (the caller's, read from where it stands).
  explicit RasterDocument(int fd) : fd_(fd) {}
  ~RasterDocument();
  RasterDocument(const RasterDocument&) = delete;
  RasterDocument& operator=(const RasterDocument&) = delete;

  /// The next page's header, as its stream has it; false at the document's end, or where it
  /// holds something else (Why() tells which).
  bool NextPage(cups_page_header2_t& header);
  /// The page's next row, `bytes` long (its header's cupsBytesPerLine); false when the document
  /// ends first.
  bool ReadRow(unsigned char* row, unsigned bytes);
  /// Why the document stopped being read: nullptr for its end where a page or stream ends, or
  /// what was found instead.
  const char* Why() const { return why_; }

 private:
  /// libcups's read callback: one byte a call, so that libcups holds nothing read ahead and a
  /// stream's end is where the next one starts.
  static ssize_t ReadForLibcups(void* context, unsigned char* bytes, size_t count);
  /// Makes `count` bytes (at most a buffer's) ready to read, as many as the file still has;
  /// the number ready.
  size_t Ready(size_t count);
  /// Whether the bytes ready start a raster stream (its sync word).
  bool AtStreamStart();
  /// Stops reading, for `why`; false.
  bool Stop(const char* why);

  int fd_;
  cups_raster_t* raster_ = nullptr;
  bool file_ended_ = false;
  bool opened_any_ = false;  // a stream has been found
  const char* why_ = nullptr;
  size_t start_ = 0, end_ = 0;  // the bytes read from the file and not yet taken
  unsigned char buffer_[16384];
};

}  // namespace pixspool::printer_app
