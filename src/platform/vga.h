// The virtual VGA: the colour DAC and the input status register, reached
// through the same port numbers as on the PC.
//
//   3C6h  pixel mask (read/write): ANDed with every DAC index the display
//         looks up; 255 lets every entry through.
//   3C7h  DAC read index (write): the next 3C9h read starts at this entry.
//   3C8h  DAC write index (write; read back gives the index): the next 3C9h
//         write starts at this entry.
//   3C9h  DAC data: three accesses per entry, red, green, blue, 6 bits each;
//         after the third the read or write index steps on to the next entry.
//   3DAh  input status 1 (read): bit 3 is set while a vertical retrace runs.
//
// The DAC holds 256 entries and starts with the text mode's palette: the 64
// EGA colours in entries 0-63, black above. The display refreshes 70 times a
// second. A real retrace is shorter than the 1536 port accesses of one fade
// step, so a caller never sees the same retrace twice: the status read
// reports each retrace once, and a read between retraces sleeps until the
// next one begins instead of burning the processor.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

inline constexpr uint16_t kDacPixelMaskPort = 0x3C6;
inline constexpr uint16_t kDacReadIndexPort = 0x3C7;
inline constexpr uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr uint16_t kDacDataPort = 0x3C9;
inline constexpr uint16_t kInputStatusPort = 0x3DA;
inline constexpr uint8_t kVerticalRetraceBit = 0x08;
inline constexpr int kRefreshPerSecond = 70;

void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);

// What the 16 text colours look like through the attribute mapping, the
// pixel mask and the DAC right now, as 24-bit colours.
std::array<Rgb, 16> VgaTextColours();

// The 16 text colours as the VGA shows them at power-on, whatever the
// palette holds now: the colours a still picture is drawn in.
std::array<Rgb, 16> PowerOnTextColours();

// Puts the virtual VGA back into its power-on state (for tests).
void ResetVirtualVga();
