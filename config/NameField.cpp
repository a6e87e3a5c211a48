/*
 * Compares the text's byte count with the limit and throws when over; exactly maxLength bytes
 * still passes.
 */
#include "config/NameField.h"

#include <string>

#include "config/Exception.h"

void CheckNameFits(std::string_view entry, std::string_view text, std::size_t maxLength) {
  if (text.size() <= maxLength) return;
  throw ConfigError(std::string(entry) + " is longer than " + std::to_string(maxLength) +
                    " characters");
}
