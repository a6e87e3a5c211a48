// The password kit: values that open again under their own key only, every changed
// byte refused, the size limits of its work buffers, the key settings, and the
// not-ready kit. Failure messages show lengths and error texts, never the bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/CPasswordEncrypt.h"
#include "tests/config/PasswordTestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Both key settings set, as a site that uses the kit sets them.
class CPasswordEncryptTest : public testing::Test {
 protected:
  // Both settings are in place before the kit of a test is built. A test that needs another value
  // or none puts a ScopedSetting on top for a while.
  SitePasswordKeys keys_;
};

// Equality of secret bytes without printing them.
testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual) {
  if (expected == actual) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the bytes differ (expected " << expected.size()
                                     << " bytes, got " << actual.size() << ")";
}

// Passes for an empty vector too, so it proves something only when the caller passes a buffer
// filled with nonzero bytes beforehand, as Open and the refusal tests do with 0xAB.
testing::AssertionResult AllZero(const Bytes& bytes) {
  for (unsigned char byte : bytes) {
    if (byte != 0) return testing::AssertionFailure() << "the output was not wiped";
  }
  return testing::AssertionSuccess();
}

// The sealed value cut to its real length, or nothing when the kit refuses. The output has room
// for the largest value, so a refusal comes from the plain text or the kit and not from a short
// buffer. The reason stays in kit.ErrorText() until the next call on the kit.
std::optional<Bytes> Seal(CPasswordEncrypt& kit, const Bytes& plain) {
  Bytes sealed(CPasswordEncrypt::kMaxEncryptedSize);
  std::size_t written = 0;
  if (kit.CompressData(plain.data(), plain.size(), sealed.data(), sealed.size(), written) ==
      STATUS_FAILED) {
    return std::nullopt;
  }
  sealed.resize(written);
  return sealed;
}

// The plain bytes, or nothing with the output checked to be wiped.
std::optional<Bytes> Open(CPasswordEncrypt& kit, const Bytes& sealed) {
  // The 0xAB filling tells a wiped buffer from one that was never touched. A refused value must
  // leave all 512 bytes zero, so that no partly decoded text reaches the caller. Each
  // EXPECT_FALSE(Open(...)) in these tests therefore checks the wiping as well.
  Bytes plain(CPasswordEncrypt::kWorkBufferSize, 0xAB);
  std::size_t written = 0;
  if (kit.UnCompressData(sealed.data(), sealed.size(), plain.data(), plain.size(), written) ==
      STATUS_FAILED) {
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(AllZero(plain));
    return std::nullopt;
  }
  plain.resize(written);
  return plain;
}

TEST_F(CPasswordEncryptTest, ValuesOpenAgainUnderEitherKey) {
  // The shortest text, a usual one, one that fills the work buffer exactly, and one with zero
  // bytes inside, which would come back shortened if any step treated the data as a C string. The
  // 512 equal letters fit because they compress well; the noise of the same length in
  // SizeLimitsOfTheWorkBuffers does not.
  const std::vector<Bytes> plains = {
      BytesOf("x"), BytesOf("Gw#Pass-2024!"), Bytes(CPasswordEncrypt::kWorkBufferSize, 'a'),
      Bytes{0, 1, 2, 0, 255}};
  // The choice -3 shows that a number other than 0 and 1 still gives a ready kit that opens its
  // own values.
  for (const std::int16_t choice : {std::int16_t{0}, std::int16_t{1}, std::int16_t{-3}}) {
    CPasswordEncrypt kit(choice);
    ASSERT_TRUE(kit.IsReady()) << kit.ErrorText();
    for (std::size_t i = 0; i < plains.size(); ++i) {
      SCOPED_TRACE("key choice " + std::to_string(choice) + ", plain text " + std::to_string(i));
      const auto sealed = Seal(kit, plains[i]);
      ASSERT_TRUE(sealed) << kit.ErrorText();
      EXPECT_EQ((*sealed)[0], CPasswordEncrypt::kFormatVersion);
      const auto opened = Open(kit, *sealed);
      ASSERT_TRUE(opened) << kit.ErrorText();
      EXPECT_TRUE(SameBytes(plains[i], *opened));
      EXPECT_EQ(kit.ErrorText(), "");
    }
  }
}

TEST_F(CPasswordEncryptTest, TheSameTextSealsDifferentlyEachTime) {
  CPasswordEncrypt kit(0);
  const auto first = Seal(kit, BytesOf("Gw#Pass-2024!"));
  const auto second = Seal(kit, BytesOf("Gw#Pass-2024!"));
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(*first == *second);  // a fresh nonce each time
}

TEST_F(CPasswordEncryptTest, AValueOpensOnlyUnderTheKeyItWasSealedWith) {
  CPasswordEncrypt original(0);
  CPasswordEncrypt renewed(1);
  const auto sealed = Seal(original, BytesOf("Gw#Pass-2024!"));
  ASSERT_TRUE(sealed);
  EXPECT_FALSE(Open(renewed, *sealed));
  // A wrong key gives the same error as a changed byte, so a caller cannot tell the two apart from
  // the text.
  EXPECT_EQ(renewed.ErrorText(), "The data failed its authentication check.");
  CPasswordEncrypt again(0);
  EXPECT_TRUE(Open(again, *sealed));  // a second kit on the same key opens it
}

TEST_F(CPasswordEncryptTest, EveryChangedTruncatedOrLengthenedValueIsRefused) {
  CPasswordEncrypt kit(0);
  const auto sealed = Seal(kit, BytesOf("Gw#Pass-2024!"));
  ASSERT_TRUE(sealed);
  for (std::size_t at = 0; at < sealed->size(); ++at) {
    // The lowest and the highest bit of each byte are flipped in turn, the first byte with the
    // format version included. int{flip} prints the mask as a number instead of a character.
    for (const unsigned char flip : {0x01, 0x80}) {
      Bytes changed = *sealed;
      changed[at] ^= flip;
      EXPECT_FALSE(Open(kit, changed)) << "byte " << at << " changed by " << int{flip};
    }
  }
  // Speaks for the last change of the loop only, the one to the final byte. A change to the first
  // byte can be refused earlier, by the format check.
  EXPECT_EQ(kit.ErrorText(), "The data failed its authentication check.");
  // Runs from 0 to one byte less than the whole, so the empty value and values cut inside any part
  // of the format are covered.
  for (std::size_t length = 0; length < sealed->size(); ++length) {
    EXPECT_FALSE(Open(kit, Bytes(sealed->begin(), sealed->begin() + length)))
        << "cut to " << length << " bytes";
  }
  Bytes longer = *sealed;
  longer.push_back(0);
  EXPECT_FALSE(Open(kit, longer));
}

TEST_F(CPasswordEncryptTest, SizeLimitsOfTheWorkBuffers) {
  CPasswordEncrypt kit(0);
  struct Case {
    const char* name;
    Bytes plain;
    const char* error;
  };
  Bytes noise(CPasswordEncrypt::kWorkBufferSize);
  std::uint32_t state = 12345;
  for (unsigned char& byte : noise) {
    // A fixed start value gives the same noise on every run, so the compression result does not
    // vary. The arithmetic wraps at 32 bits, which is defined for unsigned numbers, and the top
    // eight bits become the byte: the first state is 3554416254, which gives 211.
    state = state * 1103515245u + 12345u;
    byte = static_cast<unsigned char>(state >> 24);
  }
  const std::vector<Case> refused = {
      {"empty", {}, "The data is empty."},
      {"513 bytes", Bytes(CPasswordEncrypt::kWorkBufferSize + 1, 'a'),
       "The data is longer than 512 bytes."},
      // Data that does not compress grows, and its stream no longer fits.
      {"512 bytes that do not compress", noise, "Compression failed: buffer error"},
  };
  for (const Case& entry : refused) {
    Bytes output(CPasswordEncrypt::kMaxEncryptedSize, 0xAB);
    // 99 and the 0xAB filling are values the kit would not leave by chance, so the zeros checked
    // below must come from the refused call itself.
    std::size_t written = 99;
    EXPECT_EQ(kit.CompressData(entry.plain.data(), entry.plain.size(), output.data(), output.size(),
                               written),
              STATUS_FAILED)
        << entry.name;
    EXPECT_EQ(written, 0u) << entry.name;
    EXPECT_TRUE(AllZero(output)) << entry.name;
    EXPECT_EQ(kit.ErrorText(), entry.error) << entry.name;
  }

  // An output too small for the value, on both sides.
  const auto sealed = Seal(kit, BytesOf("Gw#Pass-2024!"));
  ASSERT_TRUE(sealed);
  // One byte short of the value just sealed. The same text needs the same room each time, although
  // its sealed bytes differ.
  Bytes small(sealed->size() - 1);
  std::size_t written = 0;
  const Bytes plain = BytesOf("Gw#Pass-2024!");
  EXPECT_EQ(kit.CompressData(plain.data(), plain.size(), small.data(), small.size(), written),
            STATUS_FAILED);
  EXPECT_EQ(kit.ErrorText(), "The output buffer is too small.");
  // The text has 13 characters, so 12 bytes are one too few.
  Bytes shortPlain(plain.size() - 1);
  EXPECT_EQ(kit.UnCompressData(sealed->data(), sealed->size(), shortPlain.data(),
                               shortPlain.size(), written),
            STATUS_FAILED);
  EXPECT_EQ(kit.ErrorText(), "The output buffer is too small.");

  EXPECT_FALSE(Open(kit, {}));
  EXPECT_EQ(kit.ErrorText(), "The data is empty.");
  EXPECT_FALSE(Open(kit, Bytes(CPasswordEncrypt::kMaxEncryptedSize + 1, 1)));
  EXPECT_EQ(kit.ErrorText(), "The data is longer than the password format allows.");
  Bytes otherFormat = *sealed;
  // The error names the format and not the authentication, so the version byte is looked at first.
  otherFormat[0] = 2;
  EXPECT_FALSE(Open(kit, otherFormat));
  EXPECT_EQ(kit.ErrorText(), "The data is not in the password format.");
}

TEST_F(CPasswordEncryptTest, TheKeyConstantsAreSettings) {
  const std::string otherKey = "Other-Key-0123456789abcdefghij";  // 30 characters
  ASSERT_EQ(otherKey.size(), CPasswordEncrypt::kKeyLength);
  std::optional<Bytes> underSiteKey;
  {
    // This kit is built and used before the setting changes; the inner block ends its life so that
    // it cannot be mixed up with the later ones.
    CPasswordEncrypt kit(1);
    underSiteKey = Seal(kit, BytesOf("Gw#Pass-2024!"));
    ASSERT_TRUE(underSiteKey);
  }
  ScopedSetting other(CPasswordEncrypt::kNewKeySetting, otherKey);
  CPasswordEncrypt renewed(1);
  ASSERT_TRUE(renewed.IsReady()) << renewed.ErrorText();
  EXPECT_FALSE(Open(renewed, *underSiteKey));  // the setting is the key
  const auto underOther = Seal(renewed, BytesOf("Gw#Pass-2024!"));
  ASSERT_TRUE(underOther);
  CPasswordEncrypt again(1);
  EXPECT_TRUE(Open(again, *underOther));
  // The other constant keeps its own setting.
  CPasswordEncrypt original(0);
  EXPECT_FALSE(Open(original, *underOther));
}

// There is no built-in key: without its setting the kit is not ready and says which
// variable to set, whatever the other setting holds.
TEST_F(CPasswordEncryptTest, WithoutItsKeySettingTheKitIsNotReady) {
  struct Case {
    std::int16_t choice;
    const char* unset;
    const char* error;
  };
  const Case cases[] = {
      {0, CPasswordEncrypt::kKeySetting,
       "The key setting TARVEN_PASS_ENCRYPT_KEY is not set; set it to the site's "
       "30-character key."},
      {1, CPasswordEncrypt::kNewKeySetting,
       "The key setting TARVEN_NEW_PASS_ENCRYPT_KEY is not set; set it to the site's "
       "30-character key."},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.unset);
    // Lasts for one round. The second round needs the first setting back, since it expects the kit
    // of choice 0 to be ready.
    ScopedSetting cleared(entry.unset, std::nullopt);
    CPasswordEncrypt kit(entry.choice);
    EXPECT_FALSE(kit.IsReady());
    EXPECT_EQ(kit.ErrorText(), entry.error);
    EXPECT_FALSE(Seal(kit, BytesOf("Gw#Pass-2024!")));
    // Using the kit replaces the text that named the variable. Whoever wants the cause must read
    // ErrorText() right after construction.
    EXPECT_EQ(kit.ErrorText(), "The password kit is not ready.");
    EXPECT_FALSE(Open(kit, Bytes(60, 1)));
    EXPECT_TRUE(CPasswordEncrypt(entry.choice == 0 ? 1 : 0).IsReady());
  }
}

TEST_F(CPasswordEncryptTest, AKeySettingOfAnotherLengthLeavesTheKitNotReady) {
  // One character too few and one too many are refused, not padded or cut. A variable that is set
  // but empty counts as a wrong length, not as missing.
  for (const std::string& value : {std::string(), std::string(29, 'k'), std::string(31, 'k')}) {
    SCOPED_TRACE("a setting of " + std::to_string(value.size()) + " characters");
    ScopedSetting bad(CPasswordEncrypt::kKeySetting, value);
    CPasswordEncrypt kit(0);
    EXPECT_FALSE(kit.IsReady());
    EXPECT_EQ(kit.ErrorText(),
              "The key setting TARVEN_PASS_ENCRYPT_KEY is not 30 characters long.");
    const Bytes plain = BytesOf("Gw#Pass-2024!");
    Bytes output(CPasswordEncrypt::kMaxEncryptedSize, 0xAB);
    std::size_t written = 0;
    EXPECT_EQ(kit.CompressData(plain.data(), plain.size(), output.data(), output.size(), written),
              STATUS_FAILED);
    EXPECT_EQ(kit.ErrorText(), "The password kit is not ready.");
    // The output is wiped even though no work was begun, so a caller that ignores the status finds
    // zeros and not its old buffer contents.
    EXPECT_TRUE(AllZero(output));
    EXPECT_FALSE(Open(kit, Bytes(60, 1)));
    EXPECT_EQ(kit.ErrorText(), "The password kit is not ready.");
    // The other key is not touched by this setting.
    EXPECT_TRUE(CPasswordEncrypt(1).IsReady());
  }
}

}  // namespace
