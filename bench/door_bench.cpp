// The door's figures. The bytes a whole scripted session puts on the line
// for a BBS caller (code page 437, 16 colours, with and without the caller's
// palette, through telnet), beside a local UTF-8 24-bit terminal; and the
// time a fade pair takes to reach a telnet caller reading at 7,000 bytes a
// second: the real program behind socat, from the key to the last byte of
// the final screen.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "bench_support.h"
#include "e2e/drop_file.h"
#include "e2e/socat_door.h"
#include "door/door_session.h"
#include "terminal/terminal_probe.h"
#include "shell/main_loop.h"
#include "support/headless_run.h"
#include "support/telnet_peer.h"

namespace {

namespace fs = std::filesystem;

struct Profile {
  TerminalFeatures features;
  bool telnet = false;
};

Profile LocalUtf8TrueColour() {
  TerminalAnswers answers;
  answers.deviceAttributes = true;
  answers.terminalClass = 65;
  answers.statusReport = true;
  TerminalSetting setting;
  setting.trueColourSaid = true;
  return {DecideFeatures(answers, setting), false};
}

// A BBS terminal answers device attributes in the CSI = c form.
Profile DoorCaller(bool paletteAnswered) {
  TerminalAnswers answers;
  answers.deviceAttributes = true;
  answers.statusReport = true;
  answers.paletteQuery = paletteAnswered;
  TerminalSetting setting;
  setting.door = true;
  setting.charset = OutputCharset::kCp437;
  return {DecideFeatures(answers, setting), true};
}

int64_t SessionBytes(const Profile& profile) {
  DoorSession door = StartDoorSession(true, 60, 0);
  std::string data, replies;
  DoorOpening(door);
  DoorReceive(door, std::string_view("\xff\xfd\x00", 3), data, replies);  // the caller agrees to binary
  const auto wire = [&door](const std::string& bytes) { return DoorWire(door, bytes); };
  return BytesBetween(MeasureWholeSession(NewTerminalScreen(profile.features),
                                          profile.telnet ? wire : std::function<std::string(const std::string&)>()));
}

void DoorSessionBytes(benchmark::State& state) {
  int64_t utf8 = 0, door16 = 0, doorPalette = 0;
  for (auto _ : state) {
    utf8 = SessionBytes(LocalUtf8TrueColour());
    door16 = SessionBytes(DoorCaller(false));
    doorPalette = SessionBytes(DoorCaller(true));
  }
  state.counters["utf8_24bit_bytes"] = static_cast<double>(utf8);
  state.counters["door_cp437_16_bytes"] = static_cast<double>(door16);
  state.counters["door_cp437_palette_bytes"] = static_cast<double>(doorPalette);
  state.counters["door_16_per_utf8"] = static_cast<double>(door16) / static_cast<double>(utf8);
  state.counters["door_palette_per_utf8"] = static_cast<double>(doorPalette) / static_cast<double>(utf8);
}
BENCHMARK(DoorSessionBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

double Seconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// Reads until nothing has come for the quiet time; returns when the last
// byte came.
std::chrono::steady_clock::time_point LastByte(TelnetPeer& peer, std::chrono::steady_clock::time_point since) {
  auto last = since;
  size_t seen = peer.Wire().size();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline && !peer.Closed()) {
    peer.Pump(10);
    if (peer.Wire().size() != seen) {
      seen = peer.Wire().size();
      last = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - last > std::chrono::seconds(2)) {
      break;
    }
  }
  return last;
}

// The information screen entered and left (two fades each way) over a
// telnet socket, the caller reading at the given rate (0: as fast as bytes
// come).
void FadePairOverTelnet(benchmark::State& state, int bytesPerSecond) {
  double enter = 0, leave = 0;
  size_t enterBytes = 0, leaveBytes = 0;
  for (auto _ : state) {
    const fs::path scratch = fs::temp_directory_path() / ("kvr-app-door-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    SocatDoorOptions options;
    options.arguments = {"--door", WriteDropFile(scratch, {}).string()};
    options.descriptor = 3;
    options.workingDirectory = scratch.string();
    SocatDoor door(options);
    TelnetPeerOptions peerOptions;
    peerOptions.bytesPerSecond = bytesPerSecond;
    TelnetPeer peer(peerOptions);
    if (!peer.Connect(door.Port()) || !peer.WaitForText("board application", 60000)) {
      state.SkipWithError("the door did not show its menu");
      break;
    }
    LastByte(peer, std::chrono::steady_clock::now());

    size_t before = peer.Wire().size();
    auto key = std::chrono::steady_clock::now();
    peer.Send("\x1b[B\x1b[B\r");
    enter = Seconds(LastByte(peer, key) - key);
    enterBytes = peer.Wire().size() - before;
    if (peer.Screen().find("Information about KOLVAR PRODUCTIONS") == std::string::npos) {
      state.SkipWithError("the information screen did not come");
      break;
    }

    before = peer.Wire().size();
    key = std::chrono::steady_clock::now();
    peer.Send("\r");
    leave = Seconds(LastByte(peer, key) - key);
    leaveBytes = peer.Wire().size() - before;
    if (peer.Screen().find("board application") == std::string::npos) {
      state.SkipWithError("the menu did not come back");
      break;
    }
    door.Stop();
    fs::remove_all(scratch);
  }
  state.counters["enter_seconds"] = enter;
  state.counters["leave_seconds"] = leave;
  state.counters["fade_pair_seconds"] = enter + leave;
  state.counters["enter_bytes"] = static_cast<double>(enterBytes);
  state.counters["leave_bytes"] = static_cast<double>(leaveBytes);
}
BENCHMARK_CAPTURE(FadePairOverTelnet, Reads7000BytesASecond, 7000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FadePairOverTelnet, ReadsAsFastAsBytesCome, 0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
