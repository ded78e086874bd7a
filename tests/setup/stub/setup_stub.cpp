// A small real program image: the program part of the test packages, the PE
// file inside the BCJ2 archive and, started with "wait", a running program
// whose file is in use. "exit N" ends with exit code N; "marker PATH" writes
// its command line into the file PATH (proof that it was started); "window
// CLASS" keeps a hidden window of that class (as the program's tray window)
// and runs until the window is closed or its message loop is asked to end.
#include <windows.h>
#include <cstdlib>
#include <cstring>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcA(window, message, wParam, lParam);
}

int RunWindow(const char* windowClass) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = windowClass;
    if (!::RegisterClassA(&wc) ||
        !::CreateWindowExA(0, windowClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr))
        return 3;
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "window") == 0) return RunWindow(argv[2]);
    if (argc > 1 && std::strcmp(argv[1], "wait") == 0) ::Sleep(60000);
    if (argc > 2 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
    if (argc > 2 && std::strcmp(argv[1], "marker") == 0) {
        HANDLE f = ::CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return 2;
        const char* line = ::GetCommandLineA();
        DWORD written = 0;
        ::WriteFile(f, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
        ::CloseHandle(f);
    }
    return 0;
}
