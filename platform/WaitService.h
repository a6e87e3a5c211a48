// While the interface thread waits for a worker thread, it must go on serving what
// other threads post to it, or a worker that posts a status line would stall. The
// interface installs its service here; waits call ServeWhileWaiting between checks.
// The installed service decides for itself whether the calling thread may serve.
#pragma once

using WaitServiceFunction = void (*)();

// Installs the service; nullptr removes it.
void SetWaitService(WaitServiceFunction service);
// Runs the installed service once, if there is one.
void ServeWhileWaiting();
