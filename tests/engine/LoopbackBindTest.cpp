// The library scripts/run.sh preloads under Qt's vnc platform: a listener bound to
// the wildcard address (IPv4, or IPv6 dual-stack as Qt's "any") ends up on the
// loopback address; a bind to a given address is left alone. Each case runs this
// program again as a child with the library preloaded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// In the child: binds as asked and prints where the socket ended up.
std::string BoundAddress(const std::string& kind) {
  const bool v6 = kind != "any4" && kind != "loopback4";
  const int socket = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  if (socket < 0) return "socket failed";
  int result = -1;
  char text[INET6_ADDRSTRLEN] = {};
  if (v6) {
    int off = 0;
    setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    result = bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    inet_ntop(AF_INET6, &address.sin6_addr, text, sizeof text);
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = kind == "any4" ? htonl(INADDR_ANY) : htonl(INADDR_LOOPBACK);
    result = bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  }
  close(socket);
  return result == 0 ? text : "bind failed";
}

TEST(LoopbackBind, Probe) {
  const char* kind = std::getenv("TARVEN_BIND_PROBE");
  if (kind == nullptr) GTEST_SKIP() << "run as a child by the tests below";
  std::printf("bound=%s\n", BoundAddress(kind).c_str());
}

// Runs the probe in a child, with or without the library; its "bound=" text.
std::string ProbeInChild(const std::string& kind, bool preload) {
  const std::string command = std::string(preload ? "LD_PRELOAD='" TARVEN_LOOPBACK_LIBRARY "' " : "") +
                              "TARVEN_BIND_PROBE=" + kind +
                              " /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=LoopbackBind.Probe 2>&1";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return "popen failed";
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, child) != nullptr) output += buffer;
  pclose(child);
  const auto at = output.find("bound=");
  return at == std::string::npos ? output : output.substr(at + 6, output.find('\n', at) - at - 6);
}

TEST(LoopbackBind, TheWildcardAddressBecomesTheLoopbackAddress) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a preloaded library cannot come before the sanitizer's runtime";
#endif
  EXPECT_EQ(ProbeInChild("any4", false), "0.0.0.0");  // the probe itself is sound
  EXPECT_EQ(ProbeInChild("any4", true), "127.0.0.1");
  EXPECT_EQ(ProbeInChild("any6", true), "::ffff:127.0.0.1");
  EXPECT_EQ(ProbeInChild("loopback4", true), "127.0.0.1");
}

}  // namespace
