// A print job's choices: the PPD's defaults, then the job's options, each value checked.
#include "cups/job_settings.h"

#include <cups/cups.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "conversion/convert.h"

namespace pixspool::cups {

namespace {

// The choices a queue offers, by option name, and the PPD keyword of the printer's stream.
enum Choice {
  kSize, kResolution, kColours, kNegative, kDither, kFit, kCorrection,
  kPitch, kLinesPerInch, kLongLines,  // text
  kChoices
};
constexpr const char* kOptionNames[kChoices] = {"PixSize",     "PixResolution", "PixColours",
                                                "PixNegative", "PixDither",     "PixFit",
                                                "PixCorrection", "PixPitch", "PixLinesPerInch",
                                                "PixLongLines"};
constexpr char kPrinterKeyword[] = "PixPrinter";

struct Values {
  std::string printer;            // "" or the PPD's *PixPrinter
  std::string choice[kChoices];   // "" or the value in force
  std::string paper;              // "" or the page size in force (PageSize, PageRegion, media)
};

// The paper a page size names, by libcups's PWG media table: a PPD's name (Letter, A4, Legal), an
// IPP media name (na_letter_8.5x11in, ...) or a legacy one (na-letter, ...), else libpaper's
// (letter, a4, legal); a media of the same size as one of the papers is that paper. The first of
// media's comma-separated values that is one.
bool PaperNamed(const std::string& name, printer_language::Paper& paper) {
  for (size_t at = 0; at <= name.size();) {
    const size_t comma = std::min(name.find(',', at), name.size());
    const std::string one = name.substr(at, comma - at);
    at = comma + 1;
    const pwg_media_t* media = pwgMediaForPWG(one.c_str());
    if (media == nullptr) media = pwgMediaForPPD(one.c_str());
    if (media == nullptr) media = pwgMediaForLegacy(one.c_str());
    if (media == nullptr) {
      if (printer_language::ParsePaper(one, paper)) return true;
      continue;
    }
    if (printer_language::PaperOfPwgName(media->pwg, paper)) return true;
    const pwg_media_t* same_size = pwgMediaForSize(media->width, media->length);
    if (same_size != nullptr && printer_language::PaperOfPwgName(same_size->pwg, paper))
      return true;
  }
  return false;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\"");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\"") - first + 1);
}

int ChoiceNamed(const char* name) {
  for (int i = 0; i < kChoices; ++i)
    if (strcasecmp(name, kOptionNames[i]) == 0) return i;
  return -1;
}

// The `*PixPrinter: "..."` and `*DefaultPix...: ...` lines of the PPD.
void ReadPpdDefaults(const std::string& ppd, Values& values) {
  std::istringstream in(ppd);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (line.empty() || line[0] != '*' || colon == std::string::npos) continue;
    const std::string keyword = line.substr(1, colon - 1);
    const std::string value = Trimmed(line.substr(colon + 1));
    if (keyword == kPrinterKeyword) {
      values.printer = value;
    } else if (keyword == "DefaultPageSize") {
      values.paper = value;
    } else if (keyword.rfind("Default", 0) == 0) {
      const int choice = ChoiceNamed(keyword.c_str() + 7);
      if (choice >= 0) values.choice[choice] = value;
    }
  }
}

bool ParseBoolean(const std::string& value, bool& on) {
  const std::string v = Lower(value);
  if (v == "true" || v == "yes" || v == "on") on = true;
  else if (v == "false" || v == "no" || v == "off") on = false;
  else return false;
  return true;
}

// The PPD's defaults under the job's options into `values`; a failure for an option of ours misspelt.
platform::Status JobValues(const std::string& ppd, const std::string& options, Values& values) {
  std::string error;  // a job option that is not ours
  ReadPpdDefaults(ppd, values);
  cups_option_t* job_options = nullptr;
  const int count = cupsParseOptions(options.c_str(), 0, &job_options);
  for (int i = 0; i < count && error.empty(); ++i) {
    const char* name = job_options[i].name;
    const int choice = ChoiceNamed(name);
    if (choice >= 0)
      values.choice[choice] = job_options[i].value;
    else if (strcasecmp(name, "PageSize") == 0 || strcasecmp(name, "PageRegion") == 0 ||
             strcasecmp(name, "media") == 0)
      values.paper = job_options[i].value;
    else if (strncasecmp(name, "Pix", 3) == 0)  // ours, misspelt: say so rather than ignore it
      error = std::string(name) + ": no such option (the options are PixSize, PixResolution, "
              "PixColours, PixNegative, PixDither, PixFit, PixCorrection, PixPitch, "
              "PixLinesPerInch and PixLongLines)";
  }
  cupsFreeOptions(count, job_options);
  if (!error.empty()) return platform::Status::Failure(error);
  return {};
}

}  // namespace

platform::Status JobSettings(const std::string& ppd, const std::string& options,
                             printer_language::Paper system_paper,
                             conversion::ConvertSettings& settings) {
  Values values;
  if (platform::Status read = JobValues(ppd, options, values); !read.Ok()) return read;
  settings = conversion::ConvertSettings{};
  auto refuse = [&](int choice, const char* what) {
    return platform::Status::Failure(std::string(kOptionNames[choice]) + ": '" +
                                     values.choice[choice] + "' is not " + what);
  };
  printer_language::PagePrinter printer = printer_language::PagePrinter::kLa50;
  if (values.printer.empty() || printer_language::ParsePrinter(Lower(values.printer), printer)) {
    settings.plan.protocol = printer_language::ProtocolOf(printer);
  } else {
    return platform::Status::Failure(std::string("PPD: *") + kPrinterKeyword + " '" +
                                     values.printer + "' is not la50, la100 or epson");
  }

  const std::string* v = values.choice;
  if (!v[kSize].empty()) {
    const std::string size = Lower(v[kSize]);
    if (size != "small" && size != "large" && size != "page") return refuse(kSize, "small, large or page");
    settings.plan.small_size = size == "small";
    settings.page = size == "page";
  }
  // A page size the page does not lay out (a custom size) is Letter's; none named, the system's.
  settings.paper = system_paper;
  if (!values.paper.empty()) {
    settings.paper = printer_language::Paper::kLetter;
    PaperNamed(values.paper, settings.paper);
  }
  if (!v[kResolution].empty()) {
    if (Lower(v[kResolution]) != "high" && Lower(v[kResolution]) != "medium")
      return refuse(kResolution, "high or medium");
    settings.plan.high_resolution = Lower(v[kResolution]) == "high";
  }
  if (!v[kColours].empty()) {
    std::string digits = v[kColours];
    if (Lower(digits).rfind("custom.", 0) == 0) digits = digits.substr(7);
    if (!conversion::ParseColours(digits, settings.plan.colour_selection))
      return refuse(kColours, "hexadecimal colour digits");
  }
  if (!v[kNegative].empty() && !ParseBoolean(v[kNegative], settings.plan.negative))
    return refuse(kNegative, "True or False");
  if (!v[kDither].empty() && !picture::ParseHalftone(Lower(v[kDither]), settings.dither))
    return refuse(kDither, "auto, none, floyd-steinberg or ordered");
  if (!v[kFit].empty() && !picture::ParseFit(Lower(v[kFit]), settings.fit))
    return refuse(kFit, "fit, fill or stretch");
  bool corrected = true;
  if (!v[kCorrection].empty() && !ParseBoolean(v[kCorrection], corrected))
    return refuse(kCorrection, "True or False");
  // The correction is the Epson's alone; a Sixel queue ignores it, as it may come from a
  // user's options for every printer.
  if (settings.plan.protocol == printer_language::Protocol::kEpsonCorrected && !corrected)
    settings.plan.protocol = printer_language::Protocol::kEpsonUncorrected;
  return {};
}

platform::Status JobPageSettings(const std::string& ppd, const std::string& options,
                                 PageSettings& settings) {
  conversion::ConvertSettings convert;
  // The paper is the raster's own page size; the one read here is not used.
  if (platform::Status set = JobSettings(ppd, options, printer_language::Paper::kLetter, convert);
      !set.Ok())
    return set;
  settings.printer = printer_language::PagePrinterOf(convert.plan.protocol);
  settings.halftone = convert.dither;
  return {};
}

platform::Status JobTextSettings(const std::string& ppd, const std::string& options,
                                 printer_language::Paper system_paper,
                                 printer_language::TextSettings& settings) {
  conversion::ConvertSettings convert;
  if (platform::Status set = JobSettings(ppd, options, system_paper, convert); !set.Ok())
    return set;
  Values values;
  JobValues(ppd, options, values);
  settings = printer_language::TextSettings{};
  settings.printer = printer_language::PagePrinterOf(convert.plan.protocol);
  settings.paper = printer_language::PaperSizeOf(convert.paper);
  auto refuse = [&](int choice, const std::string& what) {
    return platform::Status::Failure(std::string(kOptionNames[choice]) + ": '" +
                                     values.choice[choice] + "' is not " + what);
  };
  const std::string* v = values.choice;
  if (!v[kPitch].empty() && (!printer_language::ParseTextPitch(v[kPitch], settings.pitch) ||
                             !printer_language::PrinterHasPitch(settings.printer, settings.pitch)))
    return refuse(kPitch, printer_language::PrinterPitches(settings.printer));
  if (!v[kLinesPerInch].empty()) {
    if (v[kLinesPerInch] != "6" && v[kLinesPerInch] != "8") return refuse(kLinesPerInch, "6 or 8");
    settings.lines_per_inch = v[kLinesPerInch] == "8" ? 8 : 6;
  }
  if (!v[kLongLines].empty()) {
    const std::string how = Lower(v[kLongLines]);
    if (how != "wrap" && how != "cut") return refuse(kLongLines, "wrap or cut");
    settings.long_lines =
        how == "cut" ? printer_language::LongLines::kCut : printer_language::LongLines::kWrap;
  }
  return {};
}

}  // namespace pixspool::cups
