// The interface's wait service: while the interface thread waits for a worker
// (Stop, the program's end), it goes on handling what other threads post to it,
// so a worker or engine thread that posts never stalls. Input is left for later,
// so no command starts inside the wait. Other threads' waits serve nothing.
#pragma once

// Installs the service for the life of this object (one at a time).
class CInterfaceWaitService {
 public:
  CInterfaceWaitService();
  ~CInterfaceWaitService();
  CInterfaceWaitService(const CInterfaceWaitService&) = delete;
  CInterfaceWaitService& operator=(const CInterfaceWaitService&) = delete;
};
