// Stands in for the crash notice box beside the crash test program: says it is up
// by making "notice-up" in the current folder, then waits until the test makes
// "close-notice" (at most a minute), as an operator who reads the box for a while.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

int main() {
  const int up = open("notice-up", O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (up >= 0) close(up);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (access("close-notice", F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}
