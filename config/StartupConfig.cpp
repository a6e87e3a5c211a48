/*
 * Reads the start-up entries and converts them into ApplicationConstants. The base constructor
 * parses the input, then the constructor body here takes the document and ReadDocument walks it
 * into the base's field map. GetStartupAppConfig later works from that map alone, so it needs no
 * document and can be called repeatedly.
 */
#include "config/StartupConfig.h"

#include <algorithm>
#include <array>

#include "config/Exception.h"
#include "config/NameField.h"
#include "foundation/BoundedText.h"

namespace {

constexpr std::array<std::string_view, 11> kKeys = {
    "XMLENCRYPTION",       "MESSAGESFILENAMEKRV",    "CONFIGFILENAME",        "ERRORFILENAME",
    "VERSION",             "CONFIGADMINFILENAME",    "RECOVERYCONFIGFILENAME", "CLIENTDATACOMPRESSION",
    "VXVERSION",           "CONFIGLOGINMODE",        "VXNAME",
};

const std::string kMissingAttribute = "<value> does not have enum attribute in field ";

// The entries that name a file, each in a field of 25 characters.
constexpr std::array<const char*, 5> kFileNameKeys = {
    "MESSAGESFILENAMEKRV", "CONFIGFILENAME", "ERRORFILENAME", "CONFIGADMINFILENAME",
    "RECOVERYCONFIGFILENAME"};
constexpr std::size_t kFileNameLength = 25;

// "IL" gives 3, the sum of "I" (1) and "L" (2). The match is exact, so "LI", "il" and a missing
// entry all give 0.
std::uint32_t LoginModeOf(const std::string& text) {
  if (text == "IL") return 3;
  if (text == "I") return 1;
  if (text == "L") return 2;
  return 0;
}

}  // namespace

StartupConfig::StartupConfig(const std::string& path) : XMLConfig(path) {
  try {
    // Called from this body because a virtual call inside the base constructor would not reach
    // this class's override. Parse errors from the base constructor are raised before this try
    // begins and already carry the path, so it is not added twice.
    ReadDocument(TakeDocument());
  } catch (const ConfigError& error) {
    // The reader's own reason, after the file: its message already says "Configuration failed".
    throw ConfigError(path + ": " + error.Detail());
  }
}

StartupConfig::StartupConfig(std::istream& stream) : XMLConfig(stream) {
  ReadDocument(TakeDocument());
}

StartupConfig::~StartupConfig() = default;

void StartupConfig::ReadDocument(std::unique_ptr<DOMDocument> document) {
  std::unique_ptr<DOMNode> section =
      document ? document->SelectNode("/Startup/StartupAppConfig") : nullptr;
  if (!section) {
    throw ConfigError("Could not parse Database config file, or no <Database> node found at root");
  }
  std::unique_ptr<DOMNode> entry = section->FirstChild();
  if (!entry) throw ConfigError("No fields defined");
  for (; entry; entry = entry->NextSibling()) {
    std::string name;
    std::string value;
    auto attributes = entry->Attributes();
    // Both attributes are demanded before the key is looked up, so even an entry with an unknown
    // name is rejected when one is absent.
    if (!attributes->GetAttribute("name", name)) throw ConfigError(kMissingAttribute + name);
    if (!attributes->GetAttribute("data", value)) throw ConfigError(kMissingAttribute + name);
    if (std::find(kKeys.begin(), kKeys.end(), name) != kKeys.end()) StoreValue(name, value);
  }
  // On the final values, after later entries have replaced earlier ones.
  std::string fileName;
  // A 26-character CONFIGFILENAME is therefore accepted if a later entry replaces it with one of
  // 25 or fewer.
  for (const char* key : kFileNameKeys) {
    if (LookupValue(key, fileName)) CheckNameFits(key, fileName, kFileNameLength);
  }
}

StatusWord StartupConfig::GetStartupAppConfig(ApplicationConstants* record) const {
  if (record == nullptr) return STATUS_FAILED;
  std::string text;
  // The view points into the shared text, so each call invalidates the previous result; use it
  // before calling again. Clearing first makes a missing key read as empty instead of keeping the
  // last value.
  const auto valueOf = [&](const char* key) {
    text.clear();
    LookupValue(key, text);
    return std::string_view(text);
  };
  // A missing key leaves its field as it was, which is why the record must arrive zero-filled.
  const auto copyIfPresent = [&](const char* key, auto& field) {
    std::string value;
    if (LookupValue(key, value)) CopyBoundedText(field, value);
  };

  const std::string_view encryption = valueOf("XMLENCRYPTION");
  record->XMLENCRYPTION = encryption == "YES" || encryption == "Yes" || encryption == "yes";
  copyIfPresent("MESSAGESFILENAMEKRV", record->MESSAGESFILENAMEKRV);
  copyIfPresent("CONFIGFILENAME", record->CONFIGFILENAME);
  copyIfPresent("ERRORFILENAME", record->ERRORFILENAME);
  copyIfPresent("VERSION", record->VERSION);
  copyIfPresent("CONFIGADMINFILENAME", record->CONFIGADMINFILENAME);
  copyIfPresent("RECOVERYCONFIGFILENAME", record->RECOVERYCONFIGFILENAME);
  // Only the exact "YES" turns this on, unlike XMLENCRYPTION above, which accepts three spellings.
  record->CLIENTDATACOMPRESSION = valueOf("CLIENTDATACOMPRESSION") == "YES";
  copyIfPresent("VXVERSION", record->VXVERSION);
  record->CONFIGLOGINMODE = LoginModeOf(std::string(valueOf("CONFIGLOGINMODE")));
  copyIfPresent("VXNAME", record->VXNAME);
  return STATUS_OK;
}
