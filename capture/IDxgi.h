#pragma once
// The DXGI factory with its duplicated outputs, as the DXGI engine uses it.
#include <vector>

#include "capture/CaptureError.h"
#include "capture/DxgiOutput.h"
#include "foundation/XOwners.h"

class IDxgi {
public:
    virtual ~IDxgi() = default;
    // 0; CAPTURE_E_UNAVAILABLE when already initialised or the factory
    // cannot be made; CAPTURE_E_NO_OUTPUT when no output can be duplicated.
    virtual CaptureError Init() = 0;
    // Releases the frames, outputs and factory, then sleeps 100 ms.
    virtual void ReleaseAll() = 0;
    // False without a factory, else the factory's IsCurrent.
    virtual bool IsCurrent() = 0;
    // False when the index is not below the count; else a copy of the record.
    virtual bool GetOutput(size_t index, DxgiOutput& out) = 0;
    // The duplicated desktop outputs of the adapters, in order.
    virtual std::vector<DxgiOutput> CreateOutputs(const std::vector<XComPtr<IDXGIAdapter1>>& adapters) = 0;
};
