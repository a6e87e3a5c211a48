// CFIXDialogManager: opens and closes the connection-history and throttling dialogs,
// owned by the moderator. For now only its shell: the moderator creates and deletes
// it; the dialogs come with the operator interface. Interface thread only.
#pragma once

class CFIXDialogManager {
 public:
  CFIXDialogManager() = default;
  virtual ~CFIXDialogManager() = default;
  CFIXDialogManager(const CFIXDialogManager&) = delete;
  CFIXDialogManager& operator=(const CFIXDialogManager&) = delete;
};
