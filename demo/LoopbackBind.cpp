// TarvenDemoLoopback: preloaded into the gateway by scripts/run.sh when the window
// is served through Qt's vnc platform. That platform (Qt 6.4) has no listen-address
// option and listens on every address, with no password; this library turns a bind
// to the wildcard address into a bind to the loopback address, so the server is
// reachable from this machine only. Every other bind passes unchanged.
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

using BindFunction = int (*)(int, const sockaddr*, socklen_t);

BindFunction RealBind() {
  static const BindFunction real = reinterpret_cast<BindFunction>(dlsym(RTLD_NEXT, "bind"));
  return real;
}

}  // namespace

extern "C" int bind(int socket, const sockaddr* address, socklen_t length) {
  const BindFunction real = RealBind();
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  if (address != nullptr && address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in changed;
    std::memcpy(&changed, address, sizeof changed);
    if (changed.sin_addr.s_addr == htonl(INADDR_ANY)) {
      changed.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      return real(socket, reinterpret_cast<const sockaddr*>(&changed), sizeof changed);
    }
  }
  if (address != nullptr && address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 changed;
    std::memcpy(&changed, address, sizeof changed);
    if (std::memcmp(&changed.sin6_addr, &in6addr_any, sizeof in6addr_any) == 0) {
      // A dual-stack socket (Qt's "any") keeps IPv4 on 127.0.0.1 through the mapped
      // address; an IPv6-only one gets ::1.
      int v6only = 1;
      socklen_t size = sizeof v6only;
      if (getsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, &size) == 0 && v6only == 0) {
        changed.sin6_addr = {};
        changed.sin6_addr.s6_addr[10] = 0xFF;
        changed.sin6_addr.s6_addr[11] = 0xFF;
        changed.sin6_addr.s6_addr[12] = 127;
        changed.sin6_addr.s6_addr[15] = 1;
      } else {
        changed.sin6_addr = in6addr_loopback;
      }
      return real(socket, reinterpret_cast<const sockaddr*>(&changed), sizeof changed);
    }
  }
  return real(socket, address, length);
}
