#pragma once
// The Rainbow's monitor on the user's terminal: while the program has the Graphics Option's
// picture on the monitor, the terminal shows it (Sixel graphics, or coloured half-block cells);
// when the program gives the monitor back to the text screen, the terminal shows the cells again.
#include <cstddef>
#include <string>

#include "picture/monitor.h"
#include "picture/picture.h"
#include "platform/environment.h"
#include "platform/standard_output.h"
#include "terminal/keyboard.h"

namespace pixspool::terminal {

/// The user's terminal as the monitor view draws on it.
class TerminalScreen {
 public:
  virtual ~TerminalScreen() = default;
  /// Sends bytes that draw over the screen; the console's model of the cells stays as it is.
  virtual void DrawOver(const char* bytes, size_t count) = 0;
  /// Draws every cell again as the console's model holds it.
  virtual void Redraw() = 0;
  /// The size of a character cell in pixels; false when the terminal does not tell.
  virtual bool CellPixels(int& width, int& height) = 0;
};

/// How a picture is put on the terminal.
enum class Rendering {
  kSixel,             // Sixel graphics in the colour map's colours
  kTrueColourCells,   // half blocks, two picture rows a cell, 24-bit colour
  k256ColourCells,    // the same in the 256-colour palette
};

/// The largest Sixel picture drawn (xterm draws nothing beyond 1000 x 1000 by default).
constexpr int kMaxSixelPixels = 1000;

/// The bytes that draw `picture` over the 80 x 24 screen from its top left corner. Sixel: in
/// cells of `cell_width` x `cell_height` pixels, kept within kMaxSixelPixels. Cells: with UTF-8
/// half blocks when `utf8`, else one colour a cell. Leaves the rendition plain.
std::string RenderPicture(const picture::Picture& picture, Rendering rendering, int cell_width,
                          int cell_height, bool utf8);

/// How the terminal is drawn on, as far as the view has to know.
struct TerminalTraits {
  bool drawn = false;        // there is a terminal to draw on
  bool can_ask = false;      // it is standard input too, so its answers can be read
  bool true_colour = false;  // COLORTERM says it has 24-bit colour
  bool utf8 = true;
};

/// The monitor on the user's terminal. The first picture asks the terminal (once, waiting at
/// most kAnswerMillis) whether it has Sixel graphics (4 among the parameters of its primary
/// device attributes); without an answer it gets cells.
class TerminalMonitor final : public picture::MonitorView {
 public:
  static constexpr int kAnswerMillis = 500;
  TerminalMonitor(TerminalScreen& screen, Keyboard& keyboard, const TerminalTraits& traits);
  void ShowPicture(const picture::Picture& shown) override;
  void ShowText() override;
  /// The rendering chosen at the first picture.
  Rendering ChosenRendering() const { return rendering_; }

 private:
  TerminalScreen& screen_;
  Keyboard& keyboard_;
  TerminalTraits traits_;
  bool asked_ = false;
  bool showing_ = false;
  Rendering rendering_ = Rendering::k256ColourCells;
};

class TerminalConsole;
/// The process's own terminal as the monitor draws on it: the picture's bytes go straight to
/// `terminal` (standard output), the text screen comes back with `console`'s redraw.
class ConsoleScreen final : public TerminalScreen {
 public:
  ConsoleScreen(TerminalConsole& console, platform::StandardOutput& terminal)
      : console_(console), terminal_(terminal) {}
  void DrawOver(const char* bytes, size_t count) override { terminal_.Write(bytes, count); }
  void Redraw() override;
  bool CellPixels(int& width, int& height) override;

 private:
  TerminalConsole& console_;
  platform::StandardOutput& terminal_;
};

/// The traits of the process's own terminal: drawn on when standard output is one, asked when
/// standard input is one too, true colour as COLORTERM in `environment` says.
TerminalTraits ProcessTerminalTraits(platform::Environment& environment, bool utf8);

}  // namespace pixspool::terminal
