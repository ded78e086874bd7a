#pragma once
// One output's copied part of a capture: the staging texture (in the output's
// own, possibly rotated, orientation) with what is needed to place it.
#include <d3d11.h>
#include <dxgi.h>

#include "foundation/XOwners.h"

struct DxgiFrame {
    XComPtr<ID3D11Device> device;
    XComPtr<ID3D11DeviceContext> context;
    XComPtr<ID3D11Texture2D> staging;
    float sdrWhiteLevel = 200.0f;  // nits
    RECT part{};                   // of the capture rectangle, desktop coordinates
    int rotation = DXGI_MODE_ROTATION_IDENTITY;
};
