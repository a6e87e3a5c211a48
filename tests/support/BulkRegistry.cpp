/*
 * Streams a registry file straight to disk as text in one pass: a header line, the bulk sections,
 * then the agent section with or without its values.
 */
#include "tests/support/BulkRegistry.h"

#include <cstdio>
#include <fstream>

void WriteBulkRegistry(const std::filesystem::path& path, int keys, int perKey,
                       const std::string& agentKey, bool agentValues, bool sectionPerValue) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file << "TarvenGateway registry 1\n";
  char line[96];
  for (int key = 0; key < keys; ++key) {
    const std::string section = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Bulk\\Key" + std::to_string(key) + "]\n";
    file << section;
    for (int value = 0; value < perKey; ++value) {
      // Value 0 already has its section line from above, so the repeats start at the second value:
      // with perKey 3 a key gets three section lines.
      if (sectionPerValue && value > 0) file << section;
      // The doubled percent sign prints a single one: value 7 becomes "Value0000007=1:text of the
      // value 0000007%00".
      std::snprintf(line, sizeof line, "Value%07d=1:text of the value %07d%%00\n", value, value);
      file << line;
    }
  }
  file << "[HKEY_LOCAL_MACHINE\\" << agentKey << "]\n";
  if (!agentValues) return;
  for (const char* name : {"Buffer_256", "Buffer_1024", "Buffer_128", "HostIP", "HostPort",
                           "ConnectToHost", "TCPConnectApiMsgIntializeRequest", "AutoReconnectTime"}) {
    file << name << "=1:0%00\n";
  }
}
