#include <windows.h>

#include <string_view>

#include "capture/frames.hpp"
#include "common/utf16.hpp"

namespace runner::capture {

std::vector<void*> stack_frames(std::size_t limit) {
    std::vector<void*> frames(limit);
    const USHORT n = RtlCaptureStackBackTrace(0, static_cast<DWORD>(limit), frames.data(), nullptr);
    frames.resize(n);
    return frames;
}

// Symbol names would need the debug help library and the program's debug
// information; the module the address lies in is always known.
frame_symbol describe_frame(void* frame) {
    frame_symbol symbol;
    HMODULE module = nullptr;
    if (GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCWSTR>(frame), &module) != 0) {
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
        symbol.object = common::utf8_of(std::wstring_view(path, length));
    }
    return symbol;
}

}  // namespace runner::capture
