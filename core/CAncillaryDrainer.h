// CAncillaryDrainer: the moderator's request worker, a CDrainer whose one thread
// ("FIXGateway") runs the queued AncillaryRequests one at a time in queueing order:
// the start, the two recoveries and the fetch of the recovery configuration. It
// reaches the moderator through m_pcFIXModerator. The moderator owns it; its
// processing runs on the worker thread, everything else on the interface thread.
#pragma once

#include "foundation/CDrainer.h"

class CAncillaryDrainer : public CDrainer {
 public:
  CAncillaryDrainer();
  ~CAncillaryDrainer() override;

  // Runs one request; the result is for the framework, which does not look at it.
  ResultRecord DoSpecificProcessing(void* message) override;
  // Releases one request, whatever its code.
  void DeleteSpecificMessage(void* message) override;

  // The worker's steps: each calls the moderator's operation of the same name and
  // logs its own line when that fails.
  StatusWord ProcessStartFIXGateway();
  StatusWord InitialiseFIXEngine();
  StatusWord StartFIXEngine();
  StatusWord StartTransRecoveryManually();
  StatusWord StartNonTransRecoveryManually();
  StatusWord FetchNonTransRecoverySysConfiguration();

 private:
  StatusWord InitializeDataMember();
  StatusWord CleanUp();
};
