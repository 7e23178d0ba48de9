#include <windows.h>

#include <string>

#include "capture/thread_name.hpp"
#include "common/utf16.hpp"

namespace runner::capture {

void set_os_thread_name(const std::string& name, bool /*started*/) {
    const std::wstring wide = common::utf16_of(name);
    // Only a help to debuggers: a system without the call (before Windows 10)
    // keeps the thread unnamed. Looked up at run time, as not every SDK's
    // headers declare it.
    using set_description = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found =
        kernel != nullptr ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
    if (found == nullptr) return;
    const auto call = reinterpret_cast<set_description>(reinterpret_cast<void (*)()>(found));
    call(GetCurrentThread(), wide.c_str());
}

std::uint64_t os_thread_id() {
    return GetCurrentThreadId();
}

}  // namespace runner::capture
