// The registry store shared by several threads: the contents it keeps between calls
// are handed out and taken back for changes while other threads read them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/RegistryStore.h"
#include "tests/support/TestSite.h"

namespace {

TEST(RegistryStore, ThreadsSharingOneStoreSeeEveryChangeWhole) {
  ScopedWorkingDirectory directory;
  const RegistryStore store((directory.Path() / "registry").string());
  constexpr int kThreads = 4;
  constexpr int kChanges = 40;
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      const std::string name = "Writer" + std::to_string(thread);
      for (int change = 1; change <= kChanges; ++change) {
        const bool done = store.Update([&](RegistryContents& contents) {
          RegistryKey& key = contents.AddKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Shared");
          key.SetValue(name, 1, std::to_string(change));
          key.SetValue(name + "Copy", 1, std::to_string(change));
          return true;
        });
        if (!done) ++torn;
        // Each writer's two values change together: a read never sees them differ.
        const auto contents = store.Read();
        const RegistryKey* key =
            contents ? contents->FindKey("hkey_local_machine\\software\\shared") : nullptr;
        if (key == nullptr) {
          ++torn;
          continue;
        }
        for (int other = 0; other < kThreads; ++other) {
          const std::string otherName = "writer" + std::to_string(other);
          const RegistryValue* value = key->FindValue(otherName);
          const RegistryValue* copy = key->FindValue(otherName + "copy");
          if ((value == nullptr) != (copy == nullptr) ||
              (value != nullptr && value->data != copy->data)) {
            ++torn;
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(torn.load(), 0);

  const RegistryStore fresh((directory.Path() / "registry").string());
  const auto contents = fresh.Read();
  ASSERT_TRUE(contents);
  const RegistryKey* key = contents->FindKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Shared");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Values().size(), 2u * kThreads);
  for (int thread = 0; thread < kThreads; ++thread) {
    const RegistryValue* value = key->FindValue("Writer" + std::to_string(thread));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->data, std::to_string(kChanges));
  }
}

}  // namespace
