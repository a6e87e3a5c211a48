// The one mapping from the gateway's queue names to POSIX message-queue names.
// A queue is named by a path name (".\private$\name", "host\private$\name",
// "host\name") or a format name ("DIRECT=OS:host\private$\name",
// "DIRECT=TCP:address\...", "PUBLIC=guid", "PRIVATE=machine\number"); every queue
// is local, so the machine part is dropped, the rest is lower-cased (queue names
// ignore case), each `\` becomes `.` and a leading `/` is added:
//   ".\private$\Orders" and "DIRECT=OS:host\private$\ORDERS" -> "/private$.orders".
// A name that cannot map, or that is longer than the caller's buffer allows, is
// refused, never cut down into the name of another queue. Safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The longest queue name the gateway's 256-character buffers hold.
inline constexpr std::size_t kQueuePathMaxLength = 255;

// The POSIX name of a queue name of at most `maxLength` characters, or nothing when
// the name is empty, too long, malformed or holds a character a POSIX name cannot.
std::optional<std::string> MapQueueName(std::string_view name,
                                        std::size_t maxLength = kQueuePathMaxLength);
