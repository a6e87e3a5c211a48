// CFIXConnectionInfoManager: the per-dealer connection bookkeeping the moderator
// owns. For now only its shell: the moderator creates it at start-up and deletes it
// last at exit; the dealer map, the history and the counts come with the engine's
// information events. Interface thread only.
#pragma once

class CFIXConnectionInfoManager {
 public:
  CFIXConnectionInfoManager() = default;
  virtual ~CFIXConnectionInfoManager() = default;
  CFIXConnectionInfoManager(const CFIXConnectionInfoManager&) = delete;
  CFIXConnectionInfoManager& operator=(const CFIXConnectionInfoManager&) = delete;
};
