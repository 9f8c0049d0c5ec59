/*
 * Round-trips and refusals for the wire messages. FRAME is tested both as a first message, which
 * carries colours and cursor in full, and as a change from a shown frame, where only changed cells
 * travel, in runs, colours travel as per-byte differences, and the cursor travels only when it
 * moved. ApplyFrame must rebuild the target or leave it untouched. FILE, unstored FILE, END, KEYS
 * and TAP are encoded and decoded, and each malformed form is refused.
 */
#include "web/wire.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Cells count up by index and by 7 times index, modulo 256, so neighbouring cells differ; the
// colours are distinct, and the cursor sits on the last cell.
Frame SampleFrame() {
  Frame frame;
  for (int cell = 0; cell < wire::kCellCount; ++cell) {
    frame.cells[2 * cell] = static_cast<uint8_t>(cell % 256);
    frame.cells[2 * cell + 1] = static_cast<uint8_t>((cell * 7) % 256);
  }
  for (int i = 0; i < 16; ++i) frame.colours[i] = {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i), 42};
  frame.cursorRow = 25;
  frame.cursorColumn = 80;
  frame.cursorVisible = true;
  return frame;
}

TEST(Wire, TheFirstFrameCarriesEverythingAndRebuildsTheFrame) {
  const Frame frame = SampleFrame();
  // A null previous frame sends everything, so the flags byte sets both the whole-colours and the
  // cursor flag.
  const std::string message = wire::EncodeFrame(nullptr, frame);
  EXPECT_EQ(message[0], wire::kFrame);
  EXPECT_EQ(message[1], wire::kColoursFlag | wire::kCursorFlag);
  Frame rebuilt;
  ASSERT_TRUE(wire::ApplyFrame(message, rebuilt));
  EXPECT_EQ(rebuilt, frame);
}

TEST(Wire, ALaterFrameCarriesOnlyWhatChangedInRuns) {
  const Frame shown = SampleFrame();
  EXPECT_EQ(wire::EncodeFrame(&shown, shown), "") << "nothing changed, nothing to send";

  Frame next = shown;
  next.cells[2 * 100] = 'A';      // cell 100
  next.cells[2 * 102 + 1] = 0x1F;  // cell 102: one unchanged cell between joins the run
  next.cells[2 * 1999] = 'Z';     // the last cell, a run of its own
  const std::string message = wire::EncodeFrame(&shown, next);
  // A run is a 3-byte header plus 2 bytes per cell: cells 100 to 102 cost 3 + 6 and cell 1999
  // alone costs 3 + 2, after the type and flags bytes.
  EXPECT_EQ(message.size(), 2u + (3 + 3 * 2) + (3 + 2)) << "two runs, no colours, no cursor";
  // Type 1, flags 0, a little-endian start of 0x0064 = 100, and a count of 3.
  EXPECT_EQ(message.substr(0, 5), "\x01\x00\x64\x00\x03"s);
  Frame rebuilt = shown;
  ASSERT_TRUE(wire::ApplyFrame(message, rebuilt));
  EXPECT_EQ(rebuilt, next);

  Frame faded = shown;
  faded.colours[3] = {1, 2, 3};
  const std::string step = wire::EncodeFrame(&shown, faded);
  // Sixteen colours of three bytes each make 48 difference bytes.
  EXPECT_EQ(step.size(), 2u + 48u) << "a fade step is the colours alone";
  EXPECT_EQ(step[1], wire::kColourChangeFlag);
  // Differences modulo 256: colour 3 was (48, 252, 42).
  EXPECT_EQ(step.substr(2 + 9, 3), "\xd1\x06\xd9"s);
  // Colour 3 starts at byte 2 + 3 × 3; 1 − 48 = −47 ≡ 0xD1, 2 − 252 ≡ 0x06 and 3 − 42 ≡ 0xD9, and
  // every other difference byte is zero.
  EXPECT_EQ(step.find_first_not_of('\0', 2), 2u + 9) << "the colours that stay are zeros";
  rebuilt = shown;
  ASSERT_TRUE(wire::ApplyFrame(step, rebuilt));
  EXPECT_EQ(rebuilt, faded);
  Frame moved = shown;
  moved.cursorColumn = 1;
  // Only the cursor flag 0x02 is set, followed by row 0x19 = 25, column 1 and a final byte of 1.
  EXPECT_EQ(wire::EncodeFrame(&shown, moved), "\x01\x02\x19\x01\x01"s);
}

TEST(Wire, AWholeScreenChangeIsSplitIntoRunsOfAtMost255Cells) {
  const Frame shown = SampleFrame();
  Frame next = shown;
  for (uint8_t& byte : next.cells) byte = static_cast<uint8_t>(~byte);
  const std::string message = wire::EncodeFrame(&shown, next);
  // The 2000 cells split into runs of at most 255: 7 × 255 = 1785 leaves 215, so 8 headers of 3
  // bytes plus 4000 cell bytes.
  EXPECT_EQ(message.size(), 2u + 8 * 3 + 4000);  // 2000 cells: 7 runs of 255 and one of 215
  Frame rebuilt = shown;
  ASSERT_TRUE(wire::ApplyFrame(message, rebuilt));
  EXPECT_EQ(rebuilt, next);
}

TEST(Wire, FileEndAndKeysRoundTrip) {
  // The bytes hold CR LF, a high byte and a NUL, so the file body is checked as binary rather than
  // text.
  const std::string bytes = "line\r\n\x90\x00tail"s;
  const auto file = wire::DecodeFile(wire::EncodeFile("ab-kvr.app", bytes));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->name, "ab-kvr.app");
  EXPECT_EQ(file->bytes, bytes);
  // A file not stored travels as FILE does, under a type of its own.
  const std::string unstored = wire::EncodeUnstoredFile("ab-kvr.app", bytes);
  EXPECT_EQ(unstored[0], static_cast<char>(wire::kUnstoredFile));
  // DecodeFile refuses the unstored type, so the two kinds cannot be mistaken for each other.
  EXPECT_FALSE(wire::DecodeFile(unstored).has_value());
  const auto copy = wire::DecodeUnstoredFile(unstored);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->name, "ab-kvr.app");
  EXPECT_EQ(copy->bytes, bytes);
  for (auto how : {wire::EndHow::kProgramEnded, wire::EndHow::kIdle, wire::EndHow::kTimeUp,
                   wire::EndHow::kServerStopping, wire::EndHow::kFailure}) {
    EXPECT_EQ(wire::DecodeEnd(wire::EncodeEnd(how)), how);
  }
  const std::vector<std::string> keys = {"a", "\r", "\0P"s, "\x1b", "\0\x00"s, "\xff"};
  // KEYS is type byte 1 followed by the keys joined together; a two-byte key begins with a zero
  // followed by its scan code.
  EXPECT_EQ(wire::EncodeKeys(keys), "\x01" "a\r\0P\x1b\0\0\xff"s);
  EXPECT_EQ(wire::DecodeKeys(wire::EncodeKeys(keys)), keys);
}

// Every message a page may not send: the session that gets one ends.
TEST(Wire, MalformedKeysMessagesAreRefused) {
  struct Case {
    const char* what;
    std::string message;
  };
  // A KEYS message needs at least one key byte, every zero needs a scan code after it, and the
  // whole message, type included, may be at most kMaxKeysMessage bytes, as the last check shows.
  const Case cases[] = {
      {"empty", ""},
      {"a type alone", "\x01"},
      {"unknown type", "\x7f" "a"},
      {"a FRAME sent back", wire::EncodeFrame(nullptr, SampleFrame())},
      {"a zero without its scan code", "\x01" "a\0"s},
      {"only a zero", "\x01\0"s},
      {"one byte too many", "\x01" + std::string(wire::kMaxKeysMessage, 'a')},
      {"far too many", "\x01" + std::string(100000, 'a')},
  };
  for (const Case& c : cases) EXPECT_FALSE(wire::DecodeKeys(c.message).has_value()) << c.what;
  EXPECT_TRUE(wire::DecodeKeys("\x01" + std::string(wire::kMaxKeysMessage - 1, 'a')).has_value()) << "the largest";
}

// A TAP is three bytes naming a cell on the screen; anything else with its
// type, and a TAP read as KEYS, ends the session.
TEST(Wire, TapsNameACellOnTheScreenAndNothingElse) {
  // Rows run from 1 to 25 and columns from 1 to 80, one byte each after type byte 2, so (18, 40)
  // is 0x12, 0x28.
  for (const TapCell cell : {TapCell{1, 1}, TapCell{25, 80}, TapCell{18, 40}}) {
    const auto decoded = wire::DecodeTap(wire::EncodeTap(cell));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->row, cell.row);
    EXPECT_EQ(decoded->column, cell.column);
  }
  EXPECT_EQ(wire::EncodeTap({18, 40}), "\x02\x12\x28");
  struct Case {
    const char* what;
    std::string message;
  };
  const Case cases[] = {
      {"empty", ""},
      {"a type alone", "\x02"},
      {"no column", "\x02\x12"},
      {"a byte too many", "\x02\x12\x28\x00"s},
      {"row 0", "\x02\x00\x28"s},
      {"row 26", "\x02\x1a\x28"},
      {"column 0", "\x02\x12\x00"s},
      {"column 81", "\x02\x12\x51"},
      {"row and column 255", "\x02\xff\xff"},
      {"KEYS", "\x01\x12\x28"},
  };
  for (const Case& c : cases) EXPECT_FALSE(wire::DecodeTap(c.message).has_value()) << c.what;
  // A TAP's type is not KEYS, so reading one as keys is refused too.
  EXPECT_FALSE(wire::DecodeKeys(wire::EncodeTap({18, 40})).has_value());
}

TEST(Wire, MalformedFramesLeaveTheFrameAsItWas) {
  const Frame frame = SampleFrame();
  const std::string good = wire::EncodeFrame(nullptr, frame);
  // Flag bits are 0x01 for whole colours, 0x02 for the cursor and 0x04 for colour differences, so
  // 0x08 is unknown and 0x05 asks for colours twice; cell starts are little-endian, so 0xd0 0x07
  // is 2000 and 0xcf 0x07 is 1999.
  const std::string cases[] = {
      "",
      "\x01",
      "\x02\x00"s,
      "\x01\x08"s,                                 // an unknown flag
      "\x01\x05"s + std::string(96, '\0'),          // the colours both whole and as differences
      "\x01\x04"s + std::string(47, '\0'),          // the differences cut short
      good.substr(0, 20),                          // the colours cut short
      "\x01\x02\x00\x01\x01"s,                     // cursor row 0
      "\x01\x00\xd0\x07\x01" "ab"s,                // cell 2000
      "\x01\x00\xcf\x07\x02" "abcd"s,              // a run past the last cell
      "\x01\x00\x00\x00\x00"s,                     // a run of none
      "\x01\x00\x00\x00\x02" "abc"s,               // a run cut short
      "\x01\x00\x00\x00"s,                         // a run header cut short
  };
  for (const std::string& message : cases) {
    Frame target = frame;
    // Each refusal must leave target equal to the starting frame, so ApplyFrame may not write
    // anything partway through a bad message.
    EXPECT_FALSE(wire::ApplyFrame(message, target)) << testing::PrintToString(message);
    EXPECT_EQ(target, frame);
  }
  EXPECT_FALSE(wire::DecodeFile("\x02\x00"s).has_value());
  EXPECT_FALSE(wire::DecodeFile("\x02\x05" "ab"s).has_value());
  EXPECT_FALSE(wire::DecodeEnd("\x03\x05"s).has_value());
}

}  // namespace
