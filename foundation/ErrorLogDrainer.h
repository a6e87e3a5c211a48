// ErrorLogDrainer: a drainer whose messages are texts, each appended as one line to
// a target file that it does not own. Kept for the framework's completeness; the
// gateway writes its error log through CUtilityManager instead.
#pragma once

#include <atomic>
#include <string_view>

#include "foundation/CDrainer.h"
#include "platform/AppendFile.h"
#include "platform/CriticalSection.h"

class ErrorLogDrainer : public CDrainer {
 public:
  ErrorLogDrainer();
  ~ErrorLogDrainer() override;

  // A message for AddToStore: a heap copy of the text, released by the drainer.
  static void* MakeMessage(std::string_view text);

  ResultRecord DoSpecificProcessing(void* message) override;
  void DeleteSpecificMessage(void* message) override;

  void SetLogFile(AppendFile* file);
  void SetEnabled(std::uint32_t enabled) { m_ulEnabled.store(enabled); }
  void CloseLogFile();

  StatusWord InitializeDataMember();
  StatusWord CleanUp();

 private:
  CCriticalSection m_csFile;
  AppendFile* m_pcLogFile GUARDED_BY(m_csFile) = nullptr;
  std::atomic<std::uint32_t> m_ulEnabled{1};
};
