// CPasswordEncrypt: the password kit behind the registry fetcher's stored database
// passwords. CompressData compresses a buffer (zlib) and seals it (libsodium's
// crypto_secretbox: XSalsa20 with a Poly1305 tag); UnCompressData opens and
// uncompresses it, so a wrong key or any changed byte is refused. Nothing in the
// running gateway constructs it. One object belongs to one thread.
//
// The key is one of two 30-character key constants, chosen by IsNewPassEncryptKey
// of ApplicationConstants (0 the first, any other value the new one). Each constant
// is a setting, the environment variable named below; there is no built-in default,
// so without the chosen setting the kit is not ready. The sealing key is BLAKE2b-256 (crypto_generichash) of
// the constant, keyed with the fixed text "TarvenGateway.PasswordKit.v1"; the
// constants are long random texts, so a fast hash is enough and no salt is stored.
//
// An encrypted value is: one format byte (1), a random 24-byte nonce, then the
// sealed zlib stream (a 16-byte tag and the cipher text). The plain data and its
// compressed form each fit a 512-byte work buffer.
//
// No key, plain text or decrypted byte ever reaches ErrorText(); the work buffers
// and the derived key are wiped when they are done with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/StatusWord.h"

class CPasswordEncrypt {
 public:
  // The settings that hold the two key constants.
  static constexpr const char* kKeySetting = "TARVEN_PASS_ENCRYPT_KEY";
  static constexpr const char* kNewKeySetting = "TARVEN_NEW_PASS_ENCRYPT_KEY";
  static constexpr std::size_t kKeyLength = 30;
  static constexpr std::size_t kWorkBufferSize = 512;
  static constexpr std::uint8_t kFormatVersion = 1;
  static constexpr std::size_t kNonceSize = 24;  // crypto_secretbox_NONCEBYTES
  static constexpr std::size_t kTagSize = 16;    // crypto_secretbox_MACBYTES
  static constexpr std::size_t kHeaderSize = 1 + kNonceSize;
  // The longest value CompressData writes.
  static constexpr std::size_t kMaxEncryptedSize = kHeaderSize + kTagSize + kWorkBufferSize;

  // Starts the kit and derives the key chosen by isNewPassEncryptKey. Not ready when
  // the kit cannot start or the chosen key setting is missing or not 30 characters
  // long; ErrorText() then names the setting.
  explicit CPasswordEncrypt(std::int16_t isNewPassEncryptKey);
  ~CPasswordEncrypt();
  CPasswordEncrypt(const CPasswordEncrypt&) = delete;
  CPasswordEncrypt& operator=(const CPasswordEncrypt&) = delete;

  bool IsReady() const { return ready_; }

  // Compresses and seals 1 to 512 bytes into output (capacity bytes); `written` is
  // the value's length. STATUS_FAILED with ErrorText() otherwise; output is then
  // left zero up to its capacity.
  StatusWord CompressData(const unsigned char* data, std::size_t size, unsigned char* output,
                          std::size_t capacity, std::size_t& written);
  // Opens and uncompresses a value CompressData wrote into output (capacity bytes);
  // `written` is the plain length. A value sealed under another key, or with any
  // byte changed, fails like a malformed one; output is then left zero.
  StatusWord UnCompressData(const unsigned char* data, std::size_t size, unsigned char* output,
                            std::size_t capacity, std::size_t& written);

  // Why the last call failed (or why the kit is not ready); empty after a success.
  const std::string& ErrorText() const { return errorText_; }

 private:
  StatusWord Fail(const std::string& text, unsigned char* output, std::size_t capacity);

  bool ready_ = false;
  std::array<unsigned char, 32> key_{};  // crypto_secretbox_KEYBYTES
  std::string errorText_;
};
