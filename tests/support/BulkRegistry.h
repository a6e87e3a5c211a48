// A large registry store for timing tests and the registry benchmark, written in the
// store's own text so that making it costs no store calls.
#pragma once

#include <filesystem>
#include <string>

// `keys` keys below "SOFTWARE\Bulk" of `perKey` text values each (about 44 bytes a
// value), then the key `agentKey`, holding the eight agent-link values as "0" when
// `agentValues`, else none. With `sectionPerValue` every value comes under a section
// line of its own, the key's section repeated. Parent folders are made.
void WriteBulkRegistry(const std::filesystem::path& path, int keys, int perKey,
                       const std::string& agentKey, bool agentValues,
                       bool sectionPerValue = false);
