// Prints what Windows' shell reads from a shortcut (.lnk): the program it starts,
// its working folder and its icon, one a line in UTF-8, for package_test.sh.
//   shortcut_target.exe C:\path\to\name.lnk
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

// The bytes as they are: the console's code page would turn Japanese into "?".
void Print(const std::string& line) {
  std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int Fail(const char* what, HRESULT result) {
  std::fprintf(stderr, "shortcut_target: %s failed: 0x%08lx\n", what, static_cast<unsigned long>(result));
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: shortcut_target.exe FILE.lnk\n");
    return 2;
  }
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(result)) return Fail("CoInitializeEx", result);
  IShellLinkW* link = nullptr;
  result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                            reinterpret_cast<void**>(&link));
  if (FAILED(result)) return Fail("CoCreateInstance(ShellLink)", result);
  IPersistFile* file = nullptr;
  result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (FAILED(result)) return Fail("QueryInterface(IPersistFile)", result);
  result = file->Load(argv[1], STGM_READ);
  if (FAILED(result)) return Fail("IPersistFile::Load", result);

  // The target as the shell item list names it, in UTF-16, as Explorer follows it.
  // (GetPath may answer from the link's ANSI copy of the path instead, which Wine
  // writes in the system's code page, losing what that cannot hold.)
  wchar_t text[MAX_PATH * 2] = {};
  PIDLIST_ABSOLUTE items = nullptr;
  result = link->GetIDList(&items);
  if (FAILED(result) || items == nullptr) return Fail("IShellLink::GetIDList", result);
  if (!SHGetPathFromIDListEx(items, text, MAX_PATH * 2, GPFIDL_DEFAULT)) return Fail("SHGetPathFromIDListEx", E_FAIL);
  CoTaskMemFree(items);
  Print("target=" + Utf8(text));
  text[0] = L'\0';
  link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
  Print("path=" + Utf8(text));
  text[0] = L'\0';
  link->GetWorkingDirectory(text, MAX_PATH * 2);
  Print("folder=" + Utf8(text));
  int index = 0;
  text[0] = L'\0';
  link->GetIconLocation(text, MAX_PATH * 2, &index);
  Print("icon=" + Utf8(text) + "," + std::to_string(index));

  file->Release();
  link->Release();
  CoUninitialize();
  return 0;
}
