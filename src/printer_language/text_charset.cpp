// The printers' character sets: ASCII, the national sets (DEC's SCS sets, Epson's international
// sets) and the LA100's DEC multinational right half, with the stand-ins for what none has.
#include "printer_language/text_charset.h"

namespace pixspool::printer_language {

namespace {

constexpr uint8_t kEsc = 0x1B;

// The ASCII positions a national set gives other characters.
constexpr uint8_t kNationalPositions[] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E,
                                          0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};
constexpr int kPositions = sizeof kNationalPositions;

// A national set: what selects it, and the character at each national position (0: ASCII's).
struct NationalSet {
  uint8_t selection;  // DEC: SCS's final byte; Epson: ESC R's n
  char32_t at[kPositions];
};

//                          #       $       @       [       backslash ]       ^  _  `       {       |       }       ~
constexpr NationalSet kDecSets[] = {
    {'A', {U'£', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},                                 // United Kingdom
    {'K', {0, 0, U'§', U'Ä', U'Ö', U'Ü', 0, 0, 0, U'ä', U'ö', U'ü', U'ß'}},             // German
    {'R', {U'£', 0, U'à', U'°', U'ç', U'§', 0, 0, 0, U'é', U'ù', U'è', U'¨'}},          // French
    {'H', {0, 0, U'É', U'Ä', U'Ö', U'Å', U'Ü', 0, U'é', U'ä', U'ö', U'å', U'ü'}},       // Swedish
    {'E', {0, 0, U'Ä', U'Æ', U'Ø', U'Å', U'Ü', 0, U'ä', U'æ', U'ø', U'å', U'ü'}},       // Norwegian/Danish
    {'Z', {U'£', 0, U'§', U'¡', U'Ñ', U'¿', 0, 0, 0, U'°', U'ñ', U'ç', 0}},             // Spanish
    {'Y', {U'£', 0, U'§', U'°', U'ç', U'é', 0, 0, U'ù', U'à', U'ò', U'è', U'ì'}},       // Italian
};
constexpr NationalSet kEpsonSets[] = {
    {1, {0, 0, U'à', U'°', U'ç', U'§', 0, 0, 0, U'é', U'ù', U'è', U'¨'}},               // France
    {2, {0, 0, U'§', U'Ä', U'Ö', U'Ü', 0, 0, 0, U'ä', U'ö', U'ü', U'ß'}},               // Germany
    {3, {U'£', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},                                   // United Kingdom
    {4, {0, 0, 0, U'Æ', U'Ø', U'Å', 0, 0, 0, U'æ', U'ø', U'å', 0}},                     // Denmark
    {5, {0, U'¤', U'É', U'Ä', U'Ö', U'Å', U'Ü', 0, U'é', U'ä', U'ö', U'å', U'ü'}},      // Sweden
    {6, {0, 0, 0, U'°', 0, U'é', 0, 0, U'ù', U'à', U'ò', U'è', U'ì'}},                  // Italy
    {7, {U'₧', 0, 0, U'¡', U'Ñ', U'¿', 0, 0, 0, U'¨', U'ñ', 0, 0}},                     // Spain
    {8, {0, 0, 0, 0, U'¥', 0, 0, 0, 0, 0, 0, 0, 0}},                                   // Japan
};
constexpr int kDecSetCount = sizeof kDecSets / sizeof kDecSets[0];
constexpr int kEpsonSetCount = sizeof kEpsonSets / sizeof kEpsonSets[0];

// The characters of DEC multinational's right half, 0A0h to 0FFh, where they differ from
// Latin-1's (0: none there).
struct McsDifference {
  uint8_t byte;
  char32_t ch;
};
constexpr McsDifference kMcsDifferences[] = {
    {0xA0, 0}, {0xA4, 0}, {0xA6, 0}, {0xA8, U'¤'}, {0xAC, 0}, {0xAD, 0}, {0xAE, 0},
    {0xAF, 0}, {0xB4, 0}, {0xB8, 0}, {0xBE, 0},    {0xD0, 0}, {0xD7, U'Œ'}, {0xDD, U'Ÿ'},
    {0xDE, 0}, {0xF0, 0}, {0xF7, U'œ'}, {0xFD, U'ÿ'}, {0xFE, 0}, {0xFF, 0},
};

// The multinational character at right-half byte `byte` (0A0h-0FFh); 0 for none.
char32_t McsChar(uint8_t byte) {
  for (const McsDifference& d : kMcsDifferences)
    if (d.byte == byte) return d.ch;
  return byte;
}

bool McsByte(char32_t ch, uint8_t& byte) {
  for (const McsDifference& d : kMcsDifferences)
    if (d.ch != 0 && d.ch == ch) {
      byte = d.byte;
      return true;
    }
  if (ch < 0xA0 || ch > 0xFF || McsChar(static_cast<uint8_t>(ch)) != ch) return false;
  byte = static_cast<uint8_t>(ch);
  return true;
}

const NationalSet* Sets(PagePrinter printer, int& count) {
  if (printer == PagePrinter::kEpson) {
    count = kEpsonSetCount;
    return kEpsonSets;
  }
  count = kDecSetCount;
  return kDecSets;
}

// The national set numbered `set` (1 on), or nullptr.
const NationalSet* National(PagePrinter printer, uint8_t set) {
  int count = 0;
  const NationalSet* sets = Sets(printer, count);
  return set >= 1 && set <= count ? &sets[set - 1] : nullptr;
}

int PositionOf(uint8_t byte) {
  for (int i = 0; i < kPositions; ++i)
    if (kNationalPositions[i] == byte) return i;
  return -1;
}

}  // namespace

bool ByteInSet(PagePrinter printer, uint8_t set, char32_t ch, uint8_t& byte) {
  if (printer == PagePrinter::kLa100 && McsByte(ch, byte)) return true;
  if (set == kAnySet) return false;
  const NationalSet* national = National(printer, set);
  if (set != kAsciiSet && national == nullptr) return false;
  if (national != nullptr)
    for (int i = 0; i < kPositions; ++i)
      if (national->at[i] != 0 && national->at[i] == ch) {
        byte = kNationalPositions[i];
        return true;
      }
  if (ch < 0x20 || ch > 0x7E) return false;
  const int position = PositionOf(static_cast<uint8_t>(ch));
  if (position >= 0 && national != nullptr && national->at[position] != 0) return false;
  byte = static_cast<uint8_t>(ch);
  return true;
}

bool PrinterCharOf(PagePrinter printer, char32_t ch, PrinterChar& printed) {
  if (printer == PagePrinter::kLa100 && McsByte(ch, printed.byte)) {
    printed.set = kAnySet;
    return true;
  }
  int count = 0;
  Sets(printer, count);
  for (int set = kAsciiSet; set <= count; ++set)
    if (ByteInSet(printer, static_cast<uint8_t>(set), ch, printed.byte)) {
      printed.set = static_cast<uint8_t>(set);
      return true;
    }
  return false;
}

char32_t PrintedChar(PagePrinter printer, uint8_t set, uint8_t byte) {
  if (byte >= 0xA0) return printer == PagePrinter::kLa100 ? McsChar(byte) : 0;
  if (byte < 0x20 || byte > 0x7E) return 0;
  const NationalSet* national = National(printer, set);
  const int position = PositionOf(byte);
  if (national != nullptr && position >= 0 && national->at[position] != 0) return national->at[position];
  return byte;
}

bool SetOfSelection(PagePrinter printer, uint8_t final_byte, uint8_t& set) {
  if (final_byte == (printer == PagePrinter::kEpson ? 0 : 'B')) {
    set = kAsciiSet;
    return true;
  }
  int count = 0;
  const NationalSet* sets = Sets(printer, count);
  for (int i = 0; i < count; ++i)
    if (sets[i].selection == final_byte) {
      set = static_cast<uint8_t>(i + 1);
      return true;
    }
  return false;
}

size_t SelectSet(PagePrinter printer, uint8_t set, uint8_t* out) {
  const NationalSet* national = National(printer, set);
  if (printer == PagePrinter::kEpson) {
    // ESC R n: the international character set n (0 USA).
    out[0] = kEsc;
    out[1] = 'R';
    out[2] = national != nullptr ? national->selection : 0;
  } else {
    // SCS ESC ( F: the set of final byte F as G0 (B: ASCII).
    out[0] = kEsc;
    out[1] = '(';
    out[2] = national != nullptr ? national->selection : 'B';
  }
  return 3;
}

char32_t AsciiStandIn(char32_t ch) {
  struct StandIn {
    char32_t from, to;
    char32_t ascii;
  };
  static constexpr StandIn kStandIns[] = {
      {0x00A0, 0x00A0, ' '},  {0x00AD, 0x00AD, '-'},  {0x2000, 0x200A, ' '},
      {0x2010, 0x2015, '-'},  {0x2212, 0x2212, '-'},  {0x2018, 0x201B, '\''},
      {0x2032, 0x2032, '\''}, {0x00B4, 0x00B4, '\''}, {0x201C, 0x201F, '"'},
      {0x2033, 0x2033, '"'},  {0x2022, 0x2022, 'o'},  {0x00B7, 0x00B7, '.'},
      {0x2026, 0x2026, '.'},  {0x00D7, 0x00D7, 'x'},  {0x00AB, 0x00AB, '<'},
      {0x00BB, 0x00BB, '>'},  {0x2039, 0x2039, '<'},  {0x203A, 0x203A, '>'},
      {0x27E8, 0x27E8, '<'},  {0x27E9, 0x27E9, '>'},  {0x2190, 0x2190, '<'},
      {0x2192, 0x2192, '>'},  {0x00A9, 0x00A9, 'c'},  {0x00AE, 0x00AE, 'R'},
      {0x02DC, 0x02DC, '~'},  {0x02C6, 0x02C6, '^'},  {0x00A6, 0x00A6, '|'},
      {0x00AC, 0x00AC, '!'},
  };
  for (const StandIn& s : kStandIns)
    if (ch >= s.from && ch <= s.to) return s.ascii;
  // Latin-1's accented letters as their letter, from À (0C0h) to ÿ (0FFh); 0: none.
  static constexpr char kLetters[] =
      "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs"
      "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty";
  if (ch >= 0xC0 && ch <= 0xFF) {
    const char letter = kLetters[ch - 0xC0];
    if (letter != 'x' && letter != '/' && letter != 's' && letter != 'T' && letter != 't') return letter;
  }
  return 0;
}

}  // namespace pixspool::printer_language
