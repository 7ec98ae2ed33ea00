#pragma once
// The length and FNV-1a hash of every whole dump of the two built-in pictures with the default
// colours, in all 16 modes: the program's output as it stood before the dump was restructured,
// to hold it byte for byte; the plan of each and the whole dump made in memory.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "dump/dump.h"
#include "dump/plane_source.h"
#include "printer_language/byte_sink.h"

namespace pixspool::testing {

struct GoldenDump {
  bool high_picture;     // the built-in high-resolution picture; false: the medium one
  bool high_resolution;  // the resolution the dump reads at
  bool small_size;
  printer_language::Protocol protocol;
  size_t length;
  uint64_t hash;
};

inline constexpr GoldenDump kGoldenDumps[] = {
    {true, true, true, printer_language::Protocol::kSixelLa50, 9161, 0x2a4773786cf15001ull},
    {true, true, true, printer_language::Protocol::kSixelLa100, 10380, 0x1b9cc9480ec0dac0ull},
    {true, true, true, printer_language::Protocol::kEpsonCorrected, 27002, 0xc0e5ad67c596742aull},
    {true, true, true, printer_language::Protocol::kEpsonUncorrected, 32322, 0xb4b718cce9a145b6ull},
    {true, true, false, printer_language::Protocol::kSixelLa50, 20491, 0xf11bb2a5cb8efe9eull},
    {true, true, false, printer_language::Protocol::kSixelLa100, 20932, 0x14d25158d9d2c587ull},
    {true, true, false, printer_language::Protocol::kEpsonCorrected, 106658, 0x7448adc04bda9bc6ull},
    {true, true, false, printer_language::Protocol::kEpsonUncorrected, 127778,
     0x735653b350a93efeull},
    {true, false, true, printer_language::Protocol::kSixelLa50, 5285, 0x1684d7181dadaf88ull},
    {true, false, true, printer_language::Protocol::kSixelLa100, 5478, 0xcd9b2f6a10c64391ull},
    {true, false, true, printer_language::Protocol::kEpsonCorrected, 25922, 0x0f4c8167208582deull},
    {true, false, true, printer_language::Protocol::kEpsonUncorrected, 31042,
     0xed884571600fad0eull},
    {true, false, false, printer_language::Protocol::kSixelLa50, 54264, 0x6139f2df90070f59ull},
    {true, false, false, printer_language::Protocol::kSixelLa100, 54585, 0x932946aedef7cf79ull},
    {true, false, false, printer_language::Protocol::kEpsonCorrected, 103426,
     0x4a7f4aa1273f6d42ull},
    {true, false, false, printer_language::Protocol::kEpsonUncorrected, 123906,
     0x2a63c79e99244f8eull},
    {false, true, true, printer_language::Protocol::kSixelLa50, 5054, 0xffe207bd5a0f1eb4ull},
    {false, true, true, printer_language::Protocol::kSixelLa100, 5672, 0x47dcd06d351b94a7ull},
    {false, true, true, printer_language::Protocol::kEpsonCorrected, 27002, 0x4b2e0e77edecd216ull},
    {false, true, true, printer_language::Protocol::kEpsonUncorrected, 32322,
     0xbfe4a52ebd760d2eull},
    {false, true, false, printer_language::Protocol::kSixelLa50, 8207, 0xfc302bd19980f765ull},
    {false, true, false, printer_language::Protocol::kSixelLa100, 8752, 0x51718536d8ea7694ull},
    {false, true, false, printer_language::Protocol::kEpsonCorrected, 106658,
     0x4472c9b8138e14aeull},
    {false, true, false, printer_language::Protocol::kEpsonUncorrected, 127778,
     0x8016259a81b38ebeull},
    {false, false, true, printer_language::Protocol::kSixelLa50, 7111, 0xd5a21cd91e8ad117ull},
    {false, false, true, printer_language::Protocol::kSixelLa100, 8052, 0xb6c23284a0dda941ull},
    {false, false, true, printer_language::Protocol::kEpsonCorrected, 25922, 0x50f0d4fd7ec656baull},
    {false, false, true, printer_language::Protocol::kEpsonUncorrected, 31042,
     0x29d353e467f472a6ull},
    {false, false, false, printer_language::Protocol::kSixelLa50, 14946, 0x49a4870b72359a27ull},
    {false, false, false, printer_language::Protocol::kSixelLa100, 15273, 0xfec626ac4ecd1d1dull},
    {false, false, false, printer_language::Protocol::kEpsonCorrected, 103426,
     0x2307dddaddc32736ull},
    {false, false, false, printer_language::Protocol::kEpsonUncorrected, 123906,
     0xdbe1bc39cd04b97eull},
};

/// FNV-1a, 64 bits.
inline uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

/// The plan of the case's dump.
inline dump::DumpPlan GoldenPlan(const GoldenDump& g) {
  dump::DumpPlan plan;
  plan.high_resolution = g.high_resolution;
  plan.small_size = g.small_size;
  plan.protocol = g.protocol;
  return plan;
}

/// The whole dump of `plan` from `planes`, with nothing asked to stop it; a failure when it does
/// not complete.
inline std::string Dumped(const dump::DumpPlan& plan, dump::PlaneSource& planes) {
  printer_language::MemorySink sink;
  dump::NeverStop observer;
  EXPECT_EQ(dump::WriteDump(plan, planes, sink, observer).end, dump::DumpEnd::kCompleted);
  return std::string(sink.Bytes().begin(), sink.Bytes().end());
}

/// A readable name of the case, for test listings.
inline std::string GoldenName(const GoldenDump& g) {
  static const char* const kProtocols[] = {"La50", "La100", "EpsonCorrected", "EpsonUncorrected"};
  return std::string(g.high_picture ? "HighPicture" : "MediumPicture") +
         (g.high_resolution ? "ReadHigh" : "ReadMedium") + (g.small_size ? "Small" : "Large") +
         kProtocols[static_cast<int>(g.protocol)];
}

}  // namespace pixspool::testing
