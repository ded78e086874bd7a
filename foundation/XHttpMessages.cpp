/*
 * Defines the downloader's message ids by registering each name, so every process registering the
 * same name receives the same value.
 */
#include "foundation/XHttpMessages.h"

const UINT WM_XHTTP_START = ::RegisterWindowMessageW(L"WM_XHTTP_START");
const UINT WM_XHTTP_PROGRESS = ::RegisterWindowMessageW(L"WM_XHTTP_PROGRESS");
const UINT WM_XHTTP_COMPLETE = ::RegisterWindowMessageW(L"WM_XHTTP_COMPLETE");
const UINT WM_XHTTP_ERR = ::RegisterWindowMessageW(L"WM_XHTTP_ERR");
const UINT WM_XHTTP_ERR_SYS = ::RegisterWindowMessageW(L"WM_XHTTP_ERR_SYS");
