/*
 * Init creates the DXGI factory through the hooks, lists every adapter and hands them to
 * CreateOutputs. CreateOutputs makes one D3D11 device per adapter that has desktop outputs, and a
 * duplication for each output that offers IDXGIOutput6. GetOutput hands out copies of the
 * resulting list. ReleaseAll empties the list and drops the factory, after which Init may run
 * again. Unless tests supply their own hooks, the factory and device functions are bound from the
 * system folder on first use.
 */
#include "capture/Dxgi.h"

#include "foundation/XSysUtil.h"
#include "foundation/XTrace.h"

namespace {

using CreateFactoryFn = HRESULT(WINAPI*)(REFIID, void**);
using CreateDeviceFn = decltype(&D3D11CreateDevice);

// Bound once; the modules stay loaded for the life of the process, as the
// devices and duplications made from them may.
template <typename Fn>
Fn BindSystemFunction(const wchar_t* module, const char* name) {
    return GetProcAs<Fn>(LoadSystemLibrary(module), name);
}

HRESULT SystemCreateFactory(IDXGIFactory1** factory) {
    static const CreateFactoryFn create = BindSystemFunction<CreateFactoryFn>(L"dxgi.dll", "CreateDXGIFactory1");
    // When dxgi.dll or its export cannot be had, E_NOTIMPL makes Init report the factory as
    // unavailable.
    if (!create) return E_NOTIMPL;
    return create(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(factory));
}

HRESULT SystemCreateDevice(IDXGIAdapter1* adapter, ID3D11Device** device, ID3D11DeviceContext** context) {
    static const CreateDeviceFn create = BindSystemFunction<CreateDeviceFn>(L"d3d11.dll", "D3D11CreateDevice");
    if (!create) return E_NOTIMPL;
    // Because an adapter is given, the driver type must be unknown. A null feature-level list asks
    // for the runtime's defaults.
    return create(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, device, nullptr,
                  context);
}

// The desktop outputs of one adapter.
std::vector<XComPtr<IDXGIOutput>> AttachedOutputs(IDXGIAdapter1* adapter) {
    std::vector<XComPtr<IDXGIOutput>> outputs;
    // Enumeration stops at the first failure, which after the last output is DXGI_ERROR_NOT_FOUND.
    // Outputs not attached to the desktop are skipped.
    for (UINT i = 0;; ++i) {
        XComPtr<IDXGIOutput> output;
        if (FAILED(adapter->EnumOutputs(i, output.put())) || !output) break;
        DXGI_OUTPUT_DESC desc{};
        if (SUCCEEDED(output->GetDesc(&desc)) && desc.AttachedToDesktop) outputs.push_back(std::move(output));
    }
    return outputs;
}

}  // namespace

DxgiHooks DxgiHooks::System() {
    return DxgiHooks{SystemCreateFactory, SystemCreateDevice};
}

Dxgi::Dxgi(DxgiHooks hooks) : hooks_(std::move(hooks)) {}

Dxgi::~Dxgi() {
    factory_.reset();
    outputs_.clear();
}

CaptureError Dxgi::Init() {
    // A second Init is refused until ReleaseAll has emptied both the factory and the outputs.
    if (factory_ || !outputs_.empty()) return CAPTURE_E_UNAVAILABLE;
    if (!hooks_.createFactory || FAILED(hooks_.createFactory(factory_.put())) || !factory_) {
        // The factory is reset so that a failed call leaves HasFactory false and Init can be tried
        // again.
        factory_.reset();
        return CAPTURE_E_UNAVAILABLE;
    }
    std::vector<XComPtr<IDXGIAdapter1>> adapters;
    for (UINT i = 0;; ++i) {
        XComPtr<IDXGIAdapter1> adapter;
        if (FAILED(factory_->EnumAdapters1(i, adapter.put())) || !adapter) break;
        adapters.push_back(std::move(adapter));
    }
    outputs_ = CreateOutputs(adapters);
    // Adapters without attached outputs add nothing. When no duplication results, the caller is
    // told to fall back to GDI.
    return outputs_.empty() ? CAPTURE_E_NO_OUTPUT : CAPTURE_OK;
}

std::vector<DxgiOutput> Dxgi::CreateOutputs(const std::vector<XComPtr<IDXGIAdapter1>>& adapters) {
    // Duplications are offered half floats first, then 8-bit BGRA.
    static const DXGI_FORMAT kFormats[] = {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_B8G8R8A8_UNORM};
    std::vector<DxgiOutput> result;
    for (const XComPtr<IDXGIAdapter1>& adapter : adapters) {
        if (!adapter) continue;
        std::vector<XComPtr<IDXGIOutput>> outputs = AttachedOutputs(adapter.get());
        if (outputs.empty()) continue;

        XComPtr<ID3D11Device> device;
        XComPtr<ID3D11DeviceContext> context;
        // A device failure on any adapter discards every output built so far, so Init returns
        // CAPTURE_E_NO_OUTPUT rather than a partial set.
        if (!hooks_.createDevice || FAILED(hooks_.createDevice(adapter.get(), device.put(), context.put())) ||
            !device || !context)
            return {};

        for (const XComPtr<IDXGIOutput>& output : outputs) {
            XComPtr<IDXGIOutput6> output6;
            if (FAILED(output->QueryInterface(__uuidof(IDXGIOutput6), output6.putVoid())) || !output6) continue;
            DXGI_OUTPUT_DESC1 desc{};
            if (FAILED(output6->GetDesc1(&desc))) continue;
            XComPtr<IDXGIOutputDuplication> duplication;
            const HRESULT hr = output6->DuplicateOutput1(device.get(), 0, 2, kFormats, duplication.put());
            // Reaching the system limit on concurrent duplications is logged and ends the whole
            // build with no outputs. Other failures only skip that output.
            if (hr == DXGI_ERROR_NOT_CURRENTLY_AVAILABLE) {
                XTrace(L"[Nimbrafocus] DXGI가 최대 동시 중복 애플리케이션 수 제한(기본값 4)에 도달한 경우입니다. "
                       L"따라서 호출하는 애플리케이션은 다른 애플리케이션이 닫히기 전까지 데스크톱 중복 "
                       L"인터페이스를 만들 수 없습니다.");
                return {};
            }
            if (FAILED(hr) || !duplication) continue;

            // Prime the duplication: the first frame after creation is
            // often stale, whatever this returns.
            DXGI_OUTDUPL_FRAME_INFO info{};
            XComPtr<IDXGIResource> resource;
            // The result is ignored; the resource is dropped before the frame is released.
            duplication->AcquireNextFrame(0, &info, resource.put());
            resource.reset();
            duplication->ReleaseFrame();

            result.push_back(DxgiOutput{device, context, output6, std::move(duplication)});
        }
    }
    return result;
}

void Dxgi::ReleaseAll() {
    while (!outputs_.empty()) {
        // Any frame still held is released before its duplication is destroyed.
        if (outputs_.front().duplication) outputs_.front().duplication->ReleaseFrame();
        outputs_.erase(outputs_.begin());
    }
    factory_.reset();
    ::Sleep(100);
}

bool Dxgi::IsCurrent() {
    // False after ReleaseAll, and false once the adapters have changed since the factory was made.
    return factory_ && factory_->IsCurrent();
}

bool Dxgi::GetOutput(size_t index, DxgiOutput& out) {
    if (index >= outputs_.size()) return false;
    // A copy, so the caller holds its own references to the device, context and duplication.
    out = outputs_[index];
    return true;
}
