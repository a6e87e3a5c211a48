// The thread-safe containers: walks, replacement, removal, exceptions and locking.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "foundation/CThreadSafeHash.h"
#include "foundation/CThreadSafePtrList.h"
#include "foundation/CThreadSafeStlHash.h"
#include "foundation/CThreadSafeStringDataHash.h"
#include "foundation/CThreadSafeStringToObjHash.h"

using namespace std::chrono_literals;

namespace {

std::vector<int*> Walk(CThreadSafePtrList& list) {
  std::vector<int*> elements;
  for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
    elements.push_back(static_cast<int*>(list.GetNext(position)));
  }
  return elements;
}

TEST(ThreadSafePtrList, WalksInOrderAndRemoveAllLeavesTheElements) {
  int a = 1, b = 2, c = 3;
  auto list = std::make_unique<CThreadSafePtrList>();
  EXPECT_EQ(list->GetHeadPosition(), nullptr);
  list->AddTail(&a);
  list->AddTail(&b);
  list->AddTail(&c);
  EXPECT_EQ(Walk(*list), (std::vector<int*>{&a, &b, &c}));
  EXPECT_EQ(list->GetCount(), 3);
  list->RemoveAll();
  EXPECT_TRUE(Walk(*list).empty());
  list->AddTail(&a);
  list.reset();  // frees its node only
  EXPECT_EQ(a, 1);
}

TEST(ThreadSafePtrList, GetNextOnANullPositionThrowsAndLeavesTheSectionFree) {
  CThreadSafePtrList list;
  POSITION end = nullptr;
  EXPECT_THROW(list.GetNext(end), std::invalid_argument);
  int element = 0;
  std::thread other([&] { list.AddTail(&element); });  // would block if the section were held
  other.join();
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(ThreadSafePtrList, ALongListIsReleasedWithoutDeepRecursion) {
  CThreadSafePtrList list;
  int element = 0;
  for (int i = 0; i < 1000000; ++i) list.AddTail(&element);
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(ThreadSafePtrList, AWalkHeldUnderLockSeesNoConcurrentAdds) {
  CThreadSafePtrList list;
  std::atomic<bool> stop{false};
  int element = 0;
  std::thread adder([&] {
    while (!stop) list.AddTail(&element);
  });
  for (int round = 0; round < 20; ++round) {
    list.lock();
    const auto count = list.GetCount();
    const auto walked = Walk(list).size();
    list.unlock();
    ASSERT_EQ(static_cast<std::ptrdiff_t>(walked), count);
  }
  stop = true;
  adder.join();
}

TEST(ThreadSafeHash, LookupSetAtReplaceAndRemove) {
  int first = 1, second = 2;
  CThreadSafeHash map(10);
  void* value = nullptr;
  EXPECT_FALSE(map.Lookup("D1", value));
  map.SetAt("D1", &first);
  map.SetAt("D1", &second);  // replaces, frees nothing
  ASSERT_TRUE(map.Lookup("D1", value));
  EXPECT_EQ(value, &second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(map.GetCount(), 1);

  const char* stored = nullptr;
  ASSERT_TRUE(map.LookupKey("D1", stored));
  EXPECT_STREQ(stored, "D1");

  EXPECT_FALSE(map.RemoveKey("D2"));
  EXPECT_EQ(map.GetCount(), 1);
  EXPECT_TRUE(map.RemoveKey("D1"));
  EXPECT_EQ(map.GetCount(), 0);
}

TEST(ThreadSafeHash, AnEmptyMapHasNoStartPositionAndAWalkVisitsEveryEntryOnce) {
  CThreadSafeHash map(10);
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  std::vector<int> values(50);
  for (int i = 0; i < 50; ++i) map.SetAt(("K" + std::to_string(i)).c_str(), &values[i]);
  std::set<std::string> keys;
  for (POSITION position = map.GetStartPosition(); position != nullptr;) {
    std::string key;
    void* value = nullptr;
    map.GetNextAssoc(position, key, value);
    EXPECT_EQ(value, &values[std::stoi(key.substr(1))]);
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 50u);
  POSITION end = nullptr;
  std::string key;
  void* value = nullptr;
  EXPECT_THROW(map.GetNextAssoc(end, key, value), std::invalid_argument);
}

TEST(ThreadSafeHash, ConcurrentWritersAndReadersKeepEveryEntry) {
  CThreadSafeHash map(10);
  constexpr int kThreads = 4;
  constexpr int kKeys = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kKeys; ++i) {
        const std::string key = std::to_string(t) + ":" + std::to_string(i);
        map.SetAt(key.c_str(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(i + 1)));
        void* value = nullptr;
        ASSERT_TRUE(map.Lookup(key.c_str(), value));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(map.GetCount(), kThreads * kKeys);
}

TEST(ThreadSafeSiblings, StringDataHashHandsOutCopiesAndTheOthersStoreTheirValues) {
  CThreadSafeStringDataHash strings(10);
  strings.SetAt("name", "first");
  std::string copy = strings["name"];
  strings.SetAt("name", "second");
  EXPECT_EQ(copy, "first");
  std::string value;
  ASSERT_TRUE(strings.Lookup("name", value));
  EXPECT_EQ(value, "second");

  CObject object;
  CThreadSafeStringToObjHash objects(10);
  objects.SetAt("o", &object);
  CObject* found = nullptr;
  ASSERT_TRUE(objects.Lookup("o", found));
  EXPECT_EQ(found, &object);

  CThreadSafeStlHash numbers;
  numbers.SetAt("n", 42);
  std::uint64_t number = 0;
  ASSERT_TRUE(numbers.Lookup("n", number));
  EXPECT_EQ(number, 42u);
  numbers.InitHashTable(101);
  EXPECT_GE(numbers.GetHashTableSize(), 101u);
}

}  // namespace
