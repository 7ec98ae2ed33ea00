#pragma once
// Documents for the printer application's tests, made by real programs: Letter pages of
// rectangles in PostScript, as PWG raster (Ghostscript's pwgraster at a printer's dot grid) or
// PDF; grey pictures as JPEG (cjpeg) or PNG (pnmtopng); an ipptool Print-Job test file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tmux_session.h"  // Quote

namespace pixspool::testing {

/// A rectangle on a Letter page, in inches from the paper's top left corner.
struct Rectangle {
  double left, top, width, height;
};

/// A PostScript document of Letter pages, each with its rectangles filled black (`grey` for the
/// whole page instead when `grey` is below 1).
inline std::string LetterDocument(const std::vector<std::vector<Rectangle>>& pages,
                                  double grey = 1) {
  std::string ps = "%!PS\n<< /PageSize [612 792] >> setpagedevice\n";
  for (const auto& page : pages) {
    if (grey < 1) {
      ps += std::to_string(grey) + " setgray clippath fill\n";
    } else {
      for (const Rectangle& r : page) {
        char line[160];
        std::snprintf(line, sizeof line, "0 setgray %g %g %g %g rectfill\n", r.left * 72,
                      792 - (r.top + r.height) * 72, r.width * 72, r.height * 72);
        ps += line;
      }
    }
    ps += "showpage\n";
  }
  return ps;
}

/// `postscript` made by Ghostscript's `device` with `options` into `dir`/`name`; its path.
inline std::string Ghostscript(const std::string& postscript, const std::string& device,
                               const std::string& options, const std::filesystem::path& dir,
                               const std::string& name) {
  const auto ps = dir / (name + ".ps");
  const auto out = dir / name;
  std::ofstream(ps) << postscript;
  const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=" + device + " " +
                              options + " -sOutputFile=" + Quote(out.string()) + " " +
                              Quote(ps.string()) + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return out.string();
}

/// The document as 8-bit grey PWG raster at `across` x `down` dots per inch.
inline std::string PwgRaster(const std::string& postscript, int across, int down,
                             const std::filesystem::path& dir) {
  return Ghostscript(postscript, "pwgraster",
                     "-r" + std::to_string(across) + "x" + std::to_string(down) +
                         " -dcupsColorSpace=18 -dcupsBitsPerColor=8",
                     dir, "document.pwg");
}

/// A page of mid grey (1200 x 1500 pixels) as a JPEG made by cjpeg into `dir`: halftoned, it
/// makes a stream that does not shrink (some hundreds of kilobytes on the LA50); its path.
inline std::string GreyPage(const std::filesystem::path& dir) {
  const auto pgm = dir / "grey.pgm";
  std::ofstream(pgm, std::ios::binary)
      << "P5\n1200 1500\n255\n" << std::string(1200 * 1500, static_cast<char>(128));
  const auto jpeg = dir / "grey.jpg";
  EXPECT_EQ(std::system(("cjpeg -grayscale -outfile " + Quote(jpeg.string()) + " " +
                         Quote(pgm.string())).c_str()),
            0);
  return jpeg.string();
}

/// The document as PDF.
inline std::string Pdf(const std::string& postscript, const std::filesystem::path& dir) {
  return Ghostscript(postscript, "pdfwrite", "", dir, "document.pdf");
}

/// A grey picture `width` x `height`, white with `black` (in pixels) black, as a JPEG (cjpeg) or a
/// PNG (pnmtopng); its path.
inline std::string Picture(int width, int height, int left, int top, int black_width,
                           int black_height, bool jpeg, const std::filesystem::path& dir) {
  const auto pgm = dir / "picture.pgm";
  {
    std::ofstream out(pgm, std::ios::binary);
    out << "P5\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        out.put(x >= left && x < left + black_width && y >= top && y < top + black_height ? 0
                                                                                          : 255);
  }
  const auto picture = dir / (jpeg ? "picture.jpg" : "picture.png");
  const std::string command =
      jpeg ? "cjpeg -grayscale -quality 95 -outfile " + Quote(picture.string()) + " " +
                 Quote(pgm.string())
           : "pnmtopng " + Quote(pgm.string()) + " > " + Quote(picture.string()) + " 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return picture.string();
}

/// An ipptool test file that prints $filename on Letter paper, with `attributes` (ipptool ATTR
/// lines) among its job attributes; its path.
inline std::string PrintJobTest(const std::filesystem::path& dir,
                                const std::string& attributes = "") {
  const auto test = dir / "print-letter.test";
  std::ofstream(test) << "{\n NAME \"Print-Job on Letter\"\n OPERATION Print-Job\n"
                         " GROUP operation-attributes-tag\n"
                         " ATTR charset attributes-charset utf-8\n"
                         " ATTR naturalLanguage attributes-natural-language en\n"
                         " ATTR uri printer-uri $uri\n ATTR name requesting-user-name $user\n"
                         " ATTR mimeMediaType document-format $filetype\n"
                         " GROUP job-attributes-tag\n ATTR keyword media na_letter_8.5x11in\n"
                      << attributes << " FILE $filename\n STATUS successful-ok\n}\n";
  return test.string();
}

}  // namespace pixspool::testing
