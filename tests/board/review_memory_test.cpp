/*
 * Tests the reviewer sessions and failed-login counts kept in ReviewMemory. Each test maps the
 * memory with MapReviewMemory and then calls the free functions on it. Every call is given the
 * time, so idle expiry and login windows can be checked without waiting. Sessions are started,
 * found by id, and ended one at a time or by name. A login's wait depends on failures counted per
 * name and per address.
 */
#include "board/review_memory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::time_t kNow = 1'800'000'000;

TEST(ReviewMemory, ASessionIsFoundByItsIdUntilADayIdle) {
  ReviewMemory* memory = MapReviewMemory();
  ASSERT_NE(memory, nullptr);
  const NewReviewerSession made = StartReviewerSession(*memory, "ana", kNow);
  // The session id is 64 characters long and differs from the session's CSRF token, so neither can
  // stand in for the other.
  EXPECT_EQ(made.id.size(), 64u);
  EXPECT_NE(made.id, made.session.csrfToken);

  auto found = FindReviewerSession(*memory, made.id, kNow + 3600);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "ana");
  EXPECT_EQ(found->csrfToken, made.session.csrfToken);
  // Each request starts the idle day afresh.
  EXPECT_TRUE(FindReviewerSession(*memory, made.id, kNow + 3600 + kReviewSessionIdleSeconds - 1));
  EXPECT_FALSE(FindReviewerSession(*memory, made.id, kNow + 3600 + 2 * kReviewSessionIdleSeconds));
  EXPECT_FALSE(FindReviewerSession(*memory, made.id, kNow + 3600 + 3 * kReviewSessionIdleSeconds - 5));
}

TEST(ReviewMemory, ForgedAndEndedIdsFindNothing) {
  ReviewMemory* memory = MapReviewMemory();
  const NewReviewerSession made = StartReviewerSession(*memory, "ana", kNow);
  std::string forged = made.id;
  // One character of a real id is changed, so nothing short of an exact match may be accepted.
  forged[10] = forged[10] == 'a' ? 'b' : 'a';
  for (const std::string& id : {forged, std::string(), std::string(64, '0'), made.id + "0", made.session.csrfToken}) {
    EXPECT_FALSE(FindReviewerSession(*memory, id, kNow)) << id;
  }
  EndReviewerSession(*memory, made.id);
  EXPECT_FALSE(FindReviewerSession(*memory, made.id, kNow));

  const NewReviewerSession other = StartReviewerSession(*memory, "bo", kNow);
  EndSessionsOf(*memory, "bo");
  EXPECT_FALSE(FindReviewerSession(*memory, other.id, kNow));
}

TEST(ReviewMemory, ASessionStartedInOneProcessIsKnownInAnother) {
  ReviewMemory* memory = MapReviewMemory();
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // The child starts the session and sends its id through the pipe. The parent finds it only if
  // the mapping is shared across fork rather than copied.
  const pid_t child = fork();
  if (child == 0) {
    const NewReviewerSession made = StartReviewerSession(*memory, "ana", kNow);
    (void)!write(pipeFds[1], made.id.data(), made.id.size());
    _exit(0);
  }
  char id[64];
  ASSERT_EQ(read(pipeFds[0], id, sizeof id), 64);
  waitpid(child, nullptr, 0);
  close(pipeFds[0]);
  close(pipeFds[1]);
  const auto found = FindReviewerSession(*memory, std::string(id, 64), kNow);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "ana");
}

TEST(ReviewMemory, FailedLoginsAreLimitedPerNameAndPerAddress) {
  ReviewMemory* memory = MapReviewMemory();
  for (int i = 0; i < kMaxFailedLoginsPerName; ++i) {
    EXPECT_EQ(LoginWait(*memory, "192.0.2.1", "ana", kNow), 0) << i;
    CountFailedLogin(*memory, "192.0.2.1", "ana", kNow);
  }
  // The name is held from any address; another name from the address is not, yet.
  EXPECT_GT(LoginWait(*memory, "198.51.100.7", "ana", kNow + 1), 0);
  EXPECT_EQ(LoginWait(*memory, "192.0.2.1", "bo", kNow + 1), 0);
  // More failures, each under a fresh name, bring this address's total up to
  // kMaxFailedLoginsPerAddress.
  for (int i = kMaxFailedLoginsPerName; i < kMaxFailedLoginsPerAddress; ++i) {
    CountFailedLogin(*memory, "192.0.2.1", "name" + std::to_string(i), kNow);
  }
  EXPECT_GT(LoginWait(*memory, "192.0.2.1", "carl", kNow + 1), 0);
  EXPECT_EQ(LoginWait(*memory, "198.51.100.7", "carl", kNow + 1), 0);
  // The window passes.
  EXPECT_EQ(LoginWait(*memory, "192.0.2.1", "ana", kNow + kFailedLoginWindowSeconds), 0);

  CountFailedLogin(*memory, "203.0.113.5", "dee", kNow);
  ForgiveFailedLogins(*memory, "dee", kNow);
  for (int i = 0; i < kMaxFailedLoginsPerName - 1; ++i) CountFailedLogin(*memory, "203.0.113.5", "dee", kNow);
  // There is one failure, it is forgiven, and then kMaxFailedLoginsPerName − 1 more follow. Had
  // the forgiveness not cleared the first, the count would reach the limit and hold the name.
  EXPECT_EQ(LoginWait(*memory, "203.0.113.6", "dee", kNow), 0);
}

TEST(ReviewMemory, TokensAreRandomAndComparedWhole) {
  EXPECT_NE(RandomToken(), RandomToken());
  const std::string token = RandomToken();
  EXPECT_TRUE(SameToken(token, token));
  EXPECT_FALSE(SameToken(token, token.substr(0, 63)));
  // Two empty strings still compare unequal, so an empty token never matches.
  EXPECT_FALSE(SameToken("", ""));
}

}  // namespace
