// TarvenDemoQueues: creates the POSIX queues of a site from the queue names its
// files give (".\private$\name", "DIRECT=OS:host\private$\name", ...), mapped as
// the gateway maps them. A queue that exists is kept as it is. Each created queue
// belongs to the user alone (mode 0600) with the gateway's small fixed limits.
// Usage: TarvenDemoQueues <queue name>...   Exit 0 when every queue is there.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/PosixQueue.h"
#include "platform/QueueName.h"

namespace {

// 0 when the queue is there afterwards.
int Ensure(const char* name) {
  const std::optional<std::string> posixName = MapQueueName(name);
  if (!posixName) {
    std::fprintf(stderr, "TarvenDemoQueues: '%s' is not a queue name the gateway can map\n", name);
    return 1;
  }
  PosixQueue queue;
  const int created = queue.Create(*posixName, PosixQueue::Access::Look);
  if (created == 0) {
    std::printf("created %s (%s)\n", posixName->c_str(), name);
    return 0;
  }
  if (created == EEXIST) {
    std::printf("kept %s (%s)\n", posixName->c_str(), name);
    return 0;
  }
  std::fprintf(stderr, "TarvenDemoQueues: cannot create %s (%s): %s\n", posixName->c_str(), name,
               std::strerror(created));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: TarvenDemoQueues <queue name>...\n");
    return 2;
  }
  int failures = 0;
  for (int i = 1; i < argc; ++i) failures += Ensure(argv[i]);
  return failures == 0 ? 0 : 1;
}
