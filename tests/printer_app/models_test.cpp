// The drivers' models found by name, each with the dot grid its printer prints.
#include "printer_app/models.h"

#include <gtest/gtest.h>

namespace pixspool::printer_app {
namespace {

TEST(ModelsTest, EachDriverByItsNameWithItsPrintersGrid) {
  struct Case {
    const char* name;
    printer_language::PagePrinter printer;
    // Only the horizontal dots per inch differ between the cases; the vertical 72 is checked for
    // all three in the loop.
    int across;
  } cases[] = {
      {"la50", printer_language::PagePrinter::kLa50, 144},
      {"la100", printer_language::PagePrinter::kLa100, 180},
      {"epson", printer_language::PagePrinter::kEpson, 120},
  };
  for (const Case& c : cases) {
    const PrinterModel* model = FindModel(c.name);
    // This has to be an ASSERT: the lines below dereference the pointer, so the test must stop on
    // null.
    ASSERT_NE(model, nullptr) << c.name;
    EXPECT_EQ(model->printer, c.printer) << c.name;
    EXPECT_EQ(printer_language::PrinterGrid(model->printer).across, c.across) << c.name;
    EXPECT_EQ(printer_language::PrinterGrid(model->printer).down, 72) << c.name;
  }
}

TEST(ModelsTest, NoModelForAnotherNameOrNone) {
  EXPECT_EQ(FindModel("LA50"), nullptr) << "driver names are exact";
  // A prefix of "la50", which a lookup comparing only the given length would wrongly accept.
  EXPECT_EQ(FindModel("la5"), nullptr);
  EXPECT_EQ(FindModel(""), nullptr);
  // A null name must give null, as an unknown one does, without being read.
  EXPECT_EQ(FindModel(nullptr), nullptr);
}

}  // namespace
}  // namespace pixspool::printer_app
