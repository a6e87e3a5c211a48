// The registry store shared by several threads: the contents it keeps between calls
// are handed out and taken back for changes while other threads read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/RegistryStore.h"
#include "tests/support/TestSite.h"

namespace {

// Four threads share one store object. Each makes 40 changes, writing a value and its copy inside
// a single Update, and after each change reads the pairs of all four writers. Problems are counted
// while the threads run and asserted once, after the joins. A second store on the same path then
// has to show the last change of each writer.
TEST(RegistryStore, ThreadsSharingOneStoreSeeEveryChangeWhole) {
  ScopedWorkingDirectory directory;
  const RegistryStore store((directory.Path() / "registry").string());
  constexpr int kThreads = 4;
  constexpr int kChanges = 40;
  // Counts failed updates, failed reads and a missing key as well as pairs that differ, so zero
  // rules out all of these.
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&, thread] {
      const std::string name = "Writer" + std::to_string(thread);
      for (int change = 1; change <= kChanges; ++change) {
        const bool done = store.Update([&](RegistryContents& contents) {
          // Every thread asks for the same key on each change, so the test relies on AddKey
          // handing back an existing key with its values intact.
          RegistryKey& key = contents.AddKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Shared");
          key.SetValue(name, 1, std::to_string(change));
          key.SetValue(name + "Copy", 1, std::to_string(change));
          return true;
        });
        if (!done) ++torn;
        // Each writer's two values change together: a read never sees them differ.
        const bool read = store.Read([&](const RegistryContents& contents) {
          // The key was added in upper and mixed case, so this lookup has to ignore case to find
          // it.
          const RegistryKey* key = contents.FindKey("hkey_local_machine\\software\\shared");
          if (key == nullptr) {
            ++torn;
            return;
          }
          for (int other = 0; other < kThreads; ++other) {
            const std::string otherName = "writer" + std::to_string(other);
            const RegistryValue* value = key->FindValue(otherName);
            const RegistryValue* copy = key->FindValue(otherName + "copy");
            // Both missing is fine, as that writer may not have made its first change yet. One
            // without the other, or texts such as 7 and 6, means a change was seen half done.
            if ((value == nullptr) != (copy == nullptr) ||
                (value != nullptr && value->data != copy->data)) {
              ++torn;
            }
          }
        });
        if (!read) ++torn;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(torn.load(), 0);

  const RegistryStore fresh((directory.Path() / "registry").string());
  std::vector<std::string> values;
  ASSERT_TRUE(fresh.Read([&](const RegistryContents& contents) {
    if (const RegistryKey* key = contents.FindKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Shared")) {
      for (const RegistryValue& value : key->Values())
        values.push_back(value.name + "=" + value.data);
    }
  }));
  std::vector<std::string> expected;
  for (int thread = 0; thread < kThreads; ++thread) {
    const std::string name = "Writer" + std::to_string(thread);
    expected.push_back(name + "=" + std::to_string(kChanges));
    expected.push_back(name + "Copy=" + std::to_string(kChanges));
  }
  // The order in which the threads first add their values varies from run to run, so both lists
  // are sorted before comparing.
  std::sort(values.begin(), values.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(values, expected);
}

}  // namespace
