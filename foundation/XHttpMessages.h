#pragma once
// The downloader's registered window messages, registered during static
// initialisation. wParam is the request id unless said otherwise.
//   WM_XHTTP_START        lParam: Content-Length, -1 when unknown
//   WM_XHTTP_PROGRESS     lParam: bytes received so far (32-bit)
//   WM_XHTTP_COMPLETE     lParam: 1 success, 0 failure; always the last message.
//                         Multi-source: wParam = chosen index << 16 | id & 0xFFFF
//   WM_XHTTP_ERR          lParam: error code
//   WM_XHTTP_ERR_SYS      lParam: system error of the preceding WM_XHTTP_ERR
//   WM_XHTTP_MULTI_CHOSEN lParam: index 0-4 of the chosen source
#include <windows.h>

extern const UINT WM_XHTTP_START;
extern const UINT WM_XHTTP_PROGRESS;
extern const UINT WM_XHTTP_COMPLETE;
extern const UINT WM_XHTTP_ERR;
extern const UINT WM_XHTTP_ERR_SYS;
#ifndef NF_SETUP_BUILD
extern const UINT WM_XHTTP_MULTI_CHOSEN;
#endif
