/*
 * Asks the C library for the host's name, its interface list or a name lookup, and returns the
 * answer as a copy that needs no release by the caller. Both address searches walk a linked list
 * the system allocated, stop at the first entry they can turn into text, and free the list before
 * returning.
 */
#include "platform/HostAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

namespace {

std::optional<std::string> DottedText(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace

bool ReadHostName(char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return false;
  std::memset(buffer, 0, size);
  // gethostname need not terminate a name it cuts short, so the last byte is kept out of its reach
  // and stays zero.
  if (gethostname(buffer, size - 1) != 0) return false;
  buffer[size - 1] = '\0';
  return true;
}

std::optional<std::string> FirstInterfaceIPv4Address() {
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (const ifaddrs* entry = interfaces; entry != nullptr && !found; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    in_addr address{};
    std::memcpy(&address, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr,
                sizeof address);
    if ((ntohl(address.s_addr) >> 24) == 127) continue;  // the loopback network
    found = DottedText(address);
  }
  freeifaddrs(interfaces);
  return found;
}

std::optional<std::string> ResolveIPv4Address(const char* hostName) {
  if (hostName == nullptr) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* results = nullptr;
  if (getaddrinfo(hostName, nullptr, &hints, &results) != 0 || results == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> found;
  for (const addrinfo* entry = results; entry != nullptr && !found; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    in_addr address{};
    std::memcpy(&address, &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr,
                sizeof address);
    // Unlike the interface search, this one keeps loopback answers.
    found = DottedText(address);
  }
  freeaddrinfo(results);
  return found;
}
