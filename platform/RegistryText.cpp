/*
 * Turns a registry's contents into text and back. The reader goes line by line: the first line
 * must be the header, a line starting with '[' makes the key that the value lines after it go
 * into, and empty lines are passed over. Writer and reader share one escaping, so a bracket or
 * line break inside a name or data is not taken for structure. A read that fails leaves in the
 * contents what came before the bad line.
 */
#include "platform/RegistryText.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kHeader = "TarvenGateway registry 1";

// Bytes that would break a line or its fields are written as %XX.
void AppendEscaped(std::string& out, std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (const char c : text) {
    // Unsigned, because a negative char would index outside kDigits: 0xC3 becomes "%C3". '%'
    // itself is escaped too, or a literal "%41" would be read back as "A".
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '%' || c == '=' || c == '[' || c == ']') {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    } else {
      out += c;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes AppendEscaped. False when a '%' lacks its two hex digits, and then `out` may hold part of
// the text.
bool Unescape(std::string_view text, std::string& out) {
  if (text.find('%') == std::string_view::npos) {
    out.assign(text);
    return true;
  }
  out.clear();
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      out += text[at];
      continue;
    }
    // Both digits must lie within the text: in "a%4" the '%' is at 1, and 1 + 2 reaches the size
    // 3.
    if (at + 2 >= text.size()) return false;
    const int high = HexDigit(text[at + 1]);
    const int low = HexDigit(text[at + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    at += 2;
  }
  return true;
}

// One value line, "name=type:data", into the key.
bool ParseValue(std::string_view line, RegistryKey& key) {
  // AppendEscaped leaves ':' as it is, so the split depends on order: the first '=', which a
  // written name cannot hold, then the first ':' after it. "a:b=1:c:d" gives the name "a:b", type
  // 1 and data "c:d".
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::size_t colon = line.find(':', equals);
  if (colon == std::string_view::npos) return false;
  const std::string_view typeText = line.substr(equals + 1, colon - equals - 1);
  if (typeText.empty() || typeText.size() > 9 ||
      typeText.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  std::uint32_t type = 0;
  std::from_chars(typeText.data(), typeText.data() + typeText.size(), type);
  std::string name;
  std::string data;
  if (!Unescape(line.substr(0, equals), name) || !Unescape(line.substr(colon + 1), data)) {
    return false;
  }
  key.SetValue(name, type, std::move(data));
  return true;
}

}  // namespace

bool ParseRegistryText(std::string_view text, RegistryContents& contents, std::size_t& badLine) {
  contents = RegistryContents();
  RegistryKey* key = nullptr;
  std::size_t number = 0;
  std::string path;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before any check, so each failure below reports its own line, counted from 1.
    badLine = ++number;
    if (number == 1) {
      if (line != kHeader) return false;
      continue;
    }
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']' || !Unescape(line.substr(1, line.size() - 2), path)) return false;
      key = &contents.AddKey(path);
      // Room for the lines up to the next key, so a large key is indexed in one go.
      const std::string_view section = text.empty() || text.front() == '['
                                           ? std::string_view()
                                           : text.substr(0, text.find("\n["));
      // The section stops before the newline in front of the next '[', so the 1 stands for its
      // last line: two values hold one newline between them.
      key->Reserve(static_cast<std::size_t>(std::count(section.begin(), section.end(), '\n')) + 1);
      continue;
    }
    if (key == nullptr || !ParseValue(line, *key)) return false;
  }
  badLine = 0;
  return true;
}

std::string FormatRegistryText(const RegistryContents& contents) {
  std::string text(kHeader);
  text += '\n';
  for (const RegistryKey& key : contents.Keys()) {
    text += '[';
    AppendEscaped(text, key.Path());
    text += "]\n";
    for (const RegistryValue& value : key.Values()) {
      AppendEscaped(text, value.name);
      text += '=';
      text += std::to_string(value.type);
      text += ':';
      AppendEscaped(text, value.data);
      text += '\n';
    }
  }
  return text;
}
