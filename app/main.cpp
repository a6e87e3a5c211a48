// The gateway program: one application object, run on the main thread.
#include "ui/CFIXGatewayApp.h"

namespace {
// Built before main runs, as the framework's application object is.
CFIXGatewayApp theApp;
}  // namespace

int main(int argc, char** argv) {
  theApp.SetCommandLine(argc, argv);
  return theApp.Run();
}
