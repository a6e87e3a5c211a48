/*
 * Seals short secrets for storage and opens them again, with a key derived from an environment
 * setting. The constructor must have succeeded first; both operations check ready_ and refuse
 * otherwise. Sealing compresses into a wiped work buffer and encrypts from there into the caller's
 * output; opening runs the same steps backwards and copies the plain bytes out last. Failures in
 * both go through Fail, which clears the output and records the reason.
 */
#include "config/CPasswordEncrypt.h"

#include <sodium.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Keys the hash, so this key serves the password kit alone.
constexpr std::string_view kKeyDomain = "TarvenGateway.PasswordKit.v1";
// The text is used as the hash key, which libsodium requires to be at least 16 bytes; this one has
// 28. Changing it changes the derived key, and values already stored would no longer open.
static_assert(kKeyDomain.size() >= crypto_generichash_KEYBYTES_MIN);

// The header states these sizes as plain numbers so that its users need not include libsodium; the
// checks tie them to the library.
static_assert(CPasswordEncrypt::kNonceSize == crypto_secretbox_NONCEBYTES);
static_assert(CPasswordEncrypt::kTagSize == crypto_secretbox_MACBYTES);
static_assert(crypto_secretbox_KEYBYTES == 32);

// A work buffer that is wiped whatever way its scope ends.
class WorkBuffer {
 public:
  WorkBuffer() = default;
  // sodium_memzero is used because a plain memset on a dying object may be optimised away.
  ~WorkBuffer() { sodium_memzero(bytes_, sizeof bytes_); }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  unsigned char* data() { return bytes_; }
  static constexpr std::size_t size() { return sizeof bytes_; }

 private:
  unsigned char bytes_[CPasswordEncrypt::kWorkBufferSize] = {};
};

}  // namespace

CPasswordEncrypt::CPasswordEncrypt(std::int16_t isNewPassEncryptKey) {
  // Returns 1 when the library is already started, so a second object passes; a negative result
  // alone is a failure.
  if (sodium_init() < 0) {
    errorText_ = "The password kit could not be started.";
    return;
  }
  const char* setting = isNewPassEncryptKey != 0 ? kNewKeySetting : kKeySetting;
  // No key is built in: a key in the source would open every site's values.
  const char* configured = std::getenv(setting);
  if (configured == nullptr) {
    errorText_ = std::string("The key setting ") + setting +
                 " is not set; set it to the site's 30-character key.";
    return;
  }
  const std::string_view keyText(configured);
  // Counts bytes, so a trailing blank or line end in the setting makes 31 and is refused.
  if (keyText.size() != kKeyLength) {
    errorText_ = std::string("The key setting ") + setting + " is not 30 characters long.";
    return;
  }
  if (crypto_generichash(key_.data(), key_.size(),
                         reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size(),
                         reinterpret_cast<const unsigned char*>(kKeyDomain.data()),
                         kKeyDomain.size()) != 0) {
    errorText_ = "The password key could not be derived.";
    return;
  }
  ready_ = true;
}

CPasswordEncrypt::~CPasswordEncrypt() { sodium_memzero(key_.data(), key_.size()); }

// Wipes the whole capacity, including a header already written. A caller that passes its input
// buffer as output loses the input on failure.
StatusWord CPasswordEncrypt::Fail(const std::string& text, unsigned char* output,
                                  std::size_t capacity) {
  if (output != nullptr && capacity > 0) sodium_memzero(output, capacity);
  errorText_ = text;
  return STATUS_FAILED;
}

StatusWord CPasswordEncrypt::CompressData(const unsigned char* data, std::size_t size,
                                          unsigned char* output, std::size_t capacity,
                                          std::size_t& written) {
  written = 0;
  if (!ready_) return Fail("The password kit is not ready.", output, capacity);
  if (data == nullptr || size == 0) return Fail("The data is empty.", output, capacity);
  if (size > kWorkBufferSize) {
    return Fail("The data is longer than 512 bytes.", output, capacity);
  }
  if (output == nullptr) return Fail("The output buffer is too small.", output, capacity);

  WorkBuffer compressed;
  // Goes in as the room available and comes back as the length used. Data that does not shrink
  // grows slightly in zlib, so 512 random bytes do not fit and are refused.
  uLongf compressedSize = kWorkBufferSize;
  const int result =
      compress2(compressed.data(), &compressedSize, data, static_cast<uLong>(size), Z_BEST_COMPRESSION);
  if (result != Z_OK) {
    return Fail(std::string("Compression failed: ") + zError(result), output, capacity);
  }
  // 20 compressed bytes make 25 + 16 + 20 = 61.
  const std::size_t total = kHeaderSize + kTagSize + compressedSize;
  if (capacity < total) return Fail("The output buffer is too small.", output, capacity);

  output[0] = kFormatVersion;
  unsigned char* nonce = output + 1;
  // A fresh nonce for each value: crypto_secretbox must not see the same nonce twice under one
  // key. Equal inputs therefore give different outputs.
  randombytes_buf(nonce, kNonceSize);
  if (crypto_secretbox_easy(output + kHeaderSize, compressed.data(), compressedSize, nonce,
                            key_.data()) != 0) {
    return Fail("Encryption failed.", output, capacity);
  }
  written = total;
  errorText_.clear();
  return STATUS_OK;
}

StatusWord CPasswordEncrypt::UnCompressData(const unsigned char* data, std::size_t size,
                                            unsigned char* output, std::size_t capacity,
                                            std::size_t& written) {
  written = 0;
  if (!ready_) return Fail("The password kit is not ready.", output, capacity);
  if (data == nullptr || size == 0) return Fail("The data is empty.", output, capacity);
  // The limit is 25 + 16 + 512 = 553, so what is opened below cannot exceed the work buffer.
  if (size > kMaxEncryptedSize) {
    return Fail("The data is longer than the password format allows.", output, capacity);
  }
  // At 41 bytes or fewer there is no compressed data, and the subtractions below rely on this test
  // not to wrap around.
  if (size <= kHeaderSize + kTagSize || data[0] != kFormatVersion) {
    return Fail("The data is not in the password format.", output, capacity);
  }

  WorkBuffer compressed;
  const std::size_t sealedSize = size - kHeaderSize;
  const std::size_t compressedSize = sealedSize - kTagSize;
  // The tag is verified before zlib sees a byte, so altered data stops here.
  if (crypto_secretbox_open_easy(compressed.data(), data + kHeaderSize, sealedSize, data + 1,
                                 key_.data()) != 0) {
    return Fail("The data failed its authentication check.", output, capacity);
  }

  WorkBuffer plain;
  uLongf plainSize = kWorkBufferSize;
  const int result =
      uncompress(plain.data(), &plainSize, compressed.data(), static_cast<uLong>(compressedSize));
  if (result != Z_OK) {
    return Fail(std::string("Decompression failed: ") + zError(result), output, capacity);
  }
  // Tested this late because the plain length is known only after uncompressing.
  if (output == nullptr || capacity < plainSize) {
    return Fail("The output buffer is too small.", output, capacity);
  }
  std::memcpy(output, plain.data(), plainSize);
  written = plainSize;
  errorText_.clear();
  return STATUS_OK;
}
