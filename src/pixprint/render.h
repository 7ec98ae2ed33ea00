#pragma once
// Printer streams back to paper: a stream read in pieces, each page it prints as a PNG; the
// page files' names.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "printer_language/protocol.h"

namespace pixspool::pixprint {

/// Called with each rendered page's PNG, numbered from 1; `last` when no page follows. False
/// stops the render.
using PagePng = std::function<bool(int number, bool last, const std::vector<uint8_t>& png)>;

enum class RenderEnd { kDone, kRefused, kReadFailed, kStopped };

/// How a render ended, and for kRefused and kReadFailed the failure.
struct RenderResult {
  RenderEnd end = RenderEnd::kDone;
  platform::Status status;
};

/// Renders the stream of the printer of `protocol` read from `in`, in pieces, page by page:
/// each page's PNG goes to `page_png` once the next page has ended or the stream has (so that
/// `last` is known). kRefused or kReadFailed with the failure; kStopped when `page_png` stopped it.
RenderResult RenderPages(std::FILE* in, printer_language::Protocol protocol,
                         const PagePng& page_png);

/// The file for page `number` of a rendering to `name`: "-N" put before a ".png" ending (or
/// after the name without one).
std::string PageFileName(const std::string& name, int number);

}  // namespace pixspool::pixprint
