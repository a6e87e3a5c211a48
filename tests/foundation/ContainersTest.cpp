// The thread-safe containers: walks, replacement, removal, exceptions and locking.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#include "foundation/CThreadSafeHash.h"
#include "foundation/CThreadSafePtrList.h"
#include "foundation/CThreadSafeStlHash.h"
#include "foundation/CThreadSafeStringDataHash.h"
#include "foundation/CThreadSafeStringToObjHash.h"

using namespace std::chrono_literals;

// Allocations made on a thread while it counts them (see CountedAllocations).
namespace {
// Null means this thread is not counting. The pointers are thread-local, so allocations on other
// threads neither disturb a count nor need atomics.
thread_local long* t_allocations = nullptr;
thread_local long* t_releases = nullptr;
// The request is counted before malloc runs, so a failed one counts too. A size of 0 becomes 1
// because malloc(0) may return null, which would be taken here for exhausted memory, while
// operator new owes its caller a non-null pointer.
void* Allocate(std::size_t size) {
  if (t_allocations != nullptr) ++*t_allocations;
  if (void* storage = std::malloc(size == 0 ? 1 : size)) return storage;
  throw std::bad_alloc();
}
// Deleting null is legal and gives nothing back, so it is not counted.
void Release(void* storage) noexcept {
  if (storage != nullptr && t_releases != nullptr) ++*t_releases;
  std::free(storage);
}
}  // namespace

// These replacements hold for the whole test program, not just this file. Each form goes through
// Allocate or Release, so storage that came from malloc always goes back to free.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The exception has to be turned into null here: one that left a noexcept function would end the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* storage) noexcept { Release(storage); }
void operator delete[](void* storage) noexcept { Release(storage); }
// The size the compiler passes is not needed, since free finds it from the pointer.
void operator delete(void* storage, std::size_t) noexcept { Release(storage); }
void operator delete[](void* storage, std::size_t) noexcept { Release(storage); }
// The language calls this form when a constructor throws inside a nothrow new expression.
void operator delete(void* storage, const std::nothrow_t&) noexcept { Release(storage); }
void operator delete[](void* storage, const std::nothrow_t&) noexcept { Release(storage); }

namespace {

// Counts this thread's allocations and releases while it lives.
struct CountedAllocations {
  // The counters live in this object and the thread's pointers refer to them, so the destructor
  // must reset the pointers before the storage goes away. Keep one instance alive per thread at a
  // time: the end of an inner one would also stop the count of an outer one.
  long allocations = 0;
  long releases = 0;
  CountedAllocations() {
    t_allocations = &allocations;
    t_releases = &releases;
  }
  ~CountedAllocations() {
    t_allocations = nullptr;
    t_releases = nullptr;
  }
};

// GetNext returns the element at the position and moves the position on through its reference
// parameter; null after the last element ends the loop. Each step is a separate call, so another
// thread can add between steps unless the caller holds the list's lock.
std::vector<int*> Walk(CThreadSafePtrList& list) {
  std::vector<int*> elements;
  for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
    elements.push_back(static_cast<int*>(list.GetNext(position)));
  }
  return elements;
}

TEST(ThreadSafePtrList, WalksInOrderAndRemoveAllStartsAfresh) {
  int a = 1, b = 2, c = 3;
  CThreadSafePtrList list;
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  list.AddTail(&a);
  list.AddTail(&b);
  list.AddTail(&c);
  EXPECT_EQ(Walk(list), (std::vector<int*>{&a, &b, &c}));
  EXPECT_EQ(list.GetCount(), 3);
  list.RemoveAll();
  EXPECT_TRUE(Walk(list).empty());
  EXPECT_EQ(list.GetCount(), 0);
  // A tail left behind by RemoveAll would link the next node to a freed one.
  list.AddTail(&b);
  EXPECT_EQ(Walk(list), std::vector<int*>{&b});
  EXPECT_EQ(list.GetCount(), 1);
}

// Nodes come in blocks of the list's block size: one allocation per block, kept in
// order across blocks, all released by RemoveAll and the destructor.
TEST(ThreadSafePtrList, NodesComeInBlocksOfTheBlockSize) {
  // The expected blocks are the elements divided by the block size, rounded up: 95 elements in
  // blocks of 10 need 10 blocks, and 130 in blocks of 64 need 3.
  struct Case {
    std::ptrdiff_t blockSize;
    int elements;
    long blocks;
  };
  const Case cases[] = {{10, 1, 1}, {10, 10, 1}, {10, 11, 2}, {10, 95, 10}, {1, 7, 7},
                        {64, 130, 3}, {0, 3, 3}};  // a size below 1 counts as 1
  std::vector<int> elements(130);
  for (const Case& item : cases) {
    SCOPED_TRACE("block size " + std::to_string(item.blockSize) + ", " +
                 std::to_string(item.elements) + " elements");
    std::vector<int*> added;
    // The pointers are gathered before counting starts, so that the growth of this vector is not
    // mistaken for allocations of the list.
    for (int i = 0; i < item.elements; ++i) added.push_back(&elements[i]);
    auto list = std::make_unique<CThreadSafePtrList>(item.blockSize);
    {
      CountedAllocations counted;
      for (int* element : added) list->AddTail(element);
      EXPECT_EQ(counted.allocations, item.blocks);
    }
    EXPECT_EQ(Walk(*list), added);
    EXPECT_EQ(list->GetCount(), item.elements);
    {
      CountedAllocations counted;
      // Nothing may allocate between here and the check for one allocation below. The walk of the
      // emptied list keeps to that, because a vector that receives no element takes no storage.
      list->RemoveAll();
      EXPECT_EQ(counted.releases, item.blocks);
      EXPECT_TRUE(Walk(*list).empty());
      // A list emptied starts a fresh block.
      list->AddTail(added[0]);
      EXPECT_EQ(counted.allocations, 1);
      EXPECT_EQ(Walk(*list), std::vector<int*>{added[0]});
    }
    CountedAllocations counted;
    list.reset();
    EXPECT_EQ(counted.releases, 2);  // the last block, then the list itself
  }
}

TEST(ThreadSafePtrList, AddsBetweenStepsLeaveTheWalkWhole) {
  int elements[16] = {};
  CThreadSafePtrList list;
  // Half the elements go in first and the walk adds the rest, one per step. After the first step
  // the list holds 9 nodes and after the eighth 16, so the walk never runs out before the last add
  // and must reach all 16.
  for (int i = 0; i < 8; ++i) list.AddTail(&elements[i]);
  std::vector<int*> walked;
  int added = 8;
  for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
    walked.push_back(static_cast<int*>(list.GetNext(position)));
    if (added < 16) list.AddTail(&elements[added++]);
  }
  ASSERT_EQ(walked.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(walked[i], &elements[i]) << i;
}

TEST(ThreadSafePtrList, GetNextOnANullPositionThrowsAndLeavesTheSectionFree) {
  CThreadSafePtrList list;
  // GetNext changes its argument, so the null position has to be a named variable.
  POSITION end = nullptr;
  EXPECT_THROW(list.GetNext(end), std::invalid_argument);
  int element = 0;
  // The add runs on another thread because a section that lets its owner enter again would hide a
  // lock left held by the throw.
  std::thread other([&] { list.AddTail(&element); });  // would block if the section were held
  other.join();
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(ThreadSafePtrList, ALongListIsReleasedWithoutDeepRecursion) {
  CThreadSafePtrList list;
  int element = 0;
  // With a million nodes, a release that recursed once per node would be likely to exhaust the
  // stack. The same pointer is added each time, as the list accepts duplicates.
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
  // The rounds must overlap the adds, or they would check nothing.
  while (list.GetCount() < 1000) std::this_thread::yield();
  int torn = 0;
  for (int round = 0; round < 20; ++round) {
    // The lock spans both the count and the walk; without it an add between the two would make the
    // walk longer than the count. Walk calls back into the list while this thread holds the lock,
    // so the lock must let its owner enter again.
    list.lock();
    const auto count = list.GetCount();
    const auto walked = Walk(list).size();
    list.unlock();
    if (static_cast<std::ptrdiff_t>(walked) != count) ++torn;
  }
  // The adder has no limit of its own, so it must be stopped and joined before the list and the
  // flag it refers to go out of scope.
  stop = true;
  adder.join();
  EXPECT_EQ(torn, 0);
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
  EXPECT_EQ(map.GetCount(), 1);
  // The replaced entry is walked once, with the new value.
  POSITION position = map.GetStartPosition();
  // This has to be an ASSERT, because GetNextAssoc throws on a null position.
  ASSERT_NE(position, nullptr);
  std::string walkedKey;
  map.GetNextAssoc(position, walkedKey, value);
  EXPECT_EQ(walkedKey, "D1");
  EXPECT_EQ(value, &second);
  EXPECT_EQ(position, nullptr);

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
  std::map<std::string, int> visits;
  for (POSITION position = map.GetStartPosition(); position != nullptr;) {
    std::string key;
    void* value = nullptr;
    map.GetNextAssoc(position, key, value);
    // The number in the key leads back to the slot stored under it: K37 must come with
    // &values[37].
    EXPECT_EQ(value, &values[std::stoi(key.substr(1))]);
    ++visits[key];
  }
  ASSERT_EQ(visits.size(), 50u);
  for (const auto& [key, count] : visits) EXPECT_EQ(count, 1) << key;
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
        // The thread number in front makes the keys of different threads distinct, so no SetAt
        // replaces another's entry and the final count must be 4 * 2000 = 8000.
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

TEST(ThreadSafeSiblings, StringDataHashCopiesAValueUnderTheSectionWhileAnotherThreadReplacesIt) {
  CThreadSafeStringDataHash strings(10);
  // Longer than the short-string buffer, so a copy made outside the section can tear.
  const std::string first(64, 'a');
  const std::string second(64, 'b');
  strings.SetAt("name", first);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) {
      strings.SetAt("name", second);
      strings.SetAt("name", first);
    }
  });
  for (int i = 0; i < 20000; ++i) {
    // The writer swaps the value all the while, so the copy must be wholly one text or wholly the
    // other; a mixture means it was read during a replacement.
    const std::string copy = strings["name"];
    if (copy != first && copy != second) {
      ADD_FAILURE() << "torn copy: " << copy;
      // Leaving the loop rather than the test still reaches the join below; destroying a thread
      // that was not joined would end the program.
      break;
    }
  }
  stop = true;
  writer.join();
  EXPECT_EQ(strings["missing"], "");  // created empty
  // Reading the missing key added an entry, so the count is 2, not 1.
  EXPECT_EQ(strings.GetCount(), 2);
}

TEST(ThreadSafeSiblings, EachSiblingStoresItsOwnKindOfValue) {
  CThreadSafeStringDataHash strings(10);
  strings.SetAt("name", "second");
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
  // The table is resized while it holds an entry. The check asks for at least 101, which leaves
  // the map free to choose a larger size.
  numbers.InitHashTable(101);
  EXPECT_GE(numbers.GetHashTableSize(), 101u);
}

// Every member of the map family walks through the same body; one case per sibling.
template <class MapType, class ValueType>
struct MapCase {
  using Map = MapType;
  using Value = ValueType;
  // Turns a number into a distinct value of the map's type. For pointers, 0 gives 16 and 7 gives
  // 128; adding 1 first keeps number 0 from becoming null.
  static Value Make(int number) {
    if constexpr (std::is_same_v<Value, std::string>) {
      return std::to_string(number);
    } else if constexpr (std::is_integral_v<Value>) {
      return static_cast<Value>(number);
    } else {
      // Never dereferenced: the maps do not own or touch their values.
      return reinterpret_cast<Value>(static_cast<std::uintptr_t>(number + 1) * 16);
    }
  }
};

using MapCases =
    ::testing::Types<MapCase<CThreadSafeHash, void*>, MapCase<CThreadSafeStlHash, std::uint64_t>,
                     MapCase<CThreadSafeStringDataHash, std::string>,
                     MapCase<CThreadSafeStringToObjHash, CObject*>>;

template <class Case>
class StringMapWalk : public ::testing::Test {
 protected:
  using Value = typename Case::Value;

  // Each test starts with K0 to K7, holding Make(0) to Make(7). Tests use other first letters for
  // entries they add during a walk, so that Walk can tell the two kinds apart.
  StringMapWalk() {
    for (int i = 0; i < 8; ++i) map_.SetAt(Key(i).c_str(), Case::Make(i));
  }
  static std::string Key(int number) { return "K" + std::to_string(number); }

  // Walks the map, calling `between` after each step; key to number of visits.
  template <class Between>
  std::map<std::string, int> Walk(Between between) {
    std::map<std::string, int> visits;
    for (POSITION position = map_.GetStartPosition(); position != nullptr;) {
      std::string key;
      Value value{};
      map_.GetNextAssoc(position, key, value);
      // Only K keys carry the number their value was made from. N entries are counted but not
      // compared, since N0, for one, may hold Make(100).
      if (++visits[key] == 1 && key[0] == 'K') {
        EXPECT_EQ(value, Case::Make(std::stoi(key.substr(1)))) << key;
      }
      // By now the position has already moved past this entry, which is what lets the callback
      // remove it. The key is a local copy and outlives that removal.
      between(key);
    }
    return visits;
  }

  typename Case::Map map_{10};
};
TYPED_TEST_SUITE(StringMapWalk, MapCases);

TYPED_TEST(StringMapWalk, InsertsBetweenStepsNeitherSkipNorRepeatAnEntry) {
  int added = 0;
  // Enough inserts to grow the table several times while the walk is under way.
  const auto visits = this->Walk([&](const std::string&) {
    // Eight inserts per step reach 64 after the eighth step, and the eight K entries alone provide
    // that many steps.
    for (int i = 0; i < 8 && added < 64; ++i, ++added) {
      this->map_.SetAt(("N" + std::to_string(added)).c_str(), TypeParam::Make(100 + added));
    }
  });
  for (int i = 0; i < 8; ++i) EXPECT_EQ(visits.count(this->Key(i)), 1u) << this->Key(i);
  // An entry added during the walk may be met or not, so an N key that is absent is no failure;
  // only a repeated one is.
  for (const auto& [key, count] : visits) EXPECT_EQ(count, 1) << key;
}

TYPED_TEST(StringMapWalk, RemovingTheEntryJustWalkedLeavesTheRestOfTheWalk) {
  int added = 0;
  const auto visits = this->Walk([&](const std::string& key) {
    EXPECT_TRUE(this->map_.RemoveKey(key.c_str()));
    // Each of the first eight steps removes one entry and adds one, so the map still holds 8 after
    // them. The walk must go on to the added ones, which makes 8 + 8 = 16 visits and leaves the
    // map empty.
    if (added < 8) this->map_.SetAt(("N" + std::to_string(added++)).c_str(), TypeParam::Make(0));
  });
  EXPECT_EQ(visits.size(), 16u);
  for (const auto& [key, count] : visits) EXPECT_EQ(count, 1) << key;
  EXPECT_EQ(this->map_.GetCount(), 0);
  EXPECT_EQ(this->map_.GetStartPosition(), nullptr);
}

TYPED_TEST(StringMapWalk, RemoveAllEndsTheEntriesAndANewWalkSeesOnlyWhatCameAfter) {
  this->map_.RemoveAll();
  EXPECT_EQ(this->map_.GetCount(), 0);
  EXPECT_EQ(this->map_.GetStartPosition(), nullptr);
  typename TypeParam::Value value{};
  EXPECT_FALSE(this->map_.Lookup(this->Key(3).c_str(), value));
  // K3 was there before RemoveAll, so using it again shows that the old entry does not come back
  // beside the new one.
  this->map_.SetAt("K3", TypeParam::Make(3));
  EXPECT_EQ(this->Walk([](const std::string&) {}), (std::map<std::string, int>{{"K3", 1}}));
}

TEST(ThreadSafeHash, AWalkWithoutTheLockSeesEveryEntryOnceWhileAnotherThreadInserts) {
  constexpr int kPresent = 500;
  constexpr int kAdded = 20000;
  for (int round = 0; round < 5; ++round) {
    CThreadSafeHash map(10);
    for (int i = 0; i < kPresent; ++i) {
      map.SetAt(("P" + std::to_string(i)).c_str(), reinterpret_cast<void*>(std::uintptr_t{1}));
    }
    std::atomic<bool> walking{false};
    std::thread inserter([&] {
      while (!walking.load()) std::this_thread::yield();
      for (int i = 0; i < kAdded; ++i) {
        map.SetAt(("A" + std::to_string(i)).c_str(), reinterpret_cast<void*>(std::uintptr_t{2}));
      }
    });
    std::map<std::string, int> visits;
    POSITION position = map.GetStartPosition();
    // The flag is raised only once the walk has its start position, so the inserts come after the
    // walk has begun and not before it.
    walking = true;
    while (position != nullptr) {
      std::string key;
      void* value = nullptr;
      map.GetNextAssoc(position, key, value);
      ++visits[key];
      std::this_thread::yield();  // let the inserter grow the table between steps
    }
    // The join comes before the checks because a failed ASSERT returns at once, and the thread
    // must not be destroyed unjoined.
    inserter.join();
    for (int i = 0; i < kPresent; ++i) {
      // Looking up a key that was never visited creates it with 0, so a skipped entry fails here
      // just as a repeated one does.
      ASSERT_EQ(visits["P" + std::to_string(i)], 1) << "round " << round << " key P" << i;
    }
    for (const auto& [key, count] : visits) ASSERT_EQ(count, 1) << "round " << round << " " << key;
  }
}

}  // namespace
