/*
 * Keeps reviewer sessions and failed-login counters in fixed tables inside one anonymous shared
 * mapping. Every process forked after MapReviewMemory sees and changes the same slots, each
 * operation scanning them while holding the process-shared robust mutex through Locked. Sessions
 * are found by a hash of their id, and counters by a hash of a prefixed name or address key. When
 * a table is full, the least recently used session or the counter whose window began earliest is
 * overwritten.
 */
#include "board/review_memory.h"

#include <pthread.h>
#include <sodium.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kIdBytes = 32;
constexpr size_t kHashBytes = 32;
constexpr size_t kSessionSlots = 512;
constexpr size_t kCounterSlots = 4096;

// Fixed-size fields without pointers keep a slot meaningful in every process. name holds up to 39
// bytes plus its NUL; csrf holds 64 hex digits plus its NUL.
struct SessionSlot {
  bool used;
  unsigned char idHash[kHashBytes];
  char name[40];
  char csrf[2 * kIdBytes + 1];
  std::time_t lastUsed;
};

// Failed logins of one name or one address, known by a hash of it.
struct CounterSlot {
  bool used;
  unsigned char keyHash[kHashBytes];
  int failures;
  std::time_t windowStart;
};

// Everything a lock holds, plain bytes all, so that any process may read it.
struct Tables {
  SessionSlot sessions[kSessionSlots];
  CounterSlot counters[kCounterSlots];
};

}  // namespace

struct ReviewMemory {
  pthread_mutex_t lock;
  Tables tables;
};

namespace {

// The lock, taken again from a process that died holding it: the tables
// are only ever changed slot by slot, so what it left is still usable.
class Locked {
 public:
  explicit Locked(ReviewMemory& memory) : memory_(memory) {
    // EOWNERDEAD means this caller now holds the lock but its last owner died; marking it
    // consistent lets later lockers take it normally.
    if (pthread_mutex_lock(&memory_.lock) == EOWNERDEAD) pthread_mutex_consistent(&memory_.lock);
  }
  ~Locked() { pthread_mutex_unlock(&memory_.lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  ReviewMemory& memory_;
};

void Hash(std::string_view text, unsigned char out[kHashBytes]) {
  crypto_generichash(out, kHashBytes, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
}

// The id must be exactly 64 lowercase hex digits, the form RandomToken produces; anything else is
// refused before hashing.
bool ValidId(std::string_view id) {
  return id.size() == 2 * kIdBytes && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The key's counter; a new one only where create says so, so that merely
// asking never pushes another key's count out.
CounterSlot* Counter(Tables& tables, std::string_view key, std::time_t now, bool create) {
  unsigned char hash[kHashBytes];
  Hash(key, hash);
  CounterSlot* free = nullptr;
  CounterSlot* oldest = &tables.counters[0];
  // A single pass frees expired counters up to a match, returns the match, and notes the first
  // free slot and the used slot whose window began earliest. With a 900-second window, a slot
  // begun at 1000 is freed once now reaches 1900.
  for (CounterSlot& slot : tables.counters) {
    if (slot.used && now - slot.windowStart >= kFailedLoginWindowSeconds) slot.used = false;
    if (slot.used && std::memcmp(slot.keyHash, hash, kHashBytes) == 0) return &slot;
    if (!slot.used && free == nullptr) free = &slot;
    if (slot.used && slot.windowStart < oldest->windowStart) oldest = &slot;
  }
  if (!create) return nullptr;
  // Without a free slot every slot is in use, so the earliest window is overwritten and its count
  // is lost.
  CounterSlot& slot = free != nullptr ? *free : *oldest;
  slot = CounterSlot{true, {}, 0, now};
  std::memcpy(slot.keyHash, hash, kHashBytes);
  return &slot;
}

std::time_t WaitOf(const CounterSlot* slot, int limit, std::time_t now) {
  if (slot == nullptr || slot->failures < limit) return 0;
  // This is the window's remaining seconds: begun at 1000 and asked at 1300 gives 600. It is at
  // least 1, so a blocked login never reads as 0, which means allowed.
  return std::max<std::time_t>(1, slot->windowStart + kFailedLoginWindowSeconds - now);
}

// The prefixes keep a name and an address with the same text in separate counters.
std::string NameKey(std::string_view name) { return "name " + std::string(name); }
std::string AddressKey(std::string_view address) { return "address " + std::string(address); }

}  // namespace

ReviewMemory* MapReviewMemory() {
  if (sodium_init() < 0) return nullptr;
  void* place = mmap(nullptr, sizeof(ReviewMemory), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (place == MAP_FAILED) return nullptr;
  // Placement new with {} zeroes both tables, so every slot starts unused.
  auto* memory = new (place) ReviewMemory{};
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&memory->lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
  return memory;
}

std::string RandomToken() {
  unsigned char bytes[kIdBytes];
  randombytes_buf(bytes, sizeof bytes);
  char hex[2 * kIdBytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

bool SameToken(std::string_view a, std::string_view b) {
  return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

NewReviewerSession StartReviewerSession(ReviewMemory& memory, std::string_view name, std::time_t now) {
  // The tokens are made before the lock is taken, so the locked part stays short. The name is cut
  // to 39 bytes so it fits its slot with a NUL.
  NewReviewerSession made{RandomToken(), {std::string(name.substr(0, 39)), RandomToken()}};
  Locked locked(memory);
  SessionSlot* chosen = &memory.tables.sessions[0];
  // Idle slots are freed as they are met and the first free one is taken; with none free, the
  // least recently used slot is replaced.
  for (SessionSlot& slot : memory.tables.sessions) {
    if (slot.used && now - slot.lastUsed >= kReviewSessionIdleSeconds) slot.used = false;
    if (!slot.used) {
      chosen = &slot;
      break;
    }
    if (slot.lastUsed < chosen->lastUsed) chosen = &slot;
  }
  *chosen = SessionSlot{true, {}, {}, {}, now};
  Hash(made.id, chosen->idHash);
  std::memcpy(chosen->name, made.session.name.c_str(), made.session.name.size() + 1);
  std::memcpy(chosen->csrf, made.session.csrfToken.c_str(), made.session.csrfToken.size() + 1);
  return made;
}

std::optional<ReviewerSession> FindReviewerSession(ReviewMemory& memory, std::string_view id, std::time_t now) {
  if (!ValidId(id)) return std::nullopt;
  unsigned char hash[kHashBytes];
  Hash(id, hash);
  Locked locked(memory);
  for (SessionSlot& slot : memory.tables.sessions) {
    if (!slot.used || sodium_memcmp(slot.idHash, hash, kHashBytes) != 0) continue;
    if (now - slot.lastUsed >= kReviewSessionIdleSeconds) {
      slot.used = false;
      return std::nullopt;
    }
    // max keeps a clock that steps back from shortening the session's life.
    slot.lastUsed = std::max(slot.lastUsed, now);
    return ReviewerSession{slot.name, slot.csrf};
  }
  return std::nullopt;
}

void EndReviewerSession(ReviewMemory& memory, std::string_view id) {
  if (!ValidId(id)) return;
  unsigned char hash[kHashBytes];
  Hash(id, hash);
  Locked locked(memory);
  for (SessionSlot& slot : memory.tables.sessions) {
    if (slot.used && sodium_memcmp(slot.idHash, hash, kHashBytes) == 0) slot.used = false;
  }
}

void EndSessionsOf(ReviewMemory& memory, std::string_view name) {
  Locked locked(memory);
  for (SessionSlot& slot : memory.tables.sessions) {
    if (slot.used && name == slot.name) slot.used = false;
  }
}

std::time_t LoginWait(ReviewMemory& memory, std::string_view address, std::string_view name, std::time_t now) {
  Locked locked(memory);
  // create is false, so asking never makes or evicts a counter; the longer of the two waits
  // applies.
  const std::time_t byName = WaitOf(Counter(memory.tables, NameKey(name), now, false), kMaxFailedLoginsPerName, now);
  const std::time_t byAddress =
      WaitOf(Counter(memory.tables, AddressKey(address), now, false), kMaxFailedLoginsPerAddress, now);
  return std::max(byName, byAddress);
}

void CountFailedLogin(ReviewMemory& memory, std::string_view address, std::string_view name, std::time_t now) {
  Locked locked(memory);
  // A counter's window starts at the key's first failure within it; later failures only raise the
  // count.
  ++Counter(memory.tables, NameKey(name), now, true)->failures;
  ++Counter(memory.tables, AddressKey(address), now, true)->failures;
}

void ForgiveFailedLogins(ReviewMemory& memory, std::string_view name, std::time_t now) {
  Locked locked(memory);
  if (CounterSlot* slot = Counter(memory.tables, NameKey(name), now, false)) slot->used = false;
}
