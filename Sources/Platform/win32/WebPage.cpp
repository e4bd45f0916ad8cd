#include "Platform/WebPage.h"
#include "Platform/win32/Win32.h"

#include <objbase.h>
#include <shellapi.h>

#include <new>

namespace tarn::platform {

namespace {

struct OpenRequest {
    std::u16string address;
    WebPageFailure onFailure;
    HMODULE module;
};

// The shell may start a browser or ask the network: never on the caller's thread. The thread holds a
// reference on this module, so that a host unloading the library meanwhile does not pull the code away.
DWORD WINAPI openOnThread(LPVOID argument) {
    auto *request = static_cast<OpenRequest *>(argument);
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const HINSTANCE result =
        ::ShellExecuteW(nullptr, L"open", wide(request->address.c_str()), nullptr, nullptr, SW_SHOWNORMAL);
    // Values up to 32 are the shell's error codes.
    const auto code = static_cast<SystemError>(reinterpret_cast<INT_PTR>(result));
    if (code <= 32 && request->onFailure != nullptr)
        request->onFailure(request->address.c_str(), code != 0 ? code : static_cast<SystemError>(ERROR_GEN_FAILURE));
    if (SUCCEEDED(com))
        ::CoUninitialize();
    HMODULE module = request->module;
    delete request;
    if (module != nullptr)
        ::FreeLibraryAndExitThread(module, 0);
    return 0;
}

} // namespace

void systemOpenWebPage(const char16_t *address, WebPageFailure onFailure) {
    auto *request = new (std::nothrow) OpenRequest{address != nullptr ? address : u"", onFailure, nullptr};
    if (request == nullptr) {
        if (onFailure != nullptr)
            onFailure(address, static_cast<SystemError>(ERROR_NOT_ENOUGH_MEMORY));
        return;
    }
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&openOnThread),
                         &request->module);
    HANDLE thread = ::CreateThread(nullptr, 0, openOnThread, request, 0, nullptr);
    if (thread == nullptr) {
        const SystemError error = lastSystemError();
        if (request->module != nullptr)
            ::FreeLibrary(request->module);
        if (onFailure != nullptr)
            onFailure(request->address.c_str(), error);
        delete request;
        return;
    }
    ::CloseHandle(thread);
}

std::vector<std::u16string> recordedWebPages() { return {}; }

void clearRecordedWebPages() {}

} // namespace tarn::platform
