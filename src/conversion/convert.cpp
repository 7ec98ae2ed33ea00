// A picture file to a printer stream through the dump engine, fed from memory, never pausing.
#include "conversion/convert.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "conversion/page_rows.h"
#include "conversion/paper.h"
#include "dump/plane_source.h"
#include "picture/page_fit.h"

namespace pixspool::conversion {

bool ParseColours(const std::string& value, bool (&selection)[16]) {
  // Digits are gathered in a local array so that a bad one late in the value, as in "01g", cannot
  // leave `selection` half changed. Repeated digits do no harm.
  bool chosen[16] = {};
  for (char c : value) {
    int colour = c >= '0' && c <= '9' ? c - '0'
                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                        : -1;
    if (colour < 0) return false;
    chosen[colour] = true;
  }
  // An empty value passes the loop without meeting a bad digit, so it is refused separately.
  if (value.empty()) return false;
  for (int i = 0; i < 16; ++i) selection[i] = chosen[i];
  return true;
}

picture::PictureLoad PictureLoadFor(const ConvertSettings& settings) {
  picture::PictureLoad load;
  load.layout = settings.plan.high_resolution ? picture::Layout::kHigh : picture::Layout::kMedium;
  load.dither = settings.dither;
  load.fit = settings.fit;
  // For example, a small high-resolution LA50 dump gives 1/72 over 1/144 inch, an aspect of 2.
  load.pixel_aspect = PixelAspect(settings.plan);
  load.printed_width = PrintedWidth(settings.plan);
  return load;
}

dump::DumpOutcome PrintPicture(const picture::Picture& picture, const dump::DumpPlan& plan,
                               printer_language::ByteSink& out) {
  dump::BitmapPlaneSource planes(picture);
  dump::NeverStop never_stop;
  return dump::WriteDump(plan, planes, out, never_stop);
}

ConvertResult ConvertPicture(std::FILE* in, const ConvertSettings& settings,
                             printer_language::ByteSink& out) {
  ConvertResult result;
  auto picture = std::make_unique<picture::Picture>();
  // The whole picture is read before PrintPicture starts, so a refusal comes before `out` has
  // received a byte.
  if (platform::Status read = picture::ReadPicture(in, PictureLoadFor(settings), *picture);
      !read.Ok()) {
    result.end = ConvertEnd::kPictureRefused;
    result.status = read;
    return result;
  }
  const dump::DumpOutcome outcome = PrintPicture(*picture, settings.plan, out);
  if (outcome.end == dump::DumpEnd::kWriteFailed) {
    result.end = ConvertEnd::kWriteFailed;
    result.status = outcome.status;
  }
  return result;
}

ConvertResult ConvertPage(std::FILE* in, const ConvertSettings& settings,
                          printer_language::PageStream& pages) {
  const printer_language::PagePrinter printer =
      printer_language::PagePrinterOf(settings.plan.protocol);
  const printer_language::PrintableArea area =
      printer_language::PrintableAreaOf(printer, settings.paper);
  const printer_language::DotGrid grid = printer_language::PrinterGrid(printer);
  // The cast keeps the fraction: a grid of 180 by 72 would give 2.5, where integer division gives
  // 2.
  const picture::PageFrame frame{area.width, area.height, double(grid.across) / grid.down};
  // `fit` is handed this object as the receiver of its rows, so it is declared first and thus
  // destroyed after `fit`.
  PageRowsToStream rows(pages, printer_language::PaperSizeOf(settings.paper).height_points);
  auto fit = std::make_unique<picture::PageFit>(frame, settings.fit, settings.dither,
                                                 settings.plan.negative, rows);
  ConvertResult result;
  const platform::Status read = picture::ReadPictureRows(in, *fit);
  // A picture refused midway leaves its page open, and it is ended here. If no page was begun
  // there is nothing to end, and after a failed write the stream is left alone.
  if (pages.PageOpen() && !rows.write_failed()) {
    const platform::Status ended = pages.EndPage();
    // An error from EndPage is reported only if reading went well; otherwise the earlier failure
    // is the one returned below.
    if (read.Ok() && !ended.Ok()) {
      result.end = ConvertEnd::kWriteFailed;
      result.status = ended;
      return result;
    }
  }
  if (!read.Ok()) {
    // A failed write reaches this point as a failed read, because the rows' status comes back
    // through the reader; the flag in `rows` tells the two apart.
    result.end = rows.write_failed() ? ConvertEnd::kWriteFailed : ConvertEnd::kPictureRefused;
    result.status = read;
  }
  return result;
}

bool LooksLikeText(const uint8_t* bytes, size_t count) {
  if (count == 0) return false;
  if (count >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7') return false;  // PNM
  if (count >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0))
    return false;
  if (count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return false;  // JPEG
  for (size_t i = 0; i < count;) {
    const uint8_t b = bytes[i];
    if ((b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r' || b == '\f' || b == '\b') {
      ++i;
      continue;
    }
    if (b == 0x1B && i + 1 < count && bytes[i + 1] == '[') {
      // SGR, ESC [ Ps ; ... m, as a formatter writes bold and underline for a terminal.
      size_t end = i + 2;
      while (end < count && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
      // Reaching `count` means the sample ended inside the sequence, which is accepted; `i` then
      // becomes count + 1 and the loop ends.
      if (end == count || bytes[end] == 'm') {
        i = end + 1;
        continue;
      }
    }
    if (b < 0x80) return false;  // NUL, ESC, DEL and the other controls
    // A UTF-8 character: its length from the lead byte, its continuation bytes.
    const size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    // Counts the lead byte too, so C3 A9 ends with 2, equal to its length.
    size_t continued = 1;
    while (length > 0 && continued < length && i + continued < count && (bytes[i + continued] & 0xC0) == 0x80)
      ++continued;
    // A character is accepted when complete or when the sample ends inside it. Otherwise the lead
    // byte is judged alone as Latin-1: E9 followed by a space fails here, then passes below as one
    // character.
    if (length > 0 && (continued == length || i + continued == count)) {
      i += continued;
      continue;
    }
    if (b < 0xA0) return false;  // Latin-1's C1 controls
    ++i;                         // a printable Latin-1 character
  }
  return true;
}

namespace {

// The rejoined stream's state: the head given back, then the rest.
struct Rejoined {
  std::vector<uint8_t> head;
  size_t at = 0;
  std::FILE* rest = nullptr;
};

// One call serves either the head or the rest, never both. The short count at the seam is fine, as
// stdio calls again for more; only 0 means the end.
ssize_t ReadRejoined(void* cookie, char* buffer, size_t size) {
  auto* joined = static_cast<Rejoined*>(cookie);
  if (joined->at < joined->head.size()) {
    const size_t n = std::min(size, joined->head.size() - joined->at);
    std::memcpy(buffer, joined->head.data() + joined->at, n);
    joined->at += n;
    return static_cast<ssize_t>(n);
  }
  const size_t got = std::fread(buffer, 1, size, joined->rest);
  // Bytes obtained before an error are handed on first. The error flag on `rest` stays set, so a
  // later empty read returns -1 rather than passing for the end of the file.
  if (got == 0 && std::ferror(joined->rest)) return -1;
  return static_cast<ssize_t>(got);
}

// Frees the state only; `rest` stays open and remains the caller's to close.
int CloseRejoined(void* cookie) {
  delete static_cast<Rejoined*>(cookie);
  return 0;
}

}  // namespace

std::FILE* OpenRejoined(std::vector<uint8_t> head, std::FILE* rest) {
  auto joined = std::make_unique<Rejoined>();
  joined->head = std::move(head);
  joined->rest = rest;
  // The seek function stays null, so the stream can only be read forward.
  cookie_io_functions_t functions = {};
  functions.read = ReadRejoined;
  functions.close = CloseRejoined;
  std::FILE* file = fopencookie(joined.get(), "rb", functions);
  // From here the stream owns the state, and CloseRejoined frees it at fclose. If the open failed,
  // the unique_ptr still frees it.
  if (file != nullptr) joined.release();
  return file;
}

}  // namespace pixspool::conversion
