// Stands for a running varnel.exe in the update tests: says it runs by creating "running" in
// its folder, then waits until a "stop" file appears there (a minute at most).

#include <windows.h>

#include <string>

int main() {
  wchar_t own[MAX_PATH * 4];
  const DWORD n = ::GetModuleFileNameW(nullptr, own, sizeof own / sizeof own[0]);
  if (n == 0 || n == sizeof own / sizeof own[0]) return 2;
  std::wstring folder(own, n);
  folder.erase(folder.find_last_of(L'\\') + 1);
  const HANDLE running = ::CreateFileW((folder + L"running").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (running == INVALID_HANDLE_VALUE) return 3;
  ::CloseHandle(running);
  for (int i = 0; i < 3000; ++i) {
    if (::GetFileAttributesW((folder + L"stop").c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
    ::Sleep(20);
  }
  return 4;
}
