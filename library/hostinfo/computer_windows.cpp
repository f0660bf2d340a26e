// SPDX-License-Identifier: LGPL-2.1-or-later
// Windows: the operating system's caption from WMI, the host name from Winsock, the calling thread's
// account name.
#include <algorithm>
#include <cstring>

#include <winsock2.h>

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>

#include "core/errorslot.h"
#include "core/log.h"
#include "core/text.h"
#include "hostinfo/hostinfo.h"

namespace ostra::hostinfo {

namespace {

// Releases a COM interface when it goes out of scope.
template <typename T> class ComRef {
public:
    ComRef() = default;
    ~ComRef()
    {
        if (p_ != nullptr) {
            p_->Release();
        }
    }
    // A copy would hold the same pointer and release the interface a second time.
    ComRef(const ComRef &) = delete;
    ComRef &operator=(const ComRef &) = delete;
    T *operator->() const { return p_; }
    T *get() const { return p_; }
    // For COM calls that hand back an interface. The pointer is overwritten without a Release, so
    // pass it only while the reference is still empty.
    T **out() { return &p_; }

private:
    T *p_ = nullptr;
};

// COM for the calling thread, in whatever apartment it already runs: a library must not change a
// thread's apartment or the process's COM security, so an existing apartment (RPC_E_CHANGED_MODE) is
// used as it is and only an initialisation made here is undone.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComApartment()
    {
        // S_FALSE, meaning that COM was already initialised on this thread, is a success code too
        // and needs its own CoUninitialize. RPC_E_CHANGED_MODE is a failure code and must not be
        // balanced.
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

// Returns ERR_HOST_INFO so that readCaption can log, store the error and leave in a single return
// statement.
int failOs(const char *step, HRESULT result)
{
    log_error("WMI: %s failed, error code = %lx", step, static_cast<unsigned long>(result));
    storeError(&zelerror, static_cast<uint32_t>(GetLastError()));
    return ERR_HOST_INFO;
}

// The Caption of Win32_OperatingSystem (the last object wins; there is one).
int readCaption(uint16_t *os, std::size_t units)
{
    // Declared before the interface references, so it is destroyed after them: each Release must
    // run while COM is still initialised on this thread.
    ComApartment com;
    if (!com.usable()) {
        return failOs("COM initialisation", com.result());
    }
    ComRef<IWbemLocator> locator;
    HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                  reinterpret_cast<void **>(locator.out()));
    if (FAILED(hr)) {
        return failOs("creating the locator", hr);
    }
    ComRef<IWbemServices> services;
    // WMI takes its strings as BSTR, which a plain wide literal is not. The string is freed before
    // hr is tested, so the failure return does not leak it.
    BSTR space = SysAllocString(L"ROOT\\CIMV2");
    // The null user and password make WMI use the caller's own identity, and the null locale the
    // current one.
    hr = locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.out());
    SysFreeString(space);
    if (FAILED(hr)) {
        return failOs("connecting to ROOT\\CIMV2", hr);
    }
    // Impersonation lets the WMI service act with the caller's identity. It is set on this one
    // proxy, which leaves the security settings of the rest of the process alone.
    hr = CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hr)) {
        return failOs("setting the proxy blanket", hr);
    }
    ComRef<IEnumWbemClassObject> results;
    BSTR language = SysAllocString(L"WQL");
    BSTR query = SysAllocString(L"SELECT * FROM Win32_OperatingSystem");
    // With these flags the call returns before the query has finished, so a query error may
    // surface only in Next below. The enumerator can be walked once, forwards.
    hr = services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                             results.out());
    SysFreeString(language);
    SysFreeString(query);
    if (FAILED(hr)) {
        return failOs("querying the system name", hr);
    }
    for (;;) {
        // Declared inside the loop so that each object is released before the next one is fetched.
        ComRef<IWbemClassObject> object;
        ULONG returned = 0;
        // The end of the results is reported with a success code, so FAILED alone would not end
        // the loop; the returned count of 0 does.
        if (FAILED(results->Next(static_cast<long>(WBEM_INFINITE), 1, object.out(), &returned)) || returned == 0) {
            break;
        }
        VARIANT caption;
        // VariantClear below runs even when Get fails, so the variant has to be valid beforehand.
        VariantInit(&caption);
        // A property without a value arrives as VT_NULL, so the type is checked before bstrVal is
        // used.
        if (SUCCEEDED(object->Get(L"Caption", 0, &caption, nullptr, nullptr)) && caption.vt == VT_BSTR &&
            caption.bstrVal != nullptr) {
            // One unit is kept for the terminator: with units at 200, a caption of 250 characters
            // is cut to 199 and os[199] becomes 0.
            const std::size_t n = std::min<std::size_t>(wcslen(caption.bstrVal), units - 1);
            std::memcpy(os, caption.bstrVal, n * sizeof(uint16_t));
            os[n] = 0;
        }
        VariantClear(&caption);
    }
    return 0;
}

} // namespace

int fillOs(ComputerInfo *info)
{
    // readCaption copies wide characters as raw bytes into 16-bit units, which needs both types to
    // have the same size.
    static_assert(sizeof(wchar_t) == sizeof(uint16_t), "UTF-16 wide characters");
    return readCaption(info->os, sizeof(info->os) / sizeof(info->os[0]));
}

int fillHostName(ComputerInfo *info)
{
    WSADATA wsa{};
    const int started = WSAStartup(MAKEWORD(2, 2), &wsa);
    // WSAStartup returns its error directly; WSAGetLastError cannot be relied on before Winsock
    // has started.
    if (started != 0) {
        log_error("Win: Winsock initialisation failed, host name unavailable, error code = %x",
                  static_cast<unsigned>(started));
        storeError(&zelerror, static_cast<uint32_t>(started));
        return ERR_HOST_INFO;
    }
    char name[sizeof(info->hostName) + 1] = {};
    const bool named = gethostname(name, static_cast<int>(sizeof(name) - 1)) == 0;
    // Read before WSACleanup, which may replace the thread's last error. The value matters only
    // when named is false.
    const int error = WSAGetLastError();
    WSACleanup();
    if (!named) {
        log_error("Win: reading the host name failed, error code = %x", static_cast<unsigned>(error));
        storeError(&zelerror, static_cast<uint32_t>(error));
        return ERR_HOST_INFO;
    }
    copyField(info->hostName, name);
    return 0;
}

int fillUserName(ComputerInfo *info)
{
    char name[sizeof(info->userName)] = {};
    // In characters, terminator included. A longer account name makes the call fail instead of
    // being cut.
    DWORD size = sizeof(name);
    if (!GetUserNameA(name, &size)) {
        const DWORD error = GetLastError();
        log_trace("GetUserNameA failed: %lu", static_cast<unsigned long>(error));
        storeError(&zelerror, static_cast<uint32_t>(error));
        return ERR_HOST_INFO;
    }
    copyField(info->userName, name);
    return 0;
}

} // namespace ostra::hostinfo
