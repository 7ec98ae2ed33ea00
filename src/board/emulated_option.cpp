// The Graphics Option and its uPD7220 display controller, emulated at register level.
// It covers the accesses the program makes.
//
// Known differences from the real option:
// - Commands act as soon as their bytes are written; the FIFO is only a count of bytes not yet
//   taken, which every status read empties after reporting it. FIFO full shows after 16 bytes
//   written without a status read in between.
// - Vertical sync is not timed: the bit changes every kStatusReadsPerSyncPhase status reads.
// - Drawing (bit 3) and horizontal blanking (bit 6) never show; nothing is drawn.
// - Only BCTRL, CURS, MASK, FIGS and RDAT are known. Every other command byte, RDAT's invalid
//   type 01 included, is ignored and counted; so are RESET, SYNC and PITCH, so the pitch
//   follows the mode register's resolution bit instead of a PITCH command.
// - RDAT reads exactly DC words (FIGS count), none when DC is 0, whatever the figure type.
// - The option registers other than the mode register are remembered, not obeyed: the plane
//   write inhibits, write buffer, pattern, colour map and scroll map change nothing.
// - At high resolution planes 2 and 3 do not exist; reads select plane 0 or 1 (bit 2 only).
// - The monitor shows the picture only with the colour outputs on (mode register bit 7); with
//   them off it would show the green part alone, which the program never leaves up for more
//   than a frame. The picture goes to the monitor view whole, when it comes on.
#include "board/emulated_option.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/option_ports.h"

namespace pixspool::board {

namespace {

// What only the emulation needs; the ports, bits and commands are in option_ports.h.
constexpr uint8_t kOptionFlagsFitted = 0xF8;  // port 08h with the option there and nothing missing
constexpr uint8_t kFloatingBus = 0xFF;

constexpr int kFifoDepth = 16;
constexpr int kStatusReadsPerSyncPhase = 2;

constexpr uint8_t kRdatPatternMask = 0xE4;  // RDAT is 101TT0MM
constexpr uint8_t kRdatPattern = 0xA0;

constexpr uint32_t kAddressMask = 0x3FFFF;  // the execute address has 18 bits

enum class Command { kNone, kBlank, kEnable, kCurs, kMask, kFigs, kRdat, kUnknown };

// RDAT's transfer type TT.
enum class ReadType { kWordLowThenHigh, kLowByteOnly, kHighByteOnly };

Command Decode(uint8_t byte, ReadType& type) {
  switch (byte) {
    case kCommandBlank: return Command::kBlank;
    case kCommandEnable: return Command::kEnable;
    case kCommandCurs: return Command::kCurs;
    case kCommandMask: return Command::kMask;
    case kCommandFigs: return Command::kFigs;
    default: break;
  }
  if ((byte & kRdatPatternMask) == kRdatPattern) {
    switch ((byte >> 3) & 3) {
      case 0: type = ReadType::kWordLowThenHigh; return Command::kRdat;
      case 2: type = ReadType::kLowByteOnly; return Command::kRdat;
      case 3: type = ReadType::kHighByteOnly; return Command::kRdat;
      default: break;  // TT = 01 is not a valid transfer type
    }
  }
  return Command::kUnknown;
}

// The one description of where a pixel sits in the bitmap: word (y * pitch + x / 16) of its
// plane; within the word, the low byte holds the first eight pixels and the high byte the next
// eight, bit 7 of each byte being the leftmost.
uint16_t PixelBit(int x) {
  int i = x & 15;
  return static_cast<uint16_t>(i < 8 ? 0x0080 >> i : 0x8000 >> (i - 8));
}
uint32_t WordAddress(int x, int y, int pitch) { return static_cast<uint32_t>(y * pitch + x / 16); }
int PitchFor(bool high_resolution) { return high_resolution ? 64 : 32; }

// Bitmap memory: four planes of 16K words. At medium resolution each plane is 8K words, so
// addresses fold into the lower half.
class BitmapMemory {
 public:
  static constexpr uint32_t kPlaneWords = 16384;
  void Clear() {
    for (auto& plane : words_) plane.fill(0);
  }
  uint16_t Read(int plane, uint32_t address, bool high_resolution) const {
    return words_[plane][Fold(address, high_resolution)];
  }
  /// The address bits a plane decodes at each resolution.
  static uint32_t FoldMask(bool high) { return high ? kPlaneWords - 1 : kPlaneWords / 2 - 1; }
  const uint16_t* Plane(int plane) const { return words_[plane].data(); }
  void Write(int plane, uint32_t address, bool high_resolution, uint16_t word) {
    words_[plane][Fold(address, high_resolution)] = word;
  }

 private:
  static uint32_t Fold(uint32_t address, bool high) { return address & FoldMask(high); }
  std::array<std::array<uint16_t, kPlaneWords>, 4> words_{};
};

// Execute-address step per word for each FIGS direction, in units of (pitch, words).
struct Step {
  int pitches, words;
};
constexpr Step kDirectionSteps[8] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                     {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

}  // namespace

struct EmulatedGraphicsOption::State {
  bool fitted = false;
  bool loaded_high = true;  // the layout the picture was loaded in
  BitmapMemory memory;
  picture::MapColour colour_map[16] = {};

  // Option registers.
  uint8_t register_select = 0xFF;  // port 53h: the one 0 bit names the register
  uint8_t mode = 0;                // BFh: resolution, plane for reads, colour enable
  uint8_t alu = 0;                 // EFh: plane write inhibits
  uint8_t other_registers[8] = {}; // the rest, by the number of the 0 bit
  uint8_t video_control = 0;       // port 0Ah
  uint8_t write_mask_low = 0, write_mask_high = 0;  // ports 54h, 55h

  // Controller registers.
  Command command = Command::kNone;  // the command whose parameters are being taken
  int parameter_count = 0;           // parameters taken since the command byte
  uint32_t ead = 0;                  // execute address, words, 18 bits
  uint8_t dad = 0;                   // dot address within the word, 0-15
  uint16_t mask = 0xFFFF;            // drawing mask
  uint8_t direction = 0;             // FIGS direction, 0-7
  uint16_t dc = 0;                   // FIGS count, 14 bits
  bool display_enabled = true;
  int unknown_commands = 0;

  // Timing.
  int fifo_entries = 0;   // bytes written and not yet taken by a status read
  unsigned long status_reads = 0;  // drives vertical sync

  // What the mode register and the FIGS direction make of each word read; refreshed whenever
  // either changes, so that reading a word is one lookup and one addition.
  const uint16_t* read_plane_words = nullptr;
  uint32_t read_fold = 0;
  uint32_t read_step = 0;  // execute-address change per word, modulo 2^18

  // A read in progress.
  ReadType read_type = ReadType::kWordLowThenHigh;
  int words_left = 0;       // words not yet begun
  bool high_byte_next = false;  // kWordLowThenHigh: the current word's high byte is due
  uint16_t current_word = 0;

  // What the monitor is showing.
  bool picture_on_monitor = false;
  // the bitmap as the monitor shows it, made when first shown
  std::unique_ptr<picture::Picture> shown;

  bool HighResolutionMode() const { return (mode & kModeHighResolution) != 0; }
  bool PictureOnMonitor() const {
    return fitted && (video_control & kVideoGraphicsToMonitor) != 0 &&
           (video_control & kVideoDisplayOn) != 0 && (mode & kModeColourOn) != 0 &&
           display_enabled;
  }
  int Colour(int x, int y, bool high) const {
    uint32_t address = WordAddress(x, y, PitchFor(high));
    int colour = 0;
    for (int plane = 0; plane < (high ? 2 : 4); ++plane)
      if (memory.Read(plane, address, high) & PixelBit(x)) colour |= 1 << plane;
    return colour;
  }
  int Pitch() const { return PitchFor(HighResolutionMode()); }
  int ReadPlane() const {
    int plane = (mode >> kModePlaneShift) & 3;
    return HighResolutionMode() ? plane & 1 : plane;
  }
  bool BytesRemain() const { return words_left > 0 || high_byte_next; }

  void RefreshReadPath() {
    const Step& s = kDirectionSteps[direction];
    read_step = static_cast<uint32_t>(s.pitches * Pitch() + s.words) & kAddressMask;
    read_plane_words = memory.Plane(ReadPlane());
    read_fold = BitmapMemory::FoldMask(HighResolutionMode());
  }

  uint8_t ReadData() {
    if (high_byte_next) {
      high_byte_next = false;
      return static_cast<uint8_t>(current_word >> 8);
    }
    if (words_left == 0) return kFloatingBus;
    current_word = read_plane_words[ead & read_fold];
    ead = (ead + read_step) & kAddressMask;
    --words_left;
    switch (read_type) {
      case ReadType::kWordLowThenHigh:
        high_byte_next = true;
        return static_cast<uint8_t>(current_word & 0xFF);
      case ReadType::kLowByteOnly: return static_cast<uint8_t>(current_word & 0xFF);
      case ReadType::kHighByteOnly: return static_cast<uint8_t>(current_word >> 8);
    }
    return kFloatingBus;
  }

  uint8_t Status() {
    uint8_t status = 0;
    if (BytesRemain()) status |= kStatusDataReady;
    if (fifo_entries >= kFifoDepth) status |= kStatusFifoFull;
    if (fifo_entries == 0 && !BytesRemain()) status |= kStatusFifoEmpty;
    if ((status_reads / kStatusReadsPerSyncPhase) % 2 == 1) status |= kStatusVerticalSync;
    ++status_reads;
    fifo_entries = 0;  // the controller has taken everything written so far
    return status;
  }

  void NoteFifoWrite() {
    if (fifo_entries < kFifoDepth) ++fifo_entries;
  }

  void CommandByte(uint8_t byte) {
    NoteFifoWrite();
    // A new command ends the previous one; read bytes not taken are thrown away.
    words_left = 0;
    high_byte_next = false;
    parameter_count = 0;
    ReadType type = ReadType::kWordLowThenHigh;
    command = Decode(byte, type);
    switch (command) {
      case Command::kBlank: display_enabled = false; break;
      case Command::kEnable: display_enabled = true; break;
      case Command::kRdat:
        read_type = type;
        words_left = dc;
        RefreshReadPath();
        break;
      case Command::kUnknown: ++unknown_commands; break;
      default: break;
    }
  }

  void ParameterByte(uint8_t byte) {
    NoteFifoWrite();
    int n = parameter_count++;
    switch (command) {
      case Command::kCurs:
        if (n == 0) ead = (ead & ~0xFFu) | byte;
        if (n == 1) ead = (ead & ~0xFF00u) | (uint32_t{byte} << 8);
        if (n == 2) {
          ead = (ead & 0xFFFF) | (uint32_t{byte & 3u} << 16);
          dad = static_cast<uint8_t>(byte >> 4);
        }
        break;
      case Command::kMask:
        if (n == 0) mask = static_cast<uint16_t>((mask & 0xFF00) | byte);
        if (n == 1) mask = static_cast<uint16_t>((mask & 0x00FF) | (byte << 8));
        break;
      case Command::kFigs:
        if (n == 0) {
          direction = byte & 7;
          RefreshReadPath();
        }
        if (n == 1) dc = static_cast<uint16_t>((dc & 0x3F00) | byte);
        if (n == 2) dc = static_cast<uint16_t>((dc & 0x00FF) | ((byte & 0x3F) << 8));
        break;
      default: break;  // parameters of other commands, or of none, are dropped
    }
  }

  void RegisterValue(uint8_t value) {
    if (register_select == kSelectModeRegister) {
      mode = value;
      RefreshReadPath();
    } else if (register_select == kSelectAluRegister) {
      alu = value;
    } else {
      for (int bit = 0; bit < 8; ++bit)
        if (static_cast<uint8_t>(~register_select) == (1u << bit)) other_registers[bit] = value;
    }
  }
};

EmulatedGraphicsOption::EmulatedGraphicsOption() : state_(std::make_unique<State>()) {}

EmulatedGraphicsOption::~EmulatedGraphicsOption() = default;

void EmulatedGraphicsOption::Load(const picture::Picture& picture) {
  State& s = *state_;
  s.fitted = true;
  s.loaded_high = picture.high_resolution;
  s.memory.Clear();
  const int pitch = PitchFor(s.loaded_high);
  const int planes = s.loaded_high ? 2 : 4;
  const int width = picture.width < 800 ? picture.width : 800;
  const int height = picture.height < 240 ? picture.height : 240;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = picture.colour[y];
    for (int first = 0; first < width; first += 16) {
      // Pixels first to first + 15, blank beyond the picture's width.
      uint8_t tail[16] = {};
      const uint8_t* pixels = row + first;
      if (width - first < 16) {
        std::memcpy(tail, pixels, static_cast<size_t>(width - first));
        pixels = tail;
      }
      // Merged with what is there: a row wider than the pitch runs on into the next row's words.
      const uint32_t address = WordAddress(first, y, pitch);
      for (int plane = 0; plane < planes; ++plane) {
        uint16_t word = static_cast<uint16_t>(picture::PlaneByte(pixels, plane) |
                                              picture::PlaneByte(pixels + 8, plane) << 8);
        if (word == 0) continue;
        word |= s.memory.Read(plane, address, s.loaded_high);
        s.memory.Write(plane, address, s.loaded_high, word);
      }
    }
  }
  for (int i = 0; i < 16; ++i) s.colour_map[i] = picture.colour_map[i];
  // The display as the system left it: the picture's resolution, read-back mode, display on.
  s.mode = s.loaded_high ? kModeHighResolution : 0;
  s.RefreshReadPath();
}

void EmulatedGraphicsOption::Unload() {
  state_ = std::make_unique<State>();
}

bool EmulatedGraphicsOption::Fitted() const { return state_->fitted; }

uint8_t EmulatedGraphicsOption::In(uint16_t port) {
  State& s = *state_;
  if (port == kOptionPresentPort)
    return s.fitted ? kOptionFlagsFitted : kOptionFlagsFitted | kOptionAbsentBit;
  if (!s.fitted) return kFloatingBus;
  switch (port) {
    case kStatusParameterPort: return s.Status();
    case kCommandDataPort: return s.ReadData();
    default: return kFloatingBus;
  }
}

void EmulatedGraphicsOption::Out(uint16_t port, uint8_t value) {
  State& s = *state_;
  if (!s.fitted) return;
  switch (port) {
    case kVideoControlPort: s.video_control = value; break;
    case kRegisterValuePort: s.RegisterValue(value); break;
    case kRegisterSelectPort: s.register_select = value; break;
    case kWriteMaskLowPort: s.write_mask_low = value; break;
    case kWriteMaskHighPort: s.write_mask_high = value; break;
    case kStatusParameterPort: s.ParameterByte(value); break;
    case kCommandDataPort: s.CommandByte(value); break;
    default: break;
  }
  if (s.PictureOnMonitor() != s.picture_on_monitor) FollowMonitor();
}

void EmulatedGraphicsOption::ConnectMonitor(picture::MonitorView* monitor) { monitor_ = monitor; }

void EmulatedGraphicsOption::FollowMonitor() {
  State& s = *state_;
  s.picture_on_monitor = !s.picture_on_monitor;
  if (monitor_ == nullptr) return;
  if (!s.picture_on_monitor) return monitor_->ShowText();
  if (!s.shown) s.shown = std::make_unique<picture::Picture>();
  picture::Picture& shown = *s.shown;
  shown.high_resolution = s.HighResolutionMode();
  shown.width = shown.high_resolution ? 800 : 384;
  shown.height = 240;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x)
      shown.colour[y][x] = static_cast<uint8_t>(s.Colour(x, y, shown.high_resolution));
  for (int i = 0; i < 16; ++i) shown.colour_map[i] = s.colour_map[i];
  monitor_->ShowPicture(shown);
}

int EmulatedGraphicsOption::PixelColour(int x, int y) const {
  return state_->Colour(x, y, state_->loaded_high);
}

int EmulatedGraphicsOption::UnknownCommands() const { return state_->unknown_commands; }
uint8_t EmulatedGraphicsOption::ModeRegister() const { return state_->mode; }
uint8_t EmulatedGraphicsOption::AluRegister() const { return state_->alu; }
uint8_t EmulatedGraphicsOption::VideoControl() const { return state_->video_control; }
uint16_t EmulatedGraphicsOption::WriteMask() const {
  return static_cast<uint16_t>(state_->write_mask_high << 8 | state_->write_mask_low);
}
bool EmulatedGraphicsOption::DisplayEnabled() const { return state_->display_enabled; }

}  // namespace pixspool::board
