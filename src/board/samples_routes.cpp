/*
 * Serves the two sample routes and builds the offers the page is given. Spending a code at the
 * code route yields an offer, and the token in that offer authorizes the upload route. Each upload
 * is checked for method, origin and token before StoreSample reads the body. A refusal is turned
 * into a status by RefusalStatus and into a line by RefusalText. Both handlers send exactly one
 * reply on each path and then return.
 */
#include "board/samples_routes.h"

#include "board/plain_reply.h"
#include "board/sample_name.h"

namespace {

using SystemClock = std::chrono::system_clock;

// Rounds up to whole units of 1024 × 1024 bytes: 20971520 bytes gives "20 MB", 1 byte gives "1 MB"
// and 0 gives "0 MB".
std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + " MB"; }

// A request from another site's page carries its Origin; only the
// server's own pages may use these routes.
bool FromOwnPages(const HttpRequestHead& head) {
  const auto origin = FieldValue(head, "Origin");
  if (!origin) return true;  // not a browser's cross-site request
  const auto host = FieldValue(head, "Host");
  return host && (*origin == "http://" + std::string(*host) || *origin == "https://" + std::string(*host));
}

// Size refusals are 413, an empty or short body is 400 and a missing application is 403. A value
// outside the enumeration falls through to 500.
int RefusalStatus(SampleRefusal refusal) {
  switch (refusal) {
    case SampleRefusal::kNone: return 200;
    case SampleRefusal::kNoApplication: return 403;
    case SampleRefusal::kTooLarge:
    case SampleRefusal::kTooMany:
    case SampleRefusal::kTotalTooLarge: return 413;
    case SampleRefusal::kEmpty:
    case SampleRefusal::kIncomplete: return 400;
    case SampleRefusal::kCannotWrite: return 500;
  }
  return 500;
}

void Upload(const SamplesSetting& setting, const HttpRequestHead& head, HttpExchange& exchange) {
  if (head.method != "POST") {
    exchange.send(PlainReply(405, "Use POST"));
    return;
  }
  if (!FromOwnPages(head)) {
    exchange.send(PlainReply(403, "Forbidden"));
    return;
  }
  // The application's reference comes from the token's grant, not from any field of the request.
  const auto token = FieldValue(head, "X-Samples-Token");
  const auto grant = token ? TokenGrant(setting.place, *token, SystemClock::now()) : std::nullopt;
  if (!grant) {
    exchange.send(PlainReply(403, "This upload key is not valid, or it has expired. Quote your reference and e-mail the samples."));
    return;
  }
  const auto encoded = FieldValue(head, "X-Sample-Name");
  const std::string name = encoded ? PercentDecoded(*encoded) : std::string();
  // An absent or empty name is refused before any of the body is read.
  if (name.empty()) {
    exchange.send(PlainReply(400, "The file's name is missing"));
    return;
  }
  // head.contentLength is the length StoreSample expects to read, and exchange.readBody supplies
  // the chunks.
  const SampleOutcome outcome =
      StoreSample(setting.place, setting.limits, grant->reference, name, head.contentLength, exchange.readBody);
  if (outcome.refusal != SampleRefusal::kNone) {
    exchange.send(PlainReply(RefusalStatus(outcome.refusal), RefusalText(outcome.refusal, setting.limits)));
    return;
  }
  // On success the reply body is the name the file was stored under, which StoreSample makes and
  // which may differ from the name sent.
  exchange.send(PlainReply(200, outcome.storedName));
}

void SpendCode(const SamplesSetting& setting, const HttpRequestHead& head, HttpExchange& exchange) {
  if (head.method != "POST") {
    exchange.send(PlainReply(405, "Use POST"));
    return;
  }
  if (!FromOwnPages(head)) {
    exchange.send(PlainReply(403, "Forbidden"));
    return;
  }
  const auto now = SystemClock::now();
  // The address is checked for failed tries before the code is looked at, so a blocked address
  // cannot spend even a right code.
  if (!MayTryCode(setting.place, head.from, now)) {
    exchange.send(PlainReply(429, "Too many wrong codes from your address; try again in an hour."));
    return;
  }
  const auto typed = FieldValue(head, "X-Samples-Code");
  const auto grant = typed ? SpendSampleCode(setting.place, *typed, now) : std::nullopt;
  if (!grant) {
    // A missing header counts as a failed try, just like an unknown, used or expired code.
    CountFailedCode(setting.place, head.from, now);
    exchange.send(PlainReply(403, "That code is not known, or it was used already or has expired."));
    return;
  }
  // The offer's token expires with the code's grant rather than getting a fresh lifetime.
  const std::string offer = SamplesOffer(setting, grant->reference, grant->expiry);
  if (offer.empty()) {
    exchange.send(PlainReply(500, "The samples cannot be taken now; please e-mail them quoting your reference."));
    return;
  }
  exchange.send(PlainReply(200, offer));
}

}  // namespace

std::vector<HttpRoute> SamplesRoutes(const SamplesSetting& setting) {
  // Each handler captures setting by value, so the routes keep their own copy and do not depend on
  // the caller's object.
  return {
      {std::string(kSamplesUploadPath), setting.limits.maxFileBytes,
       [setting](const HttpRequestHead& head, HttpExchange& exchange) { Upload(setting, head, exchange); }},
      {std::string(kSamplesCodePath), 0,
       [setting](const HttpRequestHead& head, HttpExchange& exchange) { SpendCode(setting, head, exchange); }},
  };
}

std::string SamplesOffer(const SamplesSetting& setting, const std::string& reference, SystemClock::time_point expiry) {
  const std::string token = NewSampleToken(setting.place, reference, expiry);
  // No token means no offer; the empty text tells callers the offer could not be made.
  if (token.empty()) return {};
  // With the default limits, the lines after the token and the reference are "20971520",
  // "104857600" and "50".
  return token + "\n" + reference + "\n" + std::to_string(setting.limits.maxFileBytes) + "\n" +
         std::to_string(setting.limits.maxTotalBytes) + "\n" + std::to_string(setting.limits.maxFiles) + "\n";
}

std::string OfferSamples(const SamplesSetting& setting, const std::string& reference) {
  if (reference.empty()) return {};
  // Unlike OfferSampleCode, no folder is made here; only a token valid for kSampleKeyLifetime from
  // now is issued.
  return SamplesOffer(setting, reference, SystemClock::now() + kSampleKeyLifetime);
}

std::string OfferSampleCode(const SamplesSetting& setting, const std::string& reference) {
  // The folder is made first, so a code is issued only once the folder exists; if it cannot be
  // made, the result is an empty text.
  if (reference.empty() || !MakeSamplesFolder(setting.place, reference)) return {};
  return NewSampleCode(setting.place, reference, SystemClock::now());
}

std::string RefusalText(SampleRefusal refusal, const SampleLimits& limits) {
  switch (refusal) {
    case SampleRefusal::kNone: return "Stored";
    case SampleRefusal::kNoApplication: return "This application takes no samples here; please e-mail them quoting your reference.";
    // Limits are shown rounded up by Megabytes, so a 20971520-byte limit reads as 20 MB.
    case SampleRefusal::kTooLarge: return "Too large: a sample may be at most " + Megabytes(limits.maxFileBytes) + ".";
    case SampleRefusal::kTooMany: return "Too many files: an application takes at most " + std::to_string(limits.maxFiles) + ".";
    case SampleRefusal::kTotalTooLarge:
      return "Too large: an application's samples may be at most " + Megabytes(limits.maxTotalBytes) + " in all.";
    case SampleRefusal::kEmpty: return "The file is empty.";
    case SampleRefusal::kIncomplete: return "The upload did not arrive whole; please try again.";
    case SampleRefusal::kCannotWrite: return "The sample could not be stored; please e-mail it quoting your reference.";
  }
  // Reached only for a value outside the enumeration.
  return "Refused";
}
