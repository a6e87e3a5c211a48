// HostAddress: this machine's name and its IPv4 address for the engine. The address
// is the first non-loopback IPv4 address of the host's interfaces; a host that has
// none gets the resolver's answer for its name (which, on Debian, may be 127.0.1.1).
// Any thread may call these; each call asks the system afresh.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The host name into a zero-filled buffer, at most size-1 bytes; false on failure.
bool ReadHostName(char* buffer, std::size_t size);
// The dotted text of the first non-loopback IPv4 interface address; empty when none.
std::optional<std::string> FirstInterfaceIPv4Address();
// The dotted text of the first IPv4 address the resolver gives for the name; empty
// when it gives none.
std::optional<std::string> ResolveIPv4Address(const char* hostName);
