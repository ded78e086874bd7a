#pragma once
// What the stand-in web-view library recorded (shared with the tests, which
// reach it through the library's StubState export).
#include <windows.h>

#include <string>
#include <vector>

class SWebViewCallback;

struct StubShot {
    std::wstring path;
    int format;
    int quality;
};

struct StubWebViewState {
    SWebViewCallback* callback = nullptr;
    HWND parent = nullptr;
    std::vector<RECT> moves;
    std::vector<std::wstring> navigations;
    std::vector<StubShot> shots;
    int backs = 0, forwards = 0, destroyed = 0;
    bool failNavigate = false;
    uint32_t lastError = 0;
};
using StubStateFn = StubWebViewState* (*)();
