#pragma once
// Binding the AVIF library: loaded at most once per process from the AVIF
// path of the codec configuration, its module kept in the codec singleton
// until exit. Each call hands out a new interface table that the caller owns
// (destroy it through slot 0). The module handle is read and stored without
// a lock: AVIF files are loaded and saved on the UI thread.
#ifndef NF_SETUP_BUILD
#include "image/IAvifCodec.h"

// The loading front end: while no module is loaded, the pre-load hook runs
// with the configured path before every attempt. Null when the library or
// its export is missing, or when "CreateAvif" refuses the configured version.
IAvifCodec* BindAvifForLoading();

// Saving: the hook runs only after a failed attempt, then the load is tried
// once more. "CreateAvif" gets the constant interface version.
IAvifCodec* BindAvifForSaving();

#endif  // NF_SETUP_BUILD
