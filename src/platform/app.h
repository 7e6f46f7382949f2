// The application object, shaped as on Windows: one object per library, whose InitInstance
// runs while the library loads.
#pragma once

#include "platform/wintypes.h"

namespace plat {

class CWinApp {
 public:
  explicit CWinApp(const WCHAR* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;
  virtual BOOL InitInstance();
  const WCHAR* AppName() const { return appName_; }

 private:
  const WCHAR* appName_;
};

// Shows the string resource as a message; without a display it goes to standard error.
void AfxMessageBox(UINT resourceId);

// The load-time step: runs InitInstance of the library's one application object. Declared as a
// static object right after that object, so that it runs once the object exists.
struct AppStartup {
  explicit AppStartup(CWinApp& app);
};

}  // namespace plat
