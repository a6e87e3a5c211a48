// SingleInstanceLock: the Linux form of a named mutex that tells whether another
// process of this user holds the same name. The name is a lock file in the user's
// runtime folder ($XDG_RUNTIME_DIR, else /tmp with the user id in the name), held
// with flock for the life of the object; the kernel lets it go when the process
// ends, however it ends. Any thread; one object per name in a process.
#pragma once

#include <string>

class SingleInstanceLock {
 public:
  enum class Outcome { Acquired, HeldElsewhere, Failed };

  // Takes the lock named `name` (letters, digits, '-' and '_' only) without waiting.
  explicit SingleInstanceLock(const std::string& name);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  Outcome Result() const { return m_eOutcome; }
  // Lets the lock go at once (also done by the destructor).
  void Release();
  // The lock file's path for a name; empty for a name that is refused.
  static std::string PathFor(const std::string& name);

 private:
  int m_iFd = -1;
  Outcome m_eOutcome = Outcome::Failed;
};
