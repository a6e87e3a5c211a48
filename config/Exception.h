// Exception and ConfigError: the gateway's own exception types. Every configuration
// failure leaves as a ConfigError, raised by value and caught by reference (as
// ConfigError& or Exception&). The message is fixed when the exception is built.
// Immutable after construction, so any thread may read one.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::logic_error {
 public:
  // The message is "type: detail", or the type alone when the detail is empty.
  Exception(const std::string& type, const std::string& detail);
  ~Exception() override;

  const std::string& Type() const { return type_; }
  const std::string& Detail() const { return detail_; }

 private:
  std::string type_;
  std::string detail_;
};

class ConfigError : public Exception {
 public:
  // The message is "Configuration failed: " and the detail.
  explicit ConfigError(const std::string& detail);
  ~ConfigError() override;
};
