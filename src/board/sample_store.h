// An application's samples: files in the samples/ folder of its inbox
// folder, each written whole or not at all under a safe name, within the
// limits of one file, all files and their number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "board/sample_keys.h"
#include "web/http_route.h"

inline constexpr std::string_view kSamplesFolder = "samples";

struct SampleLimits {
  uint64_t maxFileBytes = 20ULL * 1024 * 1024;
  uint64_t maxTotalBytes = 100ULL * 1024 * 1024;
  int maxFiles = 50;
};

// Makes the application's samples/ folder where it is missing: the inbox
// folder's owner's, or shared with the inbox's group so that the server's
// user may store samples of an application an ssh or door session stored.
// False when it cannot be made, or the application's folder is not there.
bool MakeSamplesFolder(const SampleKeyPlace& place, const std::string& reference);

enum class SampleRefusal {
  kNone,
  kNoApplication,  // the folder is gone, or never was offered samples
  kTooLarge,       // over the limit of one file
  kTooMany,        // the application holds its number of files
  kTotalTooLarge,  // the files would be over the application's limit
  kEmpty,
  kIncomplete,     // the body ended or stalled before its length
  kCannotWrite,
};

struct SampleOutcome {
  SampleRefusal refusal = SampleRefusal::kNone;
  std::string storedName;  // the name it got, once stored
};

// Stores length bytes read from body as a sample of the application named
// reference, under a safe name made from uploaded. Nothing is left behind
// but a whole file.
SampleOutcome StoreSample(const SampleKeyPlace& place, const SampleLimits& limits, const std::string& reference,
                          std::string_view uploaded, uint64_t length,
                          const std::function<BodyRead(std::string& chunk)>& body);
