// The server's routes for samples:
//   POST /samples/upload  one file, its bytes the body; X-Samples-Token the
//                         application's token, X-Sample-Name its name,
//                         percent-encoded. 200 with the name it was stored
//                         under; 4xx with a line saying why not.
//   POST /samples/code    X-Samples-Code a one-time code: 200 with the
//                         offer (SamplesOffer) for its application.
// The page at /samples (the page's files) takes a code and uploads.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "board/sample_keys.h"
#include "board/sample_store.h"
#include "web/http_route.h"

inline constexpr std::string_view kSamplesUploadPath = "/samples/upload";
inline constexpr std::string_view kSamplesCodePath = "/samples/code";

struct SamplesSetting {
  SampleKeyPlace place;
  SampleLimits limits;
};

std::vector<HttpRoute> SamplesRoutes(const SamplesSetting& setting);

// What the page is given to upload samples of an application: lines of the
// token, the reference, the limit of one file and of all files in bytes,
// and the number of files. Made with a new token valid until expiry.
std::string SamplesOffer(const SamplesSetting& setting, const std::string& reference,
                         std::chrono::system_clock::time_point expiry);

// The offer for an application just stored in the server's own inbox (a
// token for kSampleKeyLifetime; the samples folder comes with the first
// sample), or empty where it cannot be made.
std::string OfferSamples(const SamplesSetting& setting, const std::string& reference);
// A one-time code for an application just stored, its samples folder made
// now (an ssh or door session may be another user than the server), or empty.
std::string OfferSampleCode(const SamplesSetting& setting, const std::string& reference);

// The line a refusal is told with.
std::string RefusalText(SampleRefusal refusal, const SampleLimits& limits);
