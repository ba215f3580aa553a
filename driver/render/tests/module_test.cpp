// The plug-in module as a host loads it: through dlopen and its exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drvcommon/oemdev.h"
#include "win/printoem.h"

namespace {

constexpr win::CLSID kRenderClass = {
    0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

class Module {
public:
    explicit Module(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        EXPECT_NE(handle_, nullptr) << dlerror();
        getClassObject = reinterpret_cast<win::LPFNGETCLASSOBJECT>(dlsym(handle_, "DllGetClassObject"));
        canUnloadNow = reinterpret_cast<win::LPFNCANUNLOADNOW>(dlsym(handle_, "DllCanUnloadNow"));
    }
    ~Module() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    void* symbol(const char* name) const { return dlsym(handle_, name); }

    win::LPFNGETCLASSOBJECT getClassObject = nullptr;
    win::LPFNCANUNLOADNOW canUnloadNow = nullptr;

private:
    void* handle_;
};

class ModuleTest : public ::testing::Test {
protected:
    win::IPrintOemUni2* Create() {
        void* factory = nullptr;
        EXPECT_EQ(module_.getClassObject(kRenderClass, win::IID_IClassFactory, &factory), win::S_OK);
        void* object = nullptr;
        EXPECT_EQ(static_cast<win::IClassFactory*>(factory)->CreateInstance(nullptr, win::IID_IPrintOemUni2, &object),
                  win::S_OK);
        static_cast<win::IClassFactory*>(factory)->Release();
        return static_cast<win::IPrintOemUni2*>(object);
    }
    Module module_{QZ_DRVRENDER_STANDIN};
};

TEST(RenderModule, ExportsOnlyTheEntryPoints) {
    Module production(QZ_DRVRENDER);
    EXPECT_NE(production.getClassObject, nullptr);
    EXPECT_NE(production.canUnloadNow, nullptr);
    for (const char* hidden : {"QzPagePathLog", "hrOEMDevMode", "_Z16hrOEMDevModejPN3win10OEMDMPARAME11DefaultsFor"})
        EXPECT_EQ(production.symbol(hidden), nullptr) << hidden;
}

TEST_F(ModuleTest, FactoryAndObject) {
    void* out = reinterpret_cast<void*>(1);
    win::CLSID other = kRenderClass;
    other.Data1 ^= 1;
    EXPECT_EQ(module_.getClassObject(other, win::IID_IClassFactory, &out), win::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(module_.getClassObject(kRenderClass, win::IID_IPrintOemUni2, &out), win::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(module_.canUnloadNow(), win::S_OK);

    void* unknown = nullptr;
    ASSERT_EQ(module_.getClassObject(kRenderClass, win::IID_IUnknown, &unknown), win::S_OK);
    void* factoryOut = nullptr;
    ASSERT_EQ(static_cast<win::IUnknown*>(unknown)->QueryInterface(win::IID_IClassFactory, &factoryOut), win::S_OK);
    static_cast<win::IUnknown*>(unknown)->Release();
    auto* factory = static_cast<win::IClassFactory*>(factoryOut);
    EXPECT_EQ(module_.canUnloadNow(), win::S_FALSE);  // a live factory

    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(factory, win::IID_IPrintOemUni2, &object), win::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, win::IID_IPrintOemUni, &object), win::E_NOINTERFACE);
    EXPECT_EQ(factory->LockServer(1), win::S_OK);
    factory->Release();
    EXPECT_EQ(module_.canUnloadNow(), win::S_FALSE);  // a lock
    void* again = nullptr;
    ASSERT_EQ(module_.getClassObject(kRenderClass, win::IID_IClassFactory, &again), win::S_OK);
    static_cast<win::IClassFactory*>(again)->LockServer(0);
    static_cast<win::IClassFactory*>(again)->Release();
    EXPECT_EQ(module_.canUnloadNow(), win::S_OK);

    win::IPrintOemUni2* uni = Create();
    ASSERT_NE(uni, nullptr);
    EXPECT_EQ(module_.canUnloadNow(), win::S_FALSE);  // a live object
    void* q = reinterpret_cast<void*>(1);
    EXPECT_EQ(uni->QueryInterface(win::IID_IPrintOemUni, &q), win::E_NOINTERFACE);
    EXPECT_EQ(q, nullptr);
    ASSERT_EQ(uni->QueryInterface(win::IID_IUnknown, &q), win::S_OK);
    static_cast<win::IUnknown*>(q)->Release();
    uni->Release();
    EXPECT_EQ(module_.canUnloadNow(), win::S_OK);
}

// A C host sees a table of 27 function pointers.
TEST_F(ModuleTest, SlotTable) {
    win::IPrintOemUni2* uni = Create();
    ASSERT_NE(uni, nullptr);
    using Table = void* [27];
    Table& slots = **reinterpret_cast<Table**>(uni);
    using GetInfoFn = win::HRESULT (*)(void*, win::DWORD, void*, win::DWORD, win::DWORD*);
    using WritePrinterFn = win::HRESULT (*)(void*, win::PDEVOBJ, void*, win::DWORD, win::DWORD*);
    using NotImplFn = win::HRESULT (*)(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, win::DWORD);

    win::DWORD signature = 0, needed = 0;
    EXPECT_EQ(reinterpret_cast<GetInfoFn>(slots[3])(uni, 1, &signature, 4, &needed), win::S_OK);
    EXPECT_EQ(signature, 0x4D534654u);
    win::DWORD written = 7;
    EXPECT_EQ(reinterpret_cast<WritePrinterFn>(slots[26])(uni, nullptr, nullptr, 0, &written), win::S_OK);
    for (int slot : {12, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25})
        EXPECT_EQ(reinterpret_cast<NotImplFn>(slots[slot])(uni, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, nullptr, nullptr, nullptr, 0),
                  win::E_NOTIMPL)
            << slot;
    uni->Release();
}

// The host reads the plug-in's last error: one platform library per process.
TEST_F(ModuleTest, GetInfoAndItsLastError) {
    win::IPrintOemUni2* uni = Create();
    ASSERT_NE(uni, nullptr);
    struct Row {
        win::DWORD mode;
        win::DWORD size;
        bool buffer;
        win::HRESULT hr;
        win::DWORD needed;
        win::DWORD lastError;  // 1234: untouched
        win::DWORD value;
    };
    const Row rows[] = {
        {1, 4, true, win::S_OK, 4, 1234, 0x4D534654},
        {3, 4, true, win::S_OK, 4, 1234, 1},
        {1, 2, true, win::E_FAIL, 4, win::ERROR_INSUFFICIENT_BUFFER, 0},
        {1, 4, false, win::E_FAIL, 4, win::ERROR_INSUFFICIENT_BUFFER, 0},
        {4, 64, true, win::E_FAIL, 8, 1234, 0},
        {2, 4, true, win::E_FAIL, 0, win::ERROR_INVALID_PARAMETER, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        win::DWORD value = 0, needed = 0;
        win::SetLastError(1234);
        EXPECT_EQ(uni->GetInfo(r.mode, r.buffer ? &value : nullptr, r.size, &needed), r.hr);
        EXPECT_EQ(needed, r.needed);
        EXPECT_EQ(win::GetLastError(), r.lastError);
        EXPECT_EQ(value, r.value);
    }
    win::SetLastError(0);
    win::DWORD value = 0;
    EXPECT_EQ(uni->GetInfo(1, &value, 4, nullptr), win::E_FAIL);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);

    // DevMode's failure too.
    win::SetLastError(0);
    EXPECT_EQ(uni->DevMode(9, nullptr), win::E_FAIL);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
    uni->Release();
}

}  // namespace
