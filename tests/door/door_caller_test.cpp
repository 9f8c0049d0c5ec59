/*
 * Tests OpenDoorCaller, which reads a DOOR32.SYS drop file and fills a DoorCaller with its input
 * and output descriptors, telnet handling, minutes left and ANSI use. Real descriptors are made
 * with socketpair or a bound listening socket and named in a drop file in a scratch directory. The
 * checks therefore cover what a descriptor actually is, not only the number written for it.
 */
#include "door/door_caller.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A drop file naming a descriptor, in a scratch directory of its own.
class DoorCallerFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kvr-door-caller-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the string's own buffer, so the pattern then holds the
    // directory's real name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string DropFile(int commType, int handle, int emulation = 1) {
    const fs::path path = directory_ / "DOOR32.SYS";
    // Eleven CRLF lines: the comm type and handle, fixed values including 42 minutes left, and the
    // emulation, where 1 gives ANSI and 0 does not.
    std::ofstream(path, std::ios::binary) << commType << "\r\n" << handle << "\r\n38400\r\nBoard\r\n7\r\nReal\r\n"
                                          << "Handle\r\n30\r\n42\r\n" << emulation << "\r\n1\r\n";
    return path.string();
  }

  fs::path directory_;
};

TEST_F(DoorCallerFile, TelnetTakesAConnectedSocket) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  DoorCaller caller;
  std::string error;
  ASSERT_TRUE(OpenDoorCaller(DropFile(2, pair[0]), caller, error)) << error;
  // For telnet, the one socket serves as both input and output.
  EXPECT_EQ(caller.input, pair[0]);
  EXPECT_EQ(caller.output, pair[0]);
  EXPECT_TRUE(caller.telnet);
  EXPECT_EQ(caller.minutesLeft, 42);
  EXPECT_TRUE(caller.ansi);
  close(pair[0]);
  close(pair[1]);
}

// A board (or socat) may leave its listening socket open beside the
// caller's: named in the drop file, it is refused, not read as a caller.
TEST_F(DoorCallerFile, TelnetRefusesAListeningSocket) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  const std::string path = DropFile(2, listener);
  DoorCaller caller;
  std::string error;
  EXPECT_FALSE(OpenDoorCaller(path, caller, error));
  EXPECT_EQ(error, path + " line 2 (comm handle): descriptor " + std::to_string(listener) +
                       " is a socket with no caller on it");
  close(listener);
}

TEST_F(DoorCallerFile, LocalIsStandardInputAndOutputWhateverTheHandle) {
  DoorCaller caller;
  std::string error;
  // Comm type 0 uses descriptors 0 and 1 and ignores the handle 77.
  ASSERT_TRUE(OpenDoorCaller(DropFile(0, 77, 0), caller, error)) << error;
  EXPECT_EQ(caller.input, 0);
  EXPECT_EQ(caller.output, 1);
  EXPECT_FALSE(caller.telnet);
  EXPECT_FALSE(caller.ansi);
}

TEST_F(DoorCallerFile, SerialTakesTheLineWithoutTelnet) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  DoorCaller caller;
  std::string error;
  ASSERT_TRUE(OpenDoorCaller(DropFile(1, pair[1]), caller, error)) << error;
  EXPECT_EQ(caller.input, pair[1]);
  EXPECT_EQ(caller.output, pair[1]);
  // Serial uses the given descriptor, as telnet does, but without telnet handling.
  EXPECT_FALSE(caller.telnet);
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
