#pragma once
// ImportPatch: a test seam at the system boundary that redirects one
// function a module imports (its import address table entry) to a recorder
// and puts the original back on destruction.
#include <windows.h>
#include <cstring>

namespace nftest {

// Redirects one imported function of a loaded module (its import address
// table entry) and puts it back on destruction.
class ImportPatch {
public:
    ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement) {
        void* original = reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA(dll), function));
        auto* base = reinterpret_cast<BYTE*>(module);
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
            if (_stricmp(reinterpret_cast<char*>(base + d->Name), dll) != 0) continue;
            for (auto* t = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk); t->u1.Function; ++t) {
                if (reinterpret_cast<void*>(t->u1.Function) != original) continue;
                slot_ = reinterpret_cast<void**>(&t->u1.Function);
                old_ = original;
                Write(replacement);
                return;
            }
        }
    }
    ~ImportPatch() {
        if (slot_) Write(old_);
    }
    bool ok() const { return slot_ != nullptr; }

private:
    void Write(void* value) {
        DWORD protect = 0;
        ::VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &protect);
        *slot_ = value;
        ::VirtualProtect(slot_, sizeof(void*), protect, &protect);
    }
    void** slot_ = nullptr;
    void* old_ = nullptr;
};

}  // namespace nftest
