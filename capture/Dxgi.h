#pragma once
// DXGI desktop duplication of every output attached to the desktop, with a
// device per adapter. The factory and device creation can be replaced (by
// tests, with fake adapters, outputs and duplications).
#include <functional>
#include <vector>

#include "capture/IDxgi.h"

struct DxgiHooks {
    // CreateDXGIFactory1 for IDXGIFactory1.
    std::function<HRESULT(IDXGIFactory1** factory)> createFactory;
    // D3D11CreateDevice on the adapter (driver type unknown, flags 0, default
    // feature levels).
    std::function<HRESULT(IDXGIAdapter1* adapter, ID3D11Device** device, ID3D11DeviceContext** context)>
        createDevice;
    // The system's functions, bound by name from the system folder (a
    // missing module makes the call fail).
    static DxgiHooks System();
};

class Dxgi : public IDxgi {
public:
    explicit Dxgi(DxgiHooks hooks = DxgiHooks::System());
    // Releases the factory and the outputs (without ReleaseAll).
    ~Dxgi() override;

    CaptureError Init() override;
    void ReleaseAll() override;
    bool IsCurrent() override;
    bool GetOutput(size_t index, DxgiOutput& out) override;
    std::vector<DxgiOutput> CreateOutputs(const std::vector<XComPtr<IDXGIAdapter1>>& adapters) override;

    size_t OutputCount() const { return outputs_.size(); }
    bool HasFactory() const { return static_cast<bool>(factory_); }

private:
    std::vector<DxgiOutput> outputs_;
    XComPtr<IDXGIFactory1> factory_;
    DxgiHooks hooks_;
};
