// The registry file's text form: a header line, then each key as "[path]" followed
// by its values as "name=type:data", bytes that would break a line or a field
// written as %XX.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/RegistryContents.h"

// The text into `contents`; false, with the number of the first line that is not in
// the format in `badLine`, when it is not a store. An empty text is an empty store.
bool ParseRegistryText(std::string_view text, RegistryContents& contents, std::size_t& badLine);
std::string FormatRegistryText(const RegistryContents& contents);
