/*
 * Supplies COM fakes of a DXGI factory, adapters, outputs and output duplications, plus helpers
 * that build real D3D11 textures, so the DXGI engine can run without real desktop duplication.
 * FakeSystem owns a FakeFactory whose adapters hold FakeOutputs. Each output owns one
 * FakeDuplication, whose texture OutputTexture paints with DesktopPixel in the output's rotated
 * orientation. Hooks() hands the factory and the shared TestDevice to Dxgi through lambdas that
 * capture the FakeSystem, so the system must outlive any Dxgi built from them. Tests steer
 * failures through public fields and read back counters such as acquireCalls, timeouts and
 * requestedFormats.
 */
#pragma once
// Fake DXGI factory, adapters, outputs and duplications for the DXGI engine's
// tests. Frames are real half-float D3D11 textures on a real device (Wine's
// D3D11 copies and maps them correctly); only desktop duplication, which Wine
// lacks, is faked.
#include <d3d11.h>
#include <dxgi1_6.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "capture/Dxgi.h"
#include "image/XHalfFloat.h"
#include "foundation/XOwners.h"
#include "foundation/XSysUtil.h"

namespace fakes {

// ---- Half floats ----
using ::FloatToHalf;
using ::HalfToFloat;
// One pixel as floats. Half-float textures store the channels as they are; 8-bit textures truncate
// them to integers, so values there are expected to lie in 0..255.
struct Rgba {
    float r, g, b, a;
};

// ---- A real device for the frames ----
struct TestDevice {
    XComPtr<ID3D11Device> device;
    XComPtr<ID3D11DeviceContext> context;
    // Builds the device once, on first use, and shares it with every test. It tries a hardware
    // driver and then WARP. If d3d11.dll or its entry point is missing, or both driver types fail,
    // the returned object tests false.
    static TestDevice& Get() {
        static TestDevice d = [] {
            TestDevice t;
            HMODULE m = LoadSystemLibrary(L"d3d11.dll");
            auto create = m ? reinterpret_cast<decltype(&D3D11CreateDevice)>(
                                  reinterpret_cast<void*>(::GetProcAddress(m, "D3D11CreateDevice")))
                            : nullptr;
            for (D3D_DRIVER_TYPE type : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
                if (create && SUCCEEDED(create(nullptr, type, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                               t.device.put(), nullptr, t.context.put())))
                    break;
            }
            return t;
        }();
        return d;
    }
    // Both pointers must be set; fixtures skip their tests when this is false.
    explicit operator bool() const { return device && context; }
};

// A texture of `width` x `height` filled by pixel(x, y).
inline XComPtr<ID3D11Texture2D> MakeTexture(int width, int height, const std::function<Rgba(int, int)>& pixel,
                                            DXGI_FORMAT format = DXGI_FORMAT_R16G16B16A16_FLOAT) {
    // Both buffers are filled for every pixel, but only the one that matches the requested format
    // is uploaded.
    std::vector<uint16_t> halves(static_cast<size_t>(width) * height * 4);
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba p = pixel(x, y);
            uint16_t* h = &halves[(static_cast<size_t>(y) * width + x) * 4];
            h[0] = FloatToHalf(p.r), h[1] = FloatToHalf(p.g), h[2] = FloatToHalf(p.b), h[3] = FloatToHalf(p.a);
            uint8_t* b = &bytes[(static_cast<size_t>(y) * width + x) * 4];
            // The 8-bit layout is BGRA with alpha forced to 255. For example, r = 5.9 is stored as
            // 5.
            b[0] = static_cast<uint8_t>(p.b), b[1] = static_cast<uint8_t>(p.g), b[2] = static_cast<uint8_t>(p.r),
            b[3] = 255;
        }
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    // A default-usage texture cannot be mapped by the CPU, so a consumer has to copy it to a
    // staging texture before reading it.
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    const bool half = format == DXGI_FORMAT_R16G16B16A16_FLOAT;
    // The row pitch is 8 bytes per pixel for four 16-bit channels and 4 bytes otherwise, e.g. 512
    // or 256 for a width of 64. Any format other than the half-float one gets the 8-bit BGRA data.
    D3D11_SUBRESOURCE_DATA init{half ? static_cast<const void*>(halves.data()) : bytes.data(),
                                static_cast<UINT>(width * (half ? 8 : 4)), 0};
    XComPtr<ID3D11Texture2D> texture;
    // The HRESULT is not checked. If creation fails, the returned pointer stays empty, and
    // FakeDuplication then hands out no resource.
    TestDevice::Get().device->CreateTexture2D(&desc, &init, texture.put());
    return texture;
}

// ---- COM plumbing ----
template <typename... Interfaces>
class FakeObject : public Interfaces... {
public:
    // Reference counting for any object that inherits the listed COM interfaces. The count starts
    // at 1, the reference held by whoever called new.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG r = --refs_;
        // The object deletes itself when the last reference goes.
        if (r == 0) delete this;
        return r;
    }
    virtual ~FakeObject() = default;

protected:
    std::atomic<ULONG> refs_{1};
};

// The IDXGIObject methods every fake leaves unimplemented. Expand it only inside a class that
// derives from an IDXGIObject interface.
#define FAKE_DXGI_OBJECT_METHODS                                                                           \
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }     \
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; } \
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }          \
    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void**) override { return E_NOTIMPL; }

// One scripted answer of AcquireNextFrame.
struct FrameStep {
    // S_OK delivers a frame. DXGI_ERROR_WAIT_TIMEOUT or any failing code returns at once, with no
    // frame info and no resource.
    HRESULT hr = S_OK;
    UINT accumulatedFrames = 1;
    LONGLONG lastPresentTime = 1;
};

// Plays back `script` one step per AcquireNextFrame call and counts acquires and releases. It
// checks no pairing between AcquireNextFrame and ReleaseFrame.
class FakeDuplication : public FakeObject<IDXGIOutputDuplication> {
public:
    XComPtr<ID3D11Texture2D> texture;
    std::deque<FrameStep> script;  // then good frames
    // Both counters include calls that returned a failure.
    int acquireCalls = 0, releaseCalls = 0;
    // The timeout argument of each AcquireNextFrame call, in call order.
    std::vector<UINT> timeouts;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDXGIObject) || iid == __uuidof(IDXGIOutputDuplication)) {
            *out = static_cast<IDXGIOutputDuplication*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    FAKE_DXGI_OBJECT_METHODS
    void STDMETHODCALLTYPE GetDesc(DXGI_OUTDUPL_DESC* desc) override { *desc = {}; }
    // Pops the front step. An empty script behaves as a default FrameStep: S_OK, one frame,
    // present time 1. With script {{S_OK}, {DXGI_ERROR_ACCESS_LOST}}, the first call gives a
    // frame, the second fails, and every later call gives good frames again.
    HRESULT STDMETHODCALLTYPE AcquireNextFrame(UINT timeout, DXGI_OUTDUPL_FRAME_INFO* info,
                                               IDXGIResource** resource) override {
        ++acquireCalls;
        timeouts.push_back(timeout);
        *resource = nullptr;
        FrameStep step;
        if (!script.empty()) {
            step = script.front();
            script.pop_front();
        }
        if (FAILED(step.hr) || step.hr == DXGI_ERROR_WAIT_TIMEOUT) return step.hr;
        *info = {};
        info->AccumulatedFrames = step.accumulatedFrames;
        info->LastPresentTime.QuadPart = step.lastPresentTime;
        // The resource comes from QueryInterface, so the caller owns one added reference. If no
        // texture is set, the resource stays null even on S_OK.
        if (texture) texture->QueryInterface(__uuidof(IDXGIResource), reinterpret_cast<void**>(resource));
        return step.hr;
    }
    HRESULT STDMETHODCALLTYPE GetFrameDirtyRects(UINT, RECT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFrameMoveRects(UINT, DXGI_OUTDUPL_MOVE_RECT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFramePointerShape(UINT, void*, UINT*, DXGI_OUTDUPL_POINTER_SHAPE_INFO*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE MapDesktopSurface(DXGI_MAPPED_RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnMapDesktopSurface() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReleaseFrame() override {
        ++releaseCalls;
        return S_OK;
    }
};

class FakeOutput : public FakeObject<IDXGIOutput6> {
public:
    DXGI_OUTPUT_DESC1 desc{};
    // When false, only IUnknown, IDXGIObject and IDXGIOutput are answered, as on a system without
    // the newer output interfaces.
    bool offersOutput6 = true;
    // Fails GetDesc1 only; GetDesc still succeeds.
    bool descFails = false;
    // A failing value here makes DuplicateOutput1 return it, after it has recorded the requested
    // formats.
    HRESULT duplicateResult = S_OK;
    // A single duplication per output. Every successful DuplicateOutput1 returns this same object
    // with one added reference, so its script and counters carry over across re-initialisations.
    XComPtr<FakeDuplication> duplication{new FakeDuplication};
    // Overwritten on each DuplicateOutput1 call, so it holds only the last request.
    std::vector<DXGI_FORMAT> requestedFormats;

    // Rotation and colour space arrive as ints and are cast. Zero colour space is the
    // enumeration's zero value. DeviceName and Monitor stay zeroed.
    FakeOutput(const RECT& desktop, int rotation = DXGI_MODE_ROTATION_IDENTITY, int colorSpace = 0) {
        desc.DesktopCoordinates = desktop;
        desc.AttachedToDesktop = TRUE;
        desc.Rotation = static_cast<DXGI_MODE_ROTATION>(rotation);
        desc.ColorSpace = static_cast<DXGI_COLOR_SPACE_TYPE>(colorSpace);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        const bool base = iid == __uuidof(IUnknown) || iid == __uuidof(IDXGIObject) || iid == __uuidof(IDXGIOutput);
        const bool newer = iid == __uuidof(IDXGIOutput1) || iid == __uuidof(IDXGIOutput2) ||
                           iid == __uuidof(IDXGIOutput3) || iid == __uuidof(IDXGIOutput4) ||
                           iid == __uuidof(IDXGIOutput5) || iid == __uuidof(IDXGIOutput6);
        // All newer interface IDs are answered with the same IDXGIOutput6 pointer, which derives
        // from each of them.
        if (base || (newer && offersOutput6)) {
            *out = static_cast<IDXGIOutput6*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    FAKE_DXGI_OBJECT_METHODS
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* d) override {
        std::memcpy(d->DeviceName, desc.DeviceName, sizeof(d->DeviceName));
        d->DesktopCoordinates = desc.DesktopCoordinates;
        d->AttachedToDesktop = desc.AttachedToDesktop;
        d->Rotation = desc.Rotation;
        d->Monitor = desc.Monitor;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDisplayModeList(DXGI_FORMAT, UINT, UINT*, DXGI_MODE_DESC*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindClosestMatchingMode(const DXGI_MODE_DESC*, DXGI_MODE_DESC*, IUnknown*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE WaitForVBlank() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TakeOwnership(IUnknown*, WINBOOL) override { return E_NOTIMPL; }
    void STDMETHODCALLTYPE ReleaseOwnership() override {}
    HRESULT STDMETHODCALLTYPE GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetGammaControl(const DXGI_GAMMA_CONTROL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetGammaControl(DXGI_GAMMA_CONTROL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDisplaySurface(IDXGISurface*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDisplaySurfaceData(IDXGISurface*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFrameStatistics(DXGI_FRAME_STATISTICS*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDisplayModeList1(DXGI_FORMAT, UINT, UINT*, DXGI_MODE_DESC1*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindClosestMatchingMode1(const DXGI_MODE_DESC1*, DXGI_MODE_DESC1*, IUnknown*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDisplaySurfaceData1(IDXGIResource*) override { return E_NOTIMPL; }
    // Only DuplicateOutput1 is implemented; the older duplication entry point always fails.
    HRESULT STDMETHODCALLTYPE DuplicateOutput(IUnknown*, IDXGIOutputDuplication**) override { return E_NOTIMPL; }
    WINBOOL STDMETHODCALLTYPE SupportsOverlays() override { return FALSE; }
    HRESULT STDMETHODCALLTYPE CheckOverlaySupport(DXGI_FORMAT, IUnknown*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CheckOverlayColorSpaceSupport(DXGI_FORMAT, DXGI_COLOR_SPACE_TYPE, IUnknown*,
                                                            UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DuplicateOutput1(IUnknown*, UINT, UINT count, const DXGI_FORMAT* formats,
                                               IDXGIOutputDuplication** out) override {
        // Recorded before the failure check, so tests see what was asked even when duplication
        // fails.
        requestedFormats.assign(formats, formats + count);
        *out = nullptr;
        if (FAILED(duplicateResult)) return duplicateResult;
        duplication->AddRef();
        *out = duplication.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_OUTPUT_DESC1* d) override {
        if (descFails) return E_FAIL;
        *d = desc;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CheckHardwareCompositionSupport(UINT*) override { return E_NOTIMPL; }
};

// Hands out `outputs` by index. Past the end, EnumOutputs returns DXGI_ERROR_NOT_FOUND, which ends
// the engine's enumeration.
class FakeAdapter : public FakeObject<IDXGIAdapter1> {
public:
    std::vector<XComPtr<FakeOutput>> outputs;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDXGIObject) || iid == __uuidof(IDXGIAdapter) ||
            iid == __uuidof(IDXGIAdapter1)) {
            *out = static_cast<IDXGIAdapter1*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    FAKE_DXGI_OBJECT_METHODS
    HRESULT STDMETHODCALLTYPE EnumOutputs(UINT i, IDXGIOutput** out) override {
        *out = nullptr;
        if (i >= outputs.size()) return DXGI_ERROR_NOT_FOUND;
        outputs[i]->AddRef();
        *out = outputs[i].get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID, LARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1*) override { return E_NOTIMPL; }
};

// Only EnumAdapters1 works; the older EnumAdapters always returns E_NOTIMPL.
class FakeFactory : public FakeObject<IDXGIFactory1> {
public:
    std::vector<XComPtr<FakeAdapter>> adapters;
    // Returned by IsCurrent; setting it to FALSE reports the factory as stale.
    BOOL current = TRUE;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDXGIObject) || iid == __uuidof(IDXGIFactory) ||
            iid == __uuidof(IDXGIFactory1)) {
            *out = static_cast<IDXGIFactory1*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    FAKE_DXGI_OBJECT_METHODS
    HRESULT STDMETHODCALLTYPE EnumAdapters(UINT, IDXGIAdapter**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND, UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetWindowAssociation(HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateSwapChain(IUnknown*, DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateSoftwareAdapter(HMODULE, IDXGIAdapter**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT i, IDXGIAdapter1** out) override {
        *out = nullptr;
        if (i >= adapters.size()) return DXGI_ERROR_NOT_FOUND;
        adapters[i]->AddRef();
        *out = adapters[i].get();
        return S_OK;
    }
    WINBOOL STDMETHODCALLTYPE IsCurrent() override { return current; }
};

// The value every desktop pixel holds in the fakes: its desktop coordinates
// (exact in half floats), so any misplaced pixel shows.
inline Rgba DesktopPixel(int x, int y) {
    // For example, pixel (5, 7) holds (5, 7, 7, 1). The constant blue 7 tells a desktop pixel from
    // a cleared one.
    return Rgba{static_cast<float>(x), static_cast<float>(y), 7.0f, 1.0f};
}

// The frame texture of an output: the desktop in the output's scan-out
// orientation (the inverse of undoing the rotation).
inline XComPtr<ID3D11Texture2D> OutputTexture(const RECT& d, int rotation,
                                              const std::function<Rgba(int, int)>& desktop = DesktopPixel) {
    // Rotated cases swap the texture's width and height. Each lambda maps a texel (x, i) back to
    // the desktop point it shows.
    const int w = d.right - d.left, h = d.bottom - d.top;
    switch (rotation) {
    case DXGI_MODE_ROTATION_ROTATE90:
        // 90°: a 64x48 desktop at the origin gives a 48x64 texture whose texel (0, 0) shows
        // desktop (63, 0).
        return MakeTexture(h, w, [&](int x, int i) { return desktop(d.left + w - 1 - i, d.top + x); });
    case DXGI_MODE_ROTATION_ROTATE180:
        // 180°: texel (0, 0) shows desktop (63, 47) for the same 64x48 desktop.
        return MakeTexture(w, h, [&](int x, int i) { return desktop(d.left + w - 1 - x, d.top + h - 1 - i); });
    case DXGI_MODE_ROTATION_ROTATE270:
        // 270°: texel (0, 0) shows desktop (0, 47).
        return MakeTexture(h, w, [&](int x, int i) { return desktop(d.left + i, d.top + h - 1 - x); });
    default:
        // Covers identity and any unrecognised rotation value, with no remapping.
        return MakeTexture(w, h, [&](int x, int y) { return desktop(d.left + x, d.top + y); });
    }
}

// A fake system: one factory, its adapters and outputs, and the hooks that
// hand them (and the real test device) to Dxgi.
struct FakeSystem {
    XComPtr<FakeFactory> factory{new FakeFactory};
    // A failing value makes the createFactory hook return it without handing out the factory.
    HRESULT factoryResult = S_OK;
    // A failing value makes the createDevice hook return it before it touches the test device.
    HRESULT deviceResult = S_OK;
    // Counts every createFactory call, failed ones included. One engine Init followed by one
    // re-Init gives 2.
    int factoryCalls = 0;

    FakeAdapter& AddAdapter() {
        factory->adapters.emplace_back(new FakeAdapter);
        // The reference stays valid when the vector grows, because only the XComPtr moves and not
        // the adapter.
        return *factory->adapters.back().get();
    }
    // An output with a frame texture showing the desktop pattern.
    FakeOutput& AddOutput(FakeAdapter& adapter, const RECT& desktop, int rotation = DXGI_MODE_ROTATION_IDENTITY,
                          int colorSpace = 0) {
        adapter.outputs.emplace_back(new FakeOutput(desktop, rotation, colorSpace));
        FakeOutput& output = *adapter.outputs.back().get();
        // The duplication's texture is the desktop pattern in this output's scan-out orientation.
        output.duplication->texture = OutputTexture(desktop, rotation);
        return output;
    }
    DxgiHooks Hooks() {
        DxgiHooks hooks;
        // Both lambdas capture `this`, so the FakeSystem must outlive every Dxgi built from these
        // hooks. Each call adds one reference to the same factory.
        hooks.createFactory = [this](IDXGIFactory1** out) -> HRESULT {
            ++factoryCalls;
            *out = nullptr;
            if (FAILED(factoryResult)) return factoryResult;
            factory->AddRef();
            *out = factory.get();
            return S_OK;
        };
        // The adapter argument is ignored, and every adapter gets the one shared device. Returns
        // E_FAIL when no device could be made.
        hooks.createDevice = [this](IDXGIAdapter1*, ID3D11Device** device, ID3D11DeviceContext** context) -> HRESULT {
            if (FAILED(deviceResult)) return deviceResult;
            TestDevice& t = TestDevice::Get();
            if (!t) return E_FAIL;
            t.device->AddRef();
            t.context->AddRef();
            *device = t.device.get();
            *context = t.context.get();
            return S_OK;
        };
        return hooks;
    }
};

}  // namespace fakes
