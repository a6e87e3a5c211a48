// Time to read a large registry store and to run start-up's reads of the agent-link
// settings on it. A store of 1,000,000 values (one key, and 10,000 keys of 100) is
// opened and one value read; start-up runs on an empty store and on one of 200,000
// values, with the eight agent-link values missing (each is read, then written back)
// and present. Five rounds each; medians with min and max. Every read is checked.
// The exit code is non-zero only when a read is wrong, never for a missed target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/AgentLinkSettings.h"
#include "config/CRegistry.h"
#include "tests/support/BulkRegistry.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
  double median, low, high;
};

Figures Summary(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  return {seconds[seconds.size() / 2], seconds.front(), seconds.back()};
}

void Print(const char* what, const Figures& figures, std::uintmax_t bytes) {
  std::printf("%-58s %8.3f s  (min %.3f, max %.3f)  file %.1f MB\n", what, figures.median,
              figures.low, figures.high, static_cast<double>(bytes) / 1e6);
}

bool ReadCase(const fs::path& store, const char* what, int keys, int perKey) {
  WriteBulkRegistry(store, keys, perKey, kAgentLinkKey, false);
  std::vector<double> seconds;
  bool right = true;
  for (int round = 0; round < kRounds; ++round) {
    char buffer[256] = {};
    int result = 1;
    seconds.push_back(SecondsOf([&] {
      CRegistry registry;
      char name[32];
      std::snprintf(name, sizeof name, "Value%07d", perKey - 1);
      result =
          registry.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Bulk\\Key" + std::to_string(keys - 1));
      if (result == 0) result = registry.GetStringValue(name, buffer, sizeof buffer);
    }));
    char expected[64];
    std::snprintf(expected, sizeof expected, "text of the value %07d", perKey - 1);
    right = right && result == 0 && std::strcmp(buffer, expected) == 0;
  }
  Print(what, Summary(seconds), fs::file_size(store));
  return right;
}

bool StartUpCase(const fs::path& store, const char* what, int keys, int perKey, bool agentValues) {
  std::vector<double> seconds;
  bool right = true;
  std::uintmax_t bytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    WriteBulkRegistry(store, keys, perKey, kAgentLinkKey, agentValues);
    bytes = fs::file_size(store);
    AgentLinkSettings settings;
    seconds.push_back(SecondsOf([&] { ReadAgentLinkSettings(settings); }));
    right = right && settings.HostIP == (agentValues ? "0" : "") &&
            settings.Buffer_1024 == (agentValues ? 0u : 1024u);
  }
  Print(what, Summary(seconds), bytes);
  return right;
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / ("registry_read." + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path store = folder / "registry";
  setenv("TARVEN_REGISTRY_FILE", store.c_str(), 1);

  bool right = true;
  right &= ReadCase(store, "1,000,000 values in one key: open and read one", 1, 1000000);
  right &= ReadCase(store, "1,000,000 values in 10,000 keys: open and read one", 10000, 100);
  right &= StartUpCase(store, "start-up, empty store", 0, 0, false);
  right &= StartUpCase(store, "start-up, 200,000 values, agent values missing", 100, 2000, false);
  right &= StartUpCase(store, "start-up, empty store, agent values present", 0, 0, true);
  right &= StartUpCase(store, "start-up, 200,000 values, agent values present", 100, 2000, true);

  fs::remove_all(folder);
  if (!right) std::printf("A READ WAS WRONG\n");
  return right ? 0 : 1;
}
