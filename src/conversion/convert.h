#pragma once
// A picture file to a printer stream, in memory and at once: the picture brought into the
// option's layout under the settings, then dumped with the interactive program's engine.
#include <cstdio>
#include <string>
#include <vector>

#include "dump/dump.h"
#include "picture/halftone.h"
#include "picture/picture.h"
#include "picture/picture_reader.h"
#include "printer_language/byte_sink.h"
#include "printer_language/page_geometry.h"
#include "printer_language/page_stream.h"

namespace pixspool::conversion {

/// What to print and how.
struct ConvertSettings {
  dump::DumpPlan plan;  // resolution, size, protocol, negative, the colours that print black
  picture::Halftone dither = picture::Halftone::kAuto;
  picture::Fit fit = picture::Fit::kFit;
  bool page = false;             // -s page: the printable area at the printer's own dot grid
  printer_language::Paper paper = printer_language::Paper::kLetter;  // the page's paper
};

enum class ConvertEnd {
  kDone,            // the whole stream was written
  kPictureRefused,  // the picture could not be read or was refused; nothing was written
  kWriteFailed,     // a write to the sink failed; what went before it was written
};

struct ConvertResult {
  ConvertEnd end = ConvertEnd::kDone;
  platform::Status status;  // kPictureRefused, kWriteFailed: the failure and its one-line cause
};

/// The colours that print black, from hexadecimal digits (at least one, nothing else); false,
/// `selection` untouched, when `value` is not such digits.
bool ParseColours(const std::string& value, bool (&selection)[16]);

/// How a picture file is read for `settings`: its layout, dither, fit, and the printed pixel's
/// proportions.
picture::PictureLoad PictureLoadFor(const ConvertSettings& settings);

/// Writes the printer stream of `picture` (in the layout of `plan`) to `out`.
dump::DumpOutcome PrintPicture(const picture::Picture& picture, const dump::DumpPlan& plan,
                               printer_language::ByteSink& out);

/// Reads a picture file (PNG, PNM, JPEG, GIF) from `in` and writes its printer stream under `settings` to `out`.
ConvertResult ConvertPicture(std::FILE* in, const ConvertSettings& settings,
                             printer_language::ByteSink& out);

/// Reads a picture from `in` and writes it as the next page of `pages` (begun by the caller's
/// BeginStream): fitted to `settings.paper`'s printable area at the printer's dot grid, band by
/// band. A refused picture writes nothing; a page cut short by a refusal or a failed write is
/// ended, so the stream stays well formed.
ConvertResult ConvertPage(std::FILE* in, const ConvertSettings& settings,
                          printer_language::PageStream& pages);

/// The bytes pixprint looks at to tell text from a picture.
inline constexpr size_t kTextSampleBytes = 4096;

/// True when `bytes` (a file's first bytes, or all of it) look like text: printable ASCII, TAB,
/// LF, CR, FF and BS, SGR sequences (ESC [ Ps ; ... m), well-formed UTF-8 or Latin-1's printable
/// characters (a UTF-8 character or SGR cut at the end allowed); no NUL or other control
/// character, and not a picture's signature (PNM's P1-P7, GIF87a/GIF89a, JPEG's FF D8 FF; PNG's
/// begins with a C1 byte). Nothing is not text.
bool LooksLikeText(const uint8_t* bytes, size_t count);

/// A stream reading `head` and then the rest of `rest` (not closed with it): the first bytes of
/// a file already read, given back. nullptr when it cannot be made.
std::FILE* OpenRejoined(std::vector<uint8_t> head, std::FILE* rest);

}  // namespace pixspool::conversion
