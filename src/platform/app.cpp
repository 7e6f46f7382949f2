#include "platform/app.h"

#include <cstdio>

namespace plat {

CWinApp::CWinApp(const WCHAR* appName) : appName_(appName) {}
CWinApp::~CWinApp() = default;
BOOL CWinApp::InitInstance() { return TRUE; }

void AfxMessageBox(UINT resourceId) {
  // The library carries no resource text; the number is all there is to show.
  std::fprintf(stderr, "kvrsdk: start-up failed (message %u)\n", resourceId);
}

AppStartup::AppStartup(CWinApp& app) {
  // A shared object cannot refuse to load from a constructor; a failed start-up has already been
  // reported by InitInstance.
  (void)app.InitInstance();
}

}  // namespace plat
