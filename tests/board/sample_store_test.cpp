// Samples stored in an application's folder, and the keys that open it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/sample_keys.h"
#include "board/sample_store.h"
#include "board/samples_routes.h"

namespace {

namespace fs = std::filesystem;
using SystemClock = std::chrono::system_clock;

constexpr char kReference[] = "20261213T061502Z-0001";

// A scratch inbox named by process id and test name, holding one empty application folder for
// kReference. It is removed when the test ends.
struct Inbox {
  fs::path path;
  Inbox() {
    path = fs::temp_directory_path() / ("kvr-samples-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path / kReference);
  }
  ~Inbox() { fs::remove_all(path); }
  SampleKeyPlace Place() const { return {path.string(), std::nullopt}; }
  fs::path Samples() const { return path / kReference / "samples"; }
  // The samples folder's file names, sorted so that listings compare equal whatever the directory
  // order.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Samples())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A body that arrives in chunks of the given texts, then ends as told.
std::function<BodyRead(std::string&)> Body(std::vector<std::string> chunks, BodyRead last = BodyRead::kEnd) {
  // The chunks are held through a shared pointer, so copies of the returned function draw from one
  // queue and each chunk is handed out only once.
  auto left = std::make_shared<std::vector<std::string>>(std::move(chunks));
  return [left, last](std::string& chunk) {
    if (left->empty()) {
      // Once the chunks run out, the chunk is emptied and the chosen ending is reported. kEnd is a
      // normal finish; kClosed and kTimeout imitate a broken upload.
      chunk.clear();
      return last;
    }
    chunk = left->front();
    left->erase(left->begin());
    return BodyRead::kChunk;
  };
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SampleStore, AWholeFileIsStoredPrivatelyUnderItsSafeNameAndASecondOfThatNameGetsANumber) {
  Inbox inbox;
  ASSERT_TRUE(MakeSamplesFolder(inbox.Place(), kReference));
  const SampleLimits limits;
  // The declared length, 6, matches the chunks "ab" and "cdef", which are stored joined as
  // "abcdef".
  const SampleOutcome first = StoreSample(inbox.Place(), limits, kReference, "../../logo.ans", 6, Body({"ab", "cdef"}));
  EXPECT_EQ(first.refusal, SampleRefusal::kNone);
  EXPECT_EQ(first.storedName, "logo.ans");
  const SampleOutcome second = StoreSample(inbox.Place(), limits, kReference, "logo.ans", 3, Body({"xyz"}));
  EXPECT_EQ(second.storedName, "logo-2.ans");
  EXPECT_EQ(Contents(inbox.Samples() / "logo.ans"), "abcdef");
  EXPECT_EQ(Contents(inbox.Samples() / "logo-2.ans"), "xyz");
  struct stat about {};
  ASSERT_EQ(stat((inbox.Samples() / "logo.ans").c_str(), &about), 0);
  // Stored samples are readable and writable by their owner only.
  EXPECT_EQ(about.st_mode & 0777, 0600U);
  EXPECT_EQ(inbox.Listing(), (std::vector<std::string>{"logo-2.ans", "logo.ans"}));
}

// Nothing half-kept: whatever goes wrong, the folder holds only what it held.
TEST(SampleStore, ARefusedOrBrokenUploadLeavesNothing) {
  Inbox inbox;
  ASSERT_TRUE(MakeSamplesFolder(inbox.Place(), kReference));
  // With one 8-byte file stored, these limits leave room for exactly one more file of at most 4
  // bytes.
  SampleLimits limits;
  limits.maxFileBytes = 10;
  limits.maxTotalBytes = 12;
  limits.maxFiles = 2;
  ASSERT_EQ(StoreSample(inbox.Place(), limits, kReference, "one.ans", 8, Body({"12345678"})).refusal, SampleRefusal::kNone);
  struct Case {
    const char* what;
    uint64_t length;
    std::function<BodyRead(std::string&)> body;
    SampleRefusal refusal;
  };
  // 11 bytes exceed the 10-byte file limit, and 5 more would make 13 against a total of 12. The
  // last three cases declare 4 bytes but deliver 2, however the body ends.
  const Case cases[] = {
      {"over the file limit", 11, Body({"12345678901"}), SampleRefusal::kTooLarge},
      {"over the total", 5, Body({"12345"}), SampleRefusal::kTotalTooLarge},
      {"empty", 0, Body({}), SampleRefusal::kEmpty},
      {"cut short", 4, Body({"12"}, BodyRead::kClosed), SampleRefusal::kIncomplete},
      {"stalled", 4, Body({"12"}, BodyRead::kTimeout), SampleRefusal::kIncomplete},
      {"shorter than it said", 4, Body({"12"}), SampleRefusal::kIncomplete},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoreSample(inbox.Place(), limits, kReference, "two.ans", c.length, c.body).refusal, c.refusal) << c.what;
    EXPECT_EQ(inbox.Listing(), std::vector<std::string>{"one.ans"}) << c.what;
  }
  ASSERT_EQ(StoreSample(inbox.Place(), limits, kReference, "two.ans", 4, Body({"1234"})).refusal, SampleRefusal::kNone);
  // Two files and 12 bytes are now stored. A third is refused for the file count, not for the 13
  // bytes it would make.
  EXPECT_EQ(StoreSample(inbox.Place(), limits, kReference, "three.ans", 1, Body({"1"})).refusal, SampleRefusal::kTooMany);
  // A reference that climbs out of the inbox, or one with no application folder, is refused.
  EXPECT_EQ(StoreSample(inbox.Place(), limits, "../elsewhere", "x", 1, Body({"1"})).refusal, SampleRefusal::kNoApplication);
  EXPECT_EQ(StoreSample(inbox.Place(), limits, "20261213T061502Z-0002", "x", 1, Body({"1"})).refusal,
            SampleRefusal::kNoApplication);
}

TEST(SampleKeys, ATokenOpensItsOwnApplicationOnlyUntilItExpires) {
  Inbox inbox;
  const auto now = SystemClock::now();
  // The token expires one hour after now.
  const std::string token = NewSampleToken(inbox.Place(), kReference, now + std::chrono::hours(1));
  ASSERT_EQ(token.size(), 43U);
  const auto grant = TokenGrant(inbox.Place(), token, now);
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->reference, kReference);
  EXPECT_FALSE(TokenGrant(inbox.Place(), token, now + std::chrono::hours(2)));
  // The lookup after expiry removed the token, so even a time before expiry no longer finds it.
  EXPECT_FALSE(TokenGrant(inbox.Place(), token, now)) << "an expired token is removed";
  // The first character is dropped and one appended, keeping the length at 43 but changing the
  // text.
  EXPECT_FALSE(TokenGrant(inbox.Place(), token.substr(1) + "A", now));
  EXPECT_FALSE(TokenGrant(inbox.Place(), "", now));
  // Kept as hashes only: the token's text is in no file.
  for (const auto& entry : fs::recursive_directory_iterator(inbox.path / std::string(kSampleKeysFolder))) {
    EXPECT_EQ(Contents(entry.path()).find(token), std::string::npos);
  }
}

TEST(SampleKeys, ACodeIsTypedAsPeopleTypeItAndWorksOnce) {
  Inbox inbox;
  const auto now = SystemClock::now();
  const std::string code = NewSampleCode(inbox.Place(), kReference, now);
  ASSERT_EQ(code.size(), 9U);
  EXPECT_EQ(code[4], '-');
  for (char c : code) EXPECT_TRUE(c == '-' || kCodeLetters.find(c) != std::string_view::npos) << code;
  // The code is typed as a person might type it: lowercase, without the dash, and with a space
  // after the second letter. For example, "ABCD-EFGH" would be tried as "ab cdefgh".
  std::string typed;
  for (char c : code) {
    if (c != '-') typed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (typed.size() == 2) typed += ' ';
  }
  const auto grant = SpendSampleCode(inbox.Place(), typed, now);
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->reference, kReference);
  // Once spent, the code is refused even when given in its original form.
  EXPECT_FALSE(SpendSampleCode(inbox.Place(), code, now)) << "spent";
  const std::string late = NewSampleCode(inbox.Place(), kReference, now);
  // A fresh code tried one second past kSampleKeyLifetime from its making is refused.
  EXPECT_FALSE(SpendSampleCode(inbox.Place(), late, now + kSampleKeyLifetime + std::chrono::seconds(1)));
}

TEST(SampleKeys, WrongCodesFromOneAddressAreLimitedAndOtherAddressesAreNot) {
  Inbox inbox;
  const auto now = SystemClock::now();
  for (int i = 0; i < kMaxFailedCodeTries; ++i) {
    EXPECT_TRUE(MayTryCode(inbox.Place(), "192.0.2.1", now));
    CountFailedCode(inbox.Place(), "192.0.2.1", now);
  }
  // After kMaxFailedCodeTries failures that address is refused, while another address may still
  // try.
  EXPECT_FALSE(MayTryCode(inbox.Place(), "192.0.2.1", now));
  EXPECT_TRUE(MayTryCode(inbox.Place(), "192.0.2.2", now));
  // 61 minutes later the refused address may try again.
  EXPECT_TRUE(MayTryCode(inbox.Place(), "192.0.2.1", now + std::chrono::minutes(61)));
}

TEST(SamplesOffer, CarriesTheTokenTheReferenceAndTheLimits) {
  Inbox inbox;
  SamplesSetting setting{inbox.Place(), {}};
  const std::string offer = OfferSamples(setting, kReference);
  ASSERT_FALSE(offer.empty());
  const std::string token = offer.substr(0, offer.find('\n'));
  // The token line is followed by the reference and three limit numbers for the setting's default
  // limits, each ending in a newline.
  EXPECT_EQ(offer.substr(token.size()), std::string("\n") + kReference + "\n20971520\n104857600\n50\n");
  // Making the offer does not create the samples folder. The first stored sample creates it, with
  // permissions for its owner only.
  EXPECT_FALSE(fs::exists(inbox.Samples())) << "made with the first sample";
  ASSERT_EQ(StoreSample(inbox.Place(), {}, kReference, "a.ans", 1, Body({"a"})).refusal, SampleRefusal::kNone);
  EXPECT_EQ(fs::status(inbox.Samples()).permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
