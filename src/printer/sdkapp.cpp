// The library's application object: constructed at load, its InitInstance starts the socket
// layer so that TCP printers can be reached.
#include "platform/app.h"
#include "platform/winsock.h"

namespace {

class CSdkApp : public plat::CWinApp {
 public:
  CSdkApp() : CWinApp(nullptr) {}
  plat::BOOL InitInstance() override {
    CWinApp::InitInstance();
    if (!plat::AfxSocketInit()) {
      plat::AfxMessageBox(101);
      return FALSE;
    }
    return TRUE;
  }
};

CSdkApp theApp;
plat::AppStartup theStartup(theApp);

}  // namespace
