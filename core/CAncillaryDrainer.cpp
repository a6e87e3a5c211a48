/*
 * Turns the code of a queued request into calls on the moderator and reports what fails.
 * DoSpecificProcessing picks the steps, and each step goes through CallModerator, which fetches
 * the shared moderator pointer, runs one operation and logs a failure under the step's own name.
 * The caller then logs the failure again at its own level and shows a status line, so one failed
 * step leaves two log entries. DeleteSpecificMessage frees the request afterwards, whatever the
 * outcome was.
 */
#include "core/CAncillaryDrainer.h"

#include "core/AncillaryRequest.h"
#include "core/CFIXModerator.h"
#include "foundation/ErrorReport.h"

namespace {

constexpr const char* kClassName = "CAncillaryDrainer";
// Not one of the types 2 and 3 that AgentLink::SendStatusLine turns into agent messages.
constexpr int kStatusTypeNone = -1;

// Dereferences without a test; DoSpecificProcessing has ruled out a null moderator before it calls
// this.
void Show(CFIXModerator* moderator, const char* text) {
  moderator->DisplayStatusString(text, kStatusTypeNone);
}

// One wrapper: the moderator's operation, and this level's line when it fails.
template <class Operation>
StatusWord CallModerator(const char* functionName, Operation operation, std::int32_t code,
                         std::int32_t severity, const char* failureText) {
  ErrorReport report(kClassName, functionName);
  // Loaded once into a local, so that the null test and the call below use the same pointer even
  // if the global changes in between.
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    report.Report(-9950, SEVERITY_LOW, "FIXModerator null.");
    return STATUS_FAILED;
  }
  // Only STATUS_FAILED counts as a failure; any other status word is passed on as STATUS_OK.
  if (operation(*moderator) == STATUS_FAILED) {
    report.Report(code, severity, failureText);
    return STATUS_FAILED;
  }
  return STATUS_OK;
}

}  // namespace

CAncillaryDrainer::CAncillaryDrainer() {
  // A constructor has no status to return, so a failed check is logged and the object exists all
  // the same.
  if (InitializeDataMember() == STATUS_FAILED) {
    ErrorReport report(kClassName, "CAncillaryDrainer");
    report.Report(-10000, SEVERITY_HIGH, "InitializeDataMember failed.");
  }
}

CAncillaryDrainer::~CAncillaryDrainer() {
  if (CleanUp() == STATUS_FAILED) {
    ErrorReport report(kClassName, "~CAncillaryDrainer");
    report.Report(-10000, SEVERITY_VERY_HIGH, "CleanUp failed.");
  }
  // Called here while the object is still a CAncillaryDrainer: once the base destructor runs,
  // virtual calls no longer reach the overrides of this class.
  ShutDown();
}

StatusWord CAncillaryDrainer::InitializeDataMember() {
  return ErrorReport::HasFrontEnd() ? STATUS_OK : STATUS_FAILED;
}

StatusWord CAncillaryDrainer::CleanUp() {
  return ErrorReport::HasFrontEnd() ? STATUS_OK : STATUS_FAILED;
}

ResultRecord CAncillaryDrainer::DoSpecificProcessing(void* message) {
  ErrorReport report(kClassName, "DoSpecificProcessing");
  if (message == nullptr) {
    report.Report(-9950, SEVERITY_HIGH, "Message para null");
    return MakeResult(-1);
  }
  CFIXModerator* moderator = m_pcFIXModerator.load();
  if (moderator == nullptr) {
    report.Report(-9950, SEVERITY_HIGH, "FIXModerator NULL.");
    return MakeResult(-1);
  }
  // The void pointer carries no type, so the cast relies on the queue holding nothing but
  // AncillaryRequest objects.
  switch (static_cast<const AncillaryRequest*>(message)->code) {
    case ANCILLARY_START_GATEWAY:
      // The start is three steps in a fixed order, and the first failure ends the request: the
      // engine is not initialised unless the gateway started, and not started unless it was
      // initialised.
      if (ProcessStartFIXGateway() == STATUS_FAILED) {
        report.Report(-9950, SEVERITY_HIGH, "Starting the FIXGateway failed.");
        Show(moderator, "Failed to start the TARVEN Gateway...");
        return MakeResult(-1);
      }
      if (InitialiseFIXEngine() == STATUS_FAILED) {
        report.Report(-9981, SEVERITY_HIGH, "Init FIX Engine failed.");
        Show(moderator, "Failed to initialise the ULMA-TARVEN Engine...");
        return MakeResult(-1);
      }
      if (StartFIXEngine() == STATUS_FAILED) {
        report.Report(-9979, SEVERITY_HIGH, "Start FIX Engine failed.");
        Show(moderator, "Failed to Start the ULMA-TARVEN Engine...");
        return MakeResult(-1);
      }
      {
        const StatusWord shown = moderator->DisplayStatusString(
            "Successfully Started the ULMA-TARVEN Gateway.", kStatusTypeNone);
        // Set before the display result is examined, so a gateway that has started counts as
        // running even when its success line could not be shown and the result is -1.
        moderator->SetGatewayState(GATEWAY_STATE_RUNNING);
        if (shown == STATUS_FAILED) {
          report.Report(-9950, SEVERITY_HIGH, "Failed to display in UI.");
          return MakeResult(-1);
        }
      }
      break;
    // This case and the next two run a single step each and show a line only on failure.
    case ANCILLARY_TRANS_RECOVERY:
      if (StartTransRecoveryManually() == STATUS_FAILED) {
        report.Report(-9950, SEVERITY_HIGH, "AncillaryDrainer:StartTransRecoveryManually");
        Show(moderator, "failed TransRecovery Manually failed");
        return MakeResult(-1);
      }
      break;
    case ANCILLARY_NON_TRANS_RECOVERY:
      if (StartNonTransRecoveryManually() == STATUS_FAILED) {
        report.Report(-9950, SEVERITY_HIGH, "AncillaryDrainer:StartNonTransRecoveryManually");
        Show(moderator, "Failed NonTrans Manually Failed ");
        return MakeResult(-1);
      }
      break;
    case ANCILLARY_FETCH_NON_TRANS_RECOVERY_CONFIG:
      if (FetchNonTransRecoverySysConfiguration() == STATUS_FAILED) {
        report.Report(-9950, SEVERITY_HIGH, "AncillaryDrainer:FetchNonTransRecoverySysConfiguration");
        Show(moderator, "Failed to FetchNonTransRecoverySysConfiguration ");
        return MakeResult(-1);
      }
      break;
    // Any code above 3 ends here without touching the moderator.
    default:
      report.Report(-9950, SEVERITY_HIGH, "Default in switch.");
      return MakeResult(-1);
  }
  return MakeResult(0);
}

void CAncillaryDrainer::DeleteSpecificMessage(void* message) {
  ErrorReport report(kClassName, "DeleteSpecificMessage");
  if (message == nullptr) {
    report.Report(-9950, SEVERITY_HIGH, "Paramter null");
    return;
  }
  // The worker owns every request the store took; this is where it ends.
  auto* request = static_cast<AncillaryRequest*>(message);
  // The code is unsigned and the known ones run from 0 to 3, so one comparison finds an unknown
  // one. It is only logged: the request must still be deleted below or it would leak.
  if (request->code > ANCILLARY_FETCH_NON_TRANS_RECOVERY_CONFIG) {
    report.Report(-9998, SEVERITY_HIGH, "Default in switch.");
  }
  delete request;
}

// Logged with low severity at this level; DoSpecificProcessing reports the same failure again as
// high.
StatusWord CAncillaryDrainer::ProcessStartFIXGateway() {
  return CallModerator(
      "ProcessStartFIXGateway", [](CFIXModerator& m) { return m.ProcessStartFIXGateway(); },
      -10000, SEVERITY_LOW, "ProcessStartFIXGateway failed.");
}

StatusWord CAncillaryDrainer::InitialiseFIXEngine() {
  return CallModerator(
      "InitialiseFIXEngine", [](CFIXModerator& m) { return m.InitialiseFIXEngine(); }, -10000,
      SEVERITY_LOW, "InitialiseFIXEngine failed.");
}

StatusWord CAncillaryDrainer::StartFIXEngine() {
  return CallModerator(
      "StartFIXEngine", [](CFIXModerator& m) { return m.StartFIXEngine(); }, -9979, SEVERITY_HIGH,
      "StartFIXEngine failed.");
}

// A failure is logged as -9979 here and as -9950 by DoSpecificProcessing, which tells the two
// entries apart.
StatusWord CAncillaryDrainer::StartTransRecoveryManually() {
  return CallModerator(
      "StartTransRecoveryManually",
      [](CFIXModerator& m) { return m.StartTransRecoveryManually(); }, -9979, SEVERITY_HIGH,
      "StartTransRecoveryManually failed.");
}

StatusWord CAncillaryDrainer::StartNonTransRecoveryManually() {
  return CallModerator(
      "StartNonTransRecoveryManually",
      [](CFIXModerator& m) { return m.StartNonTransRecoveryManually(); }, -9979, SEVERITY_HIGH,
      "StartNonTransRecoveryManually failed.");
}

StatusWord CAncillaryDrainer::FetchNonTransRecoverySysConfiguration() {
  return CallModerator(
      "FetchNonTransRecoverySysConfiguration",
      [](CFIXModerator& m) { return m.FetchNonTransRecoverySysConfiguration(); }, -9979,
      SEVERITY_HIGH, "FetchNonTransRecoverySysConfiguration failed.");
}
