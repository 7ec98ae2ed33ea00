// The filter's reading of a job's choices: each PPD's defaults, every choice each PPD offers,
// the job's options over them, and the values refused with the option named.
#include "cups/job_settings.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/tmux_session.h"  // ReadFile
#include "support/status_answer.h"

namespace pixspool::cups {
namespace {

using testing::Answer;


using conversion::ConvertSettings;

// JobSettings takes the text of a PPD, not its path, which lets the tests below edit a copy before
// passing it on.
std::string Ppd(const char* name) {
  return testing::ReadFile(std::filesystem::path(PIXSPOOL_PPD_DIR) / name);
}

// The settings `options` give on the PPD `ppd`; fails the test when they are refused.
ConvertSettings Settings(const std::string& ppd, const std::string& options) {
  // Letter is passed as the system's paper, so a Letter result from here does not tell whether the
  // PPD or the system chose it. The refusal check is an EXPECT, so after a refusal the caller
  // still goes on with whatever is in `settings`.
  ConvertSettings settings;
  std::string error;
  EXPECT_TRUE(Answer(JobSettings(ppd, options, printer_language::Paper::kLetter, settings), error))
      << options << ": " << error;
  return settings;
}

// Compares the print plan, the dither and the fit, but not `page` or `paper`, which have a test of
// their own below. A new setting has to be added here, or a wrong default for it goes unnoticed.
void ExpectSame(const ConvertSettings& got, const ConvertSettings& want) {
  EXPECT_EQ(got.plan.protocol, want.plan.protocol);
  EXPECT_EQ(got.plan.small_size, want.plan.small_size);
  EXPECT_EQ(got.plan.high_resolution, want.plan.high_resolution);
  EXPECT_EQ(got.plan.negative, want.plan.negative);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got.plan.colour_selection[i], want.plan.colour_selection[i]) << i;
  EXPECT_EQ(got.dither, want.dither);
  EXPECT_EQ(got.fit, want.fit);
}

TEST(JobSettingsTest, EachPpdsDefaultsArePixprintsForItsPrinter) {
  const struct {
    const char* ppd;
    printer_language::Protocol protocol;
  } cases[] = {{"pixla50.ppd", printer_language::Protocol::kSixelLa50},
               {"pixla100.ppd", printer_language::Protocol::kSixelLa100},
               {"pixeps9.ppd", printer_language::Protocol::kEpsonCorrected}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ppd);
    ConvertSettings want;
    want.plan.protocol = c.protocol;
    // Apart from the protocol, `want` is a plain ConvertSettings, so the defaults written in the
    // PPDs and those of the struct must change together.
    ExpectSame(Settings(Ppd(c.ppd), ""), want);
  }
  ExpectSame(Settings("", ""), ConvertSettings{});  // no PPD: pixprint's own defaults
}

TEST(JobSettingsTest, EveryChoiceEachPpdOffersIsUnderstood) {
  // "*PixSize large/Large (a full page, turned): """: an option's choice.
  const std::regex choice_line(R"(^\*(Pix[A-Za-z]+) ([^/: ]+)/)");
  // Feeds every choice found in the PPD's own text back as a job option, so a choice added to a
  // PPD without support in the filter fails here.
  for (const char* name : {"pixla50.ppd", "pixla100.ppd", "pixeps9.ppd"}) {
    std::istringstream in(Ppd(name));
    int choices = 0;
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      // The pattern wants an option name, a blank, and a choice followed by a slash: "*PixSize
      // large/Large" gives PixSize and large. Lines such as "*DefaultPixFit: fit" or
      // "*PixPrinter:" do not match and are passed over.
      if (!std::regex_search(line, match, choice_line)) continue;
      ++choices;
      ConvertSettings settings;
      std::string error;
      EXPECT_TRUE(Answer(JobSettings(Ppd(name), match[1].str() + "=" + match[2].str(),
                                     printer_language::Paper::kLetter, settings),
                         error))
          << name << ": " << line << ": " << error;
    }
    // Without a lower bound, an unreadable PPD or a pattern that no longer matches would leave
    // nothing to check and pass.
    EXPECT_GE(choices, 16) << name;
  }
}

TEST(JobSettingsTest, TheJobsOptionsOverTheDefaults) {
  const std::string la50 = Ppd("pixla50.ppd");
  const std::string epson = Ppd("pixeps9.ppd");
  // One option at a time over the PPD's defaults, with the field it should change.
  EXPECT_FALSE(Settings(la50, "PixSize=large").plan.small_size);
  EXPECT_FALSE(Settings(la50, "pixresolution=Medium").plan.high_resolution);  // any case
  EXPECT_TRUE(Settings(la50, "PixNegative").plan.negative);  // a bare name is true
  // Of two settings of one option the later wins, and the prefix "no" on a bare name means false.
  EXPECT_FALSE(Settings(la50, "PixNegative=true noPixNegative").plan.negative);
  EXPECT_EQ(Settings(la50, "PixDither=floyd-steinberg").dither, picture::Halftone::kFloydSteinberg);
  EXPECT_EQ(Settings(la50, "PixDither=Ordered").dither, picture::Halftone::kOrdered);
  EXPECT_EQ(Settings(la50, "PixFit=stretch").fit, picture::Fit::kStretch);
  EXPECT_EQ(Settings(la50, "PixFit=fill").fit, picture::Fit::kFill);
  EXPECT_EQ(Settings(epson, "PixCorrection=False").plan.protocol,
            printer_language::Protocol::kEpsonUncorrected);
  EXPECT_EQ(Settings(epson, "PixCorrection=yes").plan.protocol,
            printer_language::Protocol::kEpsonCorrected);
  // Meant for an Epson, perhaps from a user's options for every printer: a Sixel queue ignores it.
  EXPECT_EQ(Settings(la50, "PixCorrection=False").plan.protocol,
            printer_language::Protocol::kSixelLa50);
  // Three spellings of one selection: with or without "Custom.", in either case, the digits in any
  // order. Each digit is hexadecimal and names one entry, so 1 and a select entries 1 and 10, and
  // a repeated digit, as in 11A, changes nothing.
  for (const char* options : {"PixColours=Custom.1a", "PixColours=A1", "PixColours=custom.11A"}) {
    SCOPED_TRACE(options);
    const ConvertSettings s = Settings(la50, options);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(s.plan.colour_selection[i], i == 1 || i == 10) << i;
  }
  // The scheduler's own options, quoted values among them, pass by.
  const ConvertSettings s = Settings(
      epson, "job-uuid=urn:uuid:1 'job-name=a b' media=A4 PixSize=large PixColours=0 finishings=3");
  // Both Pix options must take effect although they stand between foreign ones, and the blank
  // inside the quoted job name must not split it. Foreign names are ignored, while an unknown name
  // that starts with Pix, such as PixSise, is refused in a test below.
  EXPECT_FALSE(s.plan.small_size);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s.plan.colour_selection[i], i == 0) << i;
}

TEST(JobSettingsTest, APageOnTheJobsPaper) {
  const std::string la50 = Ppd("pixla50.ppd");
  EXPECT_TRUE(Settings(la50, "PixSize=page").page);
  EXPECT_FALSE(Settings(la50, "PixSize=large").page);
  // A paper may be named in the PPD's, PWG's or an older IPP style, or recognised by its size
  // alone: 215.9 x 355.6 mm is 8.5 x 14 inches, so Legal. In a list separated by commas, entries
  // that are no known paper are passed over, so "Tray1,A4" gives A4 and A5 before Legal gives
  // Legal. When nothing fits, the default stays.
  const struct {
    const char* options;
    printer_language::Paper paper;
  } cases[] = {
      {"", printer_language::Paper::kLetter},  // the PPD's default
      {"PageSize=A4", printer_language::Paper::kA4},
      {"PageRegion=Legal", printer_language::Paper::kLegal},
      {"media=iso_a4_210x297mm", printer_language::Paper::kA4},
      {"media=na_legal_8.5x14in", printer_language::Paper::kLegal},
      {"media=Tray1,A4", printer_language::Paper::kA4},
      {"media=Custom.4x6in", printer_language::Paper::kLetter},  // not laid out: Letter
      {"media=na-legal", printer_language::Paper::kLegal},          // a legacy IPP name
      {"PageSize=a4", printer_language::Paper::kA4},                // libpaper's name
      {"media=Custom.210x297mm", printer_language::Paper::kA4},     // A4's size under another name
      {"media=om_big_215.9x355.6mm", printer_language::Paper::kLegal},
      {"media=iso_a5_148x210mm,na_legal_8.5x14in", printer_language::Paper::kLegal},
      {"media=iso_a5_148x210mm", printer_language::Paper::kLetter},
      {"media=,", printer_language::Paper::kLetter},
  };
  for (const auto& c : cases) EXPECT_EQ(Settings(la50, std::string("PixSize=page ") + c.options).paper, c.paper) << c.options;
  std::string a4 = la50;
  // 24 is the length of the text looked for. If the PPD's default is ever worded otherwise, find()
  // gives npos and replace() throws, so the test fails instead of checking an unchanged PPD.
  a4.replace(a4.find("*DefaultPageSize: Letter"), 24, "*DefaultPageSize: A4");
  EXPECT_EQ(Settings(a4, "PixSize=page").paper, printer_language::Paper::kA4)
      << "the queue's default paper";
  // Neither the PPD nor the job naming a paper: the system's.
  std::string unnamed = la50;
  unnamed.erase(unnamed.find("*DefaultPageSize: Letter"), 24);
  ConvertSettings settings;
  std::string error;
  // Legal is passed as the system's paper so that the source of the answer shows: Letter could
  // also have come from a PPD default.
  ASSERT_TRUE(Answer(
      JobSettings(unnamed, "PixSize=page", printer_language::Paper::kLegal, settings), error))
      << error;
  EXPECT_EQ(settings.paper, printer_language::Paper::kLegal);
  // The same `settings` still holds Legal from the call before, so Letter here means that the
  // PPD's default was really written over it and goes before the system's paper.
  ASSERT_TRUE(
      Answer(JobSettings(la50, "PixSize=page", printer_language::Paper::kLegal, settings), error))
      << error;
  EXPECT_EQ(settings.paper, printer_language::Paper::kLetter) << "the PPD's";
}

// The papers' table agrees with libcups's PWG media table: each PPD name is its IPP name there, and
// the size there is the table's to the point.
TEST(JobSettingsTest, ThePapersAreLibcupsOwn) {
  // Taken by reference, since the last check in the loop compares addresses and a copy would never
  // match.
  for (const printer_language::PaperEntry& paper : printer_language::Papers()) {
    const pwg_media_t* by_pwg = pwgMediaForPWG(paper.pwg_name);
    const pwg_media_t* by_ppd = pwgMediaForPPD(paper.ppd_name);
    // Both lookups give null for a name libcups does not know, and the lines below read through
    // the pointers, so these are ASSERTs.
    ASSERT_NE(by_pwg, nullptr) << paper.pwg_name;
    ASSERT_NE(by_ppd, nullptr) << paper.ppd_name;
    EXPECT_STREQ(by_ppd->pwg, paper.pwg_name);
    // libcups keeps sizes in hundredths of a millimetre, which seldom make whole points, hence the
    // rounding. A4 is 21000 wide: 21000 * 72 / 2540 = 595.28, so 595.
    EXPECT_EQ(std::lround(PWG_TO_POINTS(by_pwg->width)), paper.width_points) << paper.name;
    EXPECT_EQ(std::lround(PWG_TO_POINTS(by_pwg->length)), paper.height_points) << paper.name;
    // Looking the paper up by its enum value must lead back to this very entry; two entries with
    // one value would fail here.
    EXPECT_EQ(&printer_language::PaperEntryOf(paper.paper), &paper);
  }
}

TEST(JobSettingsTest, AValueNotUnderstoodIsRefusedWithTheOptionNamed) {
  const struct {
    const char* ppd;
    const char* options;
    const char* error;
  } cases[] = {
      {"pixla50.ppd", "PixSize=Huge", "PixSize: 'Huge' is not small, large or page"},
      {"pixla50.ppd", "PixResolution=300dpi", "PixResolution: '300dpi' is not high or medium"},
      {"pixla50.ppd", "PixColours=12G", "PixColours: '12G' is not hexadecimal colour digits"},
      {"pixla50.ppd", "PixColours=Custom.", "PixColours: 'Custom.' is not hexadecimal colour digits"},
      {"pixla50.ppd", "PixNegative=maybe", "PixNegative: 'maybe' is not True or False"},
      {"pixla50.ppd", "PixDither=diffuse",
       "PixDither: 'diffuse' is not auto, none, floyd-steinberg or ordered"},
      {"pixla50.ppd", "PixFit=crop", "PixFit: 'crop' is not fit, fill or stretch"},
      {"pixeps9.ppd", "PixCorrection=2", "PixCorrection: '2' is not True or False"},
      {"pixla50.ppd", "PixSise=large",
       "PixSise: no such option (the options are PixSize, PixResolution, PixColours, "
       "PixNegative, PixDither, PixFit, PixCorrection, PixPitch, PixLinesPerInch and PixLongLines)"},
  };
  // The messages are compared whole. They quote the value as the user gave it, so 'Custom.' keeps
  // its prefix, and one bad digit refuses all of 12G.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    ConvertSettings settings;
    std::string error;
    EXPECT_FALSE(Answer(
        JobSettings(Ppd(c.ppd), c.options, printer_language::Paper::kLetter, settings), error));
    EXPECT_EQ(error, c.error);
  }
  // A queue's PPD default that is not understood is refused the same way.
  std::string ppd = Ppd("pixla50.ppd");
  // 19 is the length of the text replaced. The job passes no options here, so the refusal can come
  // only from the PPD's default, yet it names the option just as for a job's value.
  ppd.replace(ppd.find("*DefaultPixFit: fit"), 19, "*DefaultPixFit: wide");
  ConvertSettings settings;
  std::string error;
  EXPECT_FALSE(Answer(JobSettings(ppd, "", printer_language::Paper::kLetter, settings), error));
  EXPECT_EQ(error, "PixFit: 'wide' is not fit, fill or stretch");
  EXPECT_FALSE(
      Answer(JobSettings("*PixPrinter: \"la75\"\n", "", printer_language::Paper::kLetter, settings),
             error));
  // The printer is not something a job can choose, so this message names the PPD and its keyword
  // instead of an option.
  EXPECT_EQ(error, "PPD: *PixPrinter 'la75' is not la50, la100 or epson");
}

// A document's pages: each PPD's printer, the halftone its default or the job's PixDither gives,
// and a refusal as the conversion's.
TEST(JobSettingsTest, APagesPrinterAndHalftone) {
  const struct {
    const char* ppd;
    const char* options;
    printer_language::PagePrinter printer;
    picture::Halftone halftone;
  } cases[] = {
      {"pixla50.ppd", "", printer_language::PagePrinter::kLa50, picture::Halftone::kAuto},
      {"pixla100.ppd", "PixDither=ordered", printer_language::PagePrinter::kLa100,
       picture::Halftone::kOrdered},
      {"pixeps9.ppd", "PixDither=none PixCorrection=False", printer_language::PagePrinter::kEpson,
       picture::Halftone::kNone},
  };
  // The Epson case sets PixCorrection=False, which JobSettings turns into another protocol; for a
  // document's pages it is accepted and the printer stays kEpson.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ppd) + " " + c.options);
    PageSettings settings;
    std::string error;
    ASSERT_TRUE(Answer(JobPageSettings(Ppd(c.ppd), c.options, settings), error)) << error;
    EXPECT_EQ(settings.printer, c.printer);
    EXPECT_EQ(settings.halftone, c.halftone);
  }
  PageSettings settings;
  std::string error;
  EXPECT_FALSE(Answer(JobPageSettings(Ppd("pixla50.ppd"), "PixDither=diffuse", settings), error));
  // The same words as JobSettings gives for this value, so a user reads one message whether a
  // picture or a document was sent.
  EXPECT_EQ(error, "PixDither: 'diffuse' is not auto, none, floyd-steinberg or ordered");
}

}  // namespace
}  // namespace pixspool::cups
