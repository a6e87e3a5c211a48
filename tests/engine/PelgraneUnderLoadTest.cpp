// The stand-in engine while the gateway works on it from other threads: a
// gateway thread that walks the engine's sequence-number list or throttling table
// under the container's lock sees no record change meanwhile, whatever the engine
// writes; and a long run keeps a bounded journal and record of deliveries.
#include "engine/Pelgrane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/DealerRecords.h"
#include "engine/EngineRequests.h"
#include "engine/EngineSimulator.h"
#include "foundation/BoundedText.h"
#include "foundation/CThreadSafeHash.h"
#include "foundation/CThreadSafePtrList.h"

namespace {

namespace sim = EngineSimulator;

class PelgraneUnderLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    sim::KeepDeliveries(true);
  }
  void TearDown() override { sim::Reset(); }
};

const std::vector<std::string> kDealers = {"D0001", "D0002", "D0003", "D0004",
                                           "D0005", "D0006", "D0007", "D0008"};
constexpr int kWalks = 200;
// Long enough under the lock for an unlocked writer to get in between two looks.
constexpr auto kHold = std::chrono::microseconds(200);

// Runs `write(round)` on an engine-side thread until `walk()` has run kWalks times
// on this one (the gateway's side); the writer stops when the walker is done.
template <class Write, class Walk>
void WalkWhileTheEngineWrites(Write write, Walk walk) {
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (std::uint32_t round = 1; !done; ++round) write(round);
  });
  for (int i = 0; i < kWalks; ++i) {
    walk();
    std::this_thread::sleep_for(std::chrono::microseconds(50));  // lets the writer in
  }
  done = true;
  writer.join();
}

using Numbers = std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>;

Numbers ReadList(CThreadSafePtrList& list) {
  Numbers numbers;
  for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
    const auto* entry = static_cast<const DealerSequenceNumberInfo*>(list.GetNext(position));
    const std::uint32_t incoming = entry->incomingNumber;  // packed: copied, never referenced
    const std::uint32_t outgoing = entry->outgoingNumber;
    numbers[std::string(FieldText(entry->dealerId))] = {incoming, outgoing};
  }
  return numbers;
}

TEST_F(PelgraneUnderLoadTest, ASequenceNumberListWalkedUnderItsLockDoesNotChange) {
  for (const std::string& dealer : kDealers) sim::SetSequenceNumbers(dealer, 0, 0);
  CThreadSafePtrList* list = nullptr;
  ASSERT_EQ(GetDealerwiseSequenceNumbers(list), STATUS_OK);
  ASSERT_NE(list, nullptr);

  int changedUnderLock = 0;
  std::uint32_t lastSeen = 0;
  WalkWhileTheEngineWrites(
      [](std::uint32_t round) {
        sim::SetSequenceNumbers(kDealers[round % kDealers.size()], round, round);
      },
      [&] {
        std::lock_guard<CThreadSafePtrList> lock(*list);
        const Numbers first = ReadList(*list);
        std::this_thread::sleep_for(kHold);
        const Numbers second = ReadList(*list);
        if (first != second) ++changedUnderLock;
        for (const auto& [dealer, pair] : second) lastSeen = std::max(lastSeen, pair.first);
      });
  EXPECT_EQ(changedUnderLock, 0);
  EXPECT_GT(lastSeen, 0u);  // the engine did write between the walks
  ASSERT_EQ(CleanSequenceNumberList(), STATUS_OK);
}

std::map<std::string, std::int32_t> ReadTable(CThreadSafeHash& table) {
  std::map<std::string, std::int32_t> thresholds;
  for (POSITION position = table.GetStartPosition(); position != nullptr;) {
    std::string dealer;
    void* value = nullptr;
    table.GetNextAssoc(position, dealer, value);
    const std::int32_t threshold = static_cast<const DealerThrottlingInfo*>(value)->threshold;
    thresholds[dealer] = threshold;
  }
  return thresholds;
}

// The throttling dialog's save: the threshold written in place and sent to the
// engine, here while the table's lock is held.
void SaveThreshold(CThreadSafeHash& table, const char* dealer, std::int32_t threshold) {
  void* value = nullptr;
  ASSERT_TRUE(table.Lookup(dealer, value));
  static_cast<DealerThrottlingInfo*>(value)->threshold = threshold;
  ThrottlingUpdateRecord update;
  std::memcpy(update.dealerId, dealer, sizeof update.dealerId);
  update.threshold = threshold;
  update.action = THROTTLING_ACTION_UPDATE;
  EngineMessage message;
  ASSERT_TRUE(message.SetPayload(&update, sizeof update));
  ASSERT_EQ(SendMessageToEngineFromGateway(reinterpret_cast<const char*>(&message), 5197),
            STATUS_OK);
}

TEST_F(PelgraneUnderLoadTest, AThrottlingTableWalkedUnderItsLockDoesNotChange) {
  for (const std::string& dealer : kDealers) sim::SetThrottlingThreshold(dealer, 1);
  CThreadSafeHash* table = nullptr;
  std::int32_t count = 0;
  ASSERT_EQ(GetDealerwiseThrottlingConfiguration(table, count), STATUS_OK);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(count, 8);

  int changedUnderLock = 0;
  std::int32_t lastSeen = 0;
  std::int32_t saved = 1000000;
  WalkWhileTheEngineWrites(
      [](std::uint32_t round) {
        // The first dealer is the gateway's; the engine moves the others.
        sim::SetThrottlingThreshold(kDealers[1 + round % (kDealers.size() - 1)],
                                    static_cast<std::int32_t>(round));
      },
      [&] {
        std::lock_guard<CThreadSafeHash> lock(*table);
        const auto first = ReadTable(*table);
        std::this_thread::sleep_for(kHold);
        const auto second = ReadTable(*table);
        if (first != second) ++changedUnderLock;
        for (const auto& [dealer, threshold] : second) {
          if (dealer != kDealers[0]) lastSeen = std::max(lastSeen, threshold);
        }
        // Calling the engine with the lock held must not deadlock with its writer.
        SaveThreshold(*table, kDealers[0].c_str(), ++saved);
      });
  EXPECT_EQ(changedUnderLock, 0);
  EXPECT_GT(lastSeen, 1);  // the engine did write between the walks
  EXPECT_EQ(sim::ThrottlingThreshold(kDealers[0]), saved);
  ASSERT_EQ(CleanThrottlingConfiguration(), STATUS_OK);
}

// Answers the code it is given, so each delivery shows which event it was.
StatusWord AnswerTheCode(short code) { return static_cast<StatusWord>(code); }

TEST_F(PelgraneUnderLoadTest, ALongRunKeepsOnlyTheLatestCallsAndDeliveries) {
  constexpr std::uint32_t kRun = 250000;  // hundreds of times what is kept
  constexpr std::uint32_t kBatch = 10000;  // reported, then waited for: the queue stays short
  constexpr int kCodes = 10000;
  ASSERT_EQ(SetNonTransRecoveryInformationCallbackFunction(AnswerTheCode), STATUS_OK);
  sim::ClearJournal();
  for (std::uint32_t i = 0; i < kRun; i += kBatch) {
    for (std::uint32_t j = i; j < i + kBatch; ++j) {
      SetVXBcastEnable(static_cast<int>(j));
      sim::ReportRecoveryCode(static_cast<short>(j % kCodes));
    }
    ASSERT_TRUE(sim::WaitUntilDelivered());
  }

  const std::vector<EngineCall> journal = sim::Journal();
  ASSERT_EQ(journal.size(), ENGINE_JOURNAL_CAPACITY);
  for (std::size_t k = 0; k < journal.size(); ++k) {
    const auto expected = static_cast<std::int64_t>(kRun - ENGINE_JOURNAL_CAPACITY + k);
    ASSERT_EQ(journal[k].numbers, std::vector<std::int64_t>{expected}) << k;
  }
  const std::vector<EngineDelivery> deliveries = sim::Deliveries();
  ASSERT_EQ(deliveries.size(), ENGINE_DELIVERY_CAPACITY);
  for (std::size_t k = 0; k < deliveries.size(); ++k) {
    ASSERT_TRUE(deliveries[k].delivered) << k;
    ASSERT_EQ(deliveries[k].answer, (kRun - ENGINE_DELIVERY_CAPACITY + k) % kCodes) << k;
  }
}

}  // namespace
