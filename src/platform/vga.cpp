#include "platform/vga.h"

namespace {

struct DacEntry {
  uint8_t red = 0, green = 0, blue = 0;
};

struct VirtualVga {
  std::array<DacEntry, 256> dac{};
  uint8_t pixelMask = 0xFF;
  uint8_t readIndex = 0;
  uint8_t writeIndex = 0;
  int readComponent = 0;   // 0 red, 1 green, 2 blue
  int writeComponent = 0;
  bool lastAccessWasRead = false;
  int64_t lastReportedRetrace = -1;  // number of the retrace last reported
};

VirtualVga vga;

// Entries 0-63 as the text mode loads them: index bits 0-2 are blue, green
// and red at 2/3 intensity, bits 3-5 the same at 1/3.
std::array<DacEntry, 256> DefaultDac() {
  std::array<DacEntry, 256> dac{};
  for (int i = 0; i < 64; ++i) {
    const auto level = [i](int high, int low) {
      return static_cast<uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
    };
    dac[i] = {level(2, 5), level(1, 4), level(0, 3)};
  }
  return dac;
}

uint8_t& Component(DacEntry& entry, int component) {
  return component == 0 ? entry.red : component == 1 ? entry.green : entry.blue;
}

int64_t RetraceNumberAt(int64_t micros) { return micros * kRefreshPerSecond / 1000000; }

int64_t RetraceStartMicros(int64_t number) {
  return (number * 1000000 + kRefreshPerSecond - 1) / kRefreshPerSecond;
}

uint8_t ReadInputStatus() {
  Platform& platform = ActivePlatform();
  const int64_t current = RetraceNumberAt(platform.NowMicros());
  if (current > vga.lastReportedRetrace) {
    vga.lastReportedRetrace = current;
    return kVerticalRetraceBit;
  }
  platform.WaitUntil(RetraceStartMicros(vga.lastReportedRetrace + 1), false);
  return 0;
}

// The DAC entry a text colour number shows (0-5 and 7 as they are, 6 as 20,
// 8-15 as 56-63).
int TextColourDacEntry(int colour) {
  if (colour == 6) return 20;
  if (colour >= 8) return 56 + (colour - 8);
  return colour;
}

uint8_t Scale6To8(uint8_t value) { return static_cast<uint8_t>((value * 255 + 31) / 63); }

}  // namespace

void OutPort(uint16_t port, uint8_t value) {
  switch (port) {
    case kDacPixelMaskPort:
      vga.pixelMask = value;
      break;
    case kDacReadIndexPort:
      vga.readIndex = value;
      vga.readComponent = 0;
      vga.lastAccessWasRead = true;
      break;
    case kDacWriteIndexPort:
      vga.writeIndex = value;
      vga.writeComponent = 0;
      vga.lastAccessWasRead = false;
      break;
    case kDacDataPort:
      Component(vga.dac[vga.writeIndex], vga.writeComponent) = value & 0x3F;
      if (++vga.writeComponent == 3) {
        vga.writeComponent = 0;
        ++vga.writeIndex;  // wraps from 255 to 0 like the hardware
      }
      break;
    default:
      break;
  }
}

uint8_t InPort(uint16_t port) {
  switch (port) {
    case kDacPixelMaskPort:
      return vga.pixelMask;
    case kDacReadIndexPort:
      return vga.lastAccessWasRead ? 3 : 0;  // the DAC state register
    case kDacWriteIndexPort:
      return vga.writeIndex;
    case kDacDataPort: {
      const uint8_t value = Component(vga.dac[vga.readIndex], vga.readComponent);
      if (++vga.readComponent == 3) {
        vga.readComponent = 0;
        ++vga.readIndex;
      }
      return value;
    }
    case kInputStatusPort:
      return ReadInputStatus();
    default:
      return 0xFF;  // nothing answers on other ports
  }
}

namespace {

std::array<Rgb, 16> TextColours(const std::array<DacEntry, 256>& dac, uint8_t pixelMask) {
  std::array<Rgb, 16> colours{};
  for (int c = 0; c < 16; ++c) {
    const DacEntry& e = dac[TextColourDacEntry(c) & pixelMask];
    colours[c] = {Scale6To8(e.red), Scale6To8(e.green), Scale6To8(e.blue)};
  }
  return colours;
}

}  // namespace

std::array<Rgb, 16> VgaTextColours() { return TextColours(vga.dac, vga.pixelMask); }

std::array<Rgb, 16> PowerOnTextColours() { return TextColours(DefaultDac(), 0xFF); }

void ResetVirtualVga() {
  vga = VirtualVga{};
  vga.dac = DefaultDac();
}

namespace {
// The DAC holds its default palette from program start on.
const bool vgaPoweredOn = (ResetVirtualVga(), true);
}  // namespace
