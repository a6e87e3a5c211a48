#include "platform/QueueName.h"

#include <climits>

namespace {

constexpr std::string_view kPrivatePart = "private$\\";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A machine name as a path or direct format name carries it: host name, "." or address.
bool IsMachineName(std::string_view machine) {
  if (machine.empty()) return false;
  for (char c : machine) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

// One name element: not empty and no further separator.
bool IsElement(std::string_view element) {
  return !element.empty() && element.find('\\') == std::string_view::npos;
}

// "machine\name" or "machine\private$\name" (already lower-cased).
std::optional<std::string> MapPathName(std::string_view path) {
  const std::size_t separator = path.find('\\');
  if (separator == std::string_view::npos) return std::nullopt;
  if (!IsMachineName(path.substr(0, separator))) return std::nullopt;
  std::string_view queue = path.substr(separator + 1);
  std::string mapped = "/";
  if (StartsWith(queue, kPrivatePart)) {
    mapped += "private$.";
    queue.remove_prefix(kPrivatePart.size());
  }
  if (!IsElement(queue)) return std::nullopt;
  mapped += queue;
  return mapped;
}

}  // namespace

std::optional<std::string> MapQueueName(std::string_view name, std::size_t maxLength) {
  if (name.empty() || name.size() > maxLength) return std::nullopt;
  std::string lower;
  lower.reserve(name.size());
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/') return std::nullopt;
    lower += Lower(c);
  }
  const std::string_view text = lower;

  std::optional<std::string> mapped;
  if (StartsWith(text, "direct=os:")) {
    mapped = MapPathName(text.substr(10));
  } else if (StartsWith(text, "direct=tcp:")) {
    mapped = MapPathName(text.substr(11));
  } else if (StartsWith(text, "direct=")) {
    return std::nullopt;  // other protocols name queues that are not local
  } else if (StartsWith(text, "public=")) {
    // A public queue is known only by its id.
    const std::string_view id = text.substr(7);
    if (!IsElement(id)) return std::nullopt;
    mapped = "/public=" + std::string(id);
  } else if (StartsWith(text, "private=")) {
    // "PRIVATE=machine id\queue number": the machine id goes like a machine name.
    const std::string_view rest = text.substr(8);
    const std::size_t separator = rest.find('\\');
    if (separator == std::string_view::npos || separator == 0) return std::nullopt;
    const std::string_view number = rest.substr(separator + 1);
    if (!IsElement(number)) return std::nullopt;
    mapped = "/private=" + std::string(number);
  } else {
    mapped = MapPathName(text);
  }
  if (!mapped || mapped->size() - 1 > NAME_MAX) return std::nullopt;
  return mapped;
}
