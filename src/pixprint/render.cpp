// Printer streams back to paper: a stream read in pieces, text told by its first bytes, each
// page's PNG handed on once the next has ended; the page files' names.
#include "pixprint/render.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "conversion/paper.h"
#include "pixprint/page_png.h"
#include "pixprint/render_text.h"
#include "pixprint/stream_decoder.h"
#include "printer_language/byte_sink.h"
#include "printer_language/page_geometry.h"

namespace pixspool::pixprint {

RenderResult RenderPages(std::FILE* in, printer_language::Protocol protocol,
                         const PagePng& page_png) {
  const conversion::DotShape dot = conversion::PrinterDot(protocol);
  // Each page's PNG waits for the next page, so that its call knows whether it is the last.
  printer_language::MemorySink held;
  int number = 0;
  bool stopped = false;
  const StreamDecoder::PageDone page_done = [&](const DotCanvas& page) {
    if (number > 0 && !page_png(number, false, held.Bytes())) {
      stopped = true;
      return platform::Status::Failure("stopped");
    }
    held.Clear();
    if (platform::Status written = WritePagePng(page, dot, held); !written.Ok())
      return written.Prefixed("the page's picture: ");
    ++number;
    return platform::Status();
  };
  StreamDecoder decoder(printer_language::IsSixel(protocol), page_done);
  // A text stream goes to the text decoder instead, as its first bytes tell.
  std::unique_ptr<TextDecoder> text;
  bool first_piece = true;
  // A failure of the decoder: a refusal, or the stop a page's call asked for.
  auto ended = [&](platform::Status failure) {
    return RenderResult{stopped ? RenderEnd::kStopped : RenderEnd::kRefused, std::move(failure)};
  };
  static_assert(kReadPiece <= 65536);
  uint8_t piece[kReadPiece];
  for (;;) {
    const size_t got = std::fread(piece, 1, sizeof piece, in);
    if (first_piece && IsTextStream(printer_language::PagePrinterOf(protocol), piece, got))
      text = std::make_unique<TextDecoder>(printer_language::PagePrinterOf(protocol), page_done);
    first_piece = false;
    if (got > 0)
      if (platform::Status fed = text ? text->Feed(piece, got) : decoder.Feed(piece, got); !fed.Ok())
        return ended(std::move(fed));
    if (got < sizeof piece) break;
  }
  if (std::ferror(in)) {
    const int error = errno;
    return {RenderEnd::kReadFailed, platform::Status(error, std::strerror(error))};
  }
  if (platform::Status finished = text ? text->Finish() : decoder.Finish(); !finished.Ok())
    return ended(std::move(finished));
  if (!page_png(number, true, held.Bytes())) return {RenderEnd::kStopped, {}};
  return {};
}

// Puts the number before a final .png in either case: "out.png" and 2 give "out-2.png", "A.PNG"
// gives "A-2.PNG", and "out" gives "out-2".
std::string PageFileName(const std::string& name, int number) {
  const std::string suffix = "-" + std::to_string(number);
  const size_t dot = name.size() >= 4 ? name.size() - 4 : std::string::npos;
  const size_t slash = name.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || slash < dot) &&
      strcasecmp(name.c_str() + dot, ".png") == 0)
    return name.substr(0, dot) + suffix + name.substr(dot);
  return name + suffix;
}

}  // namespace pixspool::pixprint
