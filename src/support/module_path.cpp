/*
 * Derives the program's names by cutting the executable's path at its last backslash or dot; a
 * failed lookup gives an empty path, which passes through the cuts unchanged.
 */
#include "support/module_path.h"

#include "platform/files.h"

CTextW GetBaseDirectory() { return CTextW(u"."); }

CTextW GetModulePath(bool fullPath) {
  char16_t buffer[1024] = {};
  plat::GetModuleFileNameW(nullptr, buffer, 1024);  // a failure leaves the buffer empty
  CTextW path(buffer);
  const int at = fullPath ? -1 : path.ReverseFind(u'\\');
  if (at >= 0) path = path.Mid(at + 1);
  return path;
}

CTextW GetModuleFileTitle(bool fullPath, bool keepExtension) {
  CTextW path = GetModulePath(fullPath);
  // An index of -1 means no cut: C:\app\tool.exe becomes tool.exe in GetModulePath(false), then
  // tool here.
  const int at = keepExtension ? -1 : path.ReverseFind(u'.');
  if (at >= 0) path = path.Left(at);
  return path;
}

CTextW GetModuleTitle() { return GetModuleFileTitle(false, false); }

CTextW GetModuleDirectory() {
  CTextW path = GetModulePath(true);
  const int at = path.ReverseFind(u'\\');
  if (at >= 0) path = path.Left(at);
  return path;
}
