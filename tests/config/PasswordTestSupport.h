// Helpers for the password kit and registry logon tests: a scoped environment
// setting, comparisons that never print a secret, and a database logon written to
// the registry store with its passwords sealed by the kit.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/CPasswordEncrypt.h"
#include "config/CRegistry.h"
#include "config/CRegistryFetcher.h"

// Sets (or with nullopt unsets) an environment variable and restores it afterwards.
class ScopedSetting {
 public:
  ScopedSetting(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedSetting() {
    if (before_) {
      setenv(name_, before_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

// A site's two key settings, each 30 characters, for the test's lifetime.
inline constexpr const char* kSiteKey = "Test-site-key-0123456789abcdef";
inline constexpr const char* kSiteNewKey = "Test-site-newkey-0123456789abc";
struct SitePasswordKeys {
  ScopedSetting key{CPasswordEncrypt::kKeySetting, kSiteKey};
  ScopedSetting newKey{CPasswordEncrypt::kNewKeySetting, kSiteNewKey};
};

// Equality of a secret text without printing it.
inline testing::AssertionResult SameSecret(std::string_view expected, std::string_view actual) {
  if (expected == actual) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the secret differs (expected " << expected.size()
                                     << " characters, got " << actual.size() << ")";
}

// True when no line holds the secret; the failure names the line, not the secret.
inline testing::AssertionResult NoLineHolds(const std::vector<std::string>& lines,
                                            std::string_view secret) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(secret) != std::string::npos) {
      return testing::AssertionFailure() << "log line " << i << " holds a secret";
    }
  }
  return testing::AssertionSuccess();
}

inline const std::string kFixBaseKey = "Software\\ZOR-Urezaro\\INTEGRATED\\FIX";

// One logon as the registry holds it under kFixBaseKey.
struct RegistryLogon {
  std::string type = "LIVE";
  std::string dsn;
  std::string database = "tarven_gw";
  std::string user = "gwuser";
  std::string clientUser = "gwclient";
  std::string retainPassword = "1";
  std::string server = "10.9.8.7";
  std::string password;        // never printed
  std::string clientPassword;  // never printed
  std::int16_t sealedWith = 0;  // the IsNewPassEncryptKey the passwords are sealed under
};

// The kit's sealed form of a text.
inline std::vector<unsigned char> Sealed(const std::string& text, std::int16_t keyChoice) {
  CPasswordEncrypt kit(keyChoice);
  std::vector<unsigned char> sealed(CPasswordEncrypt::kMaxEncryptedSize);
  std::size_t written = 0;
  const auto* plain = reinterpret_cast<const unsigned char*>(text.data());
  EXPECT_EQ(kit.CompressData(plain, text.size(), sealed.data(), sealed.size(), written), STATUS_OK)
      << kit.ErrorText();
  sealed.resize(written);
  return sealed;
}

inline void WriteSealedPassword(const char* valueName, const std::vector<unsigned char>& sealed) {
  CRegistryFetcher writer;
  ASSERT_EQ(writer.SetBinaryValueFromRegistry(kFixBaseKey + "\\ODBC_11", valueName, sealed.data(),
                                              static_cast<std::uint32_t>(sealed.size())),
            STATUS_OK);
}

// Writes every value of the logon, the passwords sealed with CompressData.
inline void WriteRegistryLogon(const RegistryLogon& logon) {
  CRegistry odbc11;
  ASSERT_EQ(odbc11.CreateKey(HKEY_LOCAL_MACHINE, kFixBaseKey + "\\ODBC_11"), 0);
  ASSERT_EQ(odbc11.SetStringValue("Database-Type", logon.type), 0);
  ASSERT_EQ(odbc11.SetStringValue("LiveDSN-Name", logon.dsn), 0);
  WriteSealedPassword("Server PWD", Sealed(logon.password, logon.sealedWith));
  WriteSealedPassword("Client PWD", Sealed(logon.clientPassword, logon.sealedWith));
  CRegistry odbc;
  ASSERT_EQ(odbc.CreateKey(HKEY_LOCAL_MACHINE, kFixBaseKey + "\\ODBC"), 0);
  ASSERT_EQ(odbc.SetStringValue("LiveDataBase-Name", logon.database), 0);
  ASSERT_EQ(odbc.SetStringValue("Server UserID", logon.user), 0);
  ASSERT_EQ(odbc.SetStringValue("Client UserID", logon.clientUser), 0);
  ASSERT_EQ(odbc.SetStringValue("Retain Password", logon.retainPassword), 0);
  ASSERT_EQ(odbc.SetStringValue("DataBase-IPAddress", logon.server), 0);
}
