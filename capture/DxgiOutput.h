#pragma once
// One duplicated output: the adapter's device and immediate context (shared by
// that adapter's outputs), the output and its duplication. Copying adds
// references; destruction releases them in reverse order (duplication,
// output, context, device).
#include <d3d11.h>
#include <dxgi1_6.h>

#include "foundation/XOwners.h"

struct DxgiOutput {
    XComPtr<ID3D11Device> device;
    XComPtr<ID3D11DeviceContext> context;
    XComPtr<IDXGIOutput6> output;
    XComPtr<IDXGIOutputDuplication> duplication;
};
