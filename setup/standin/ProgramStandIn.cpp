// Takes the main program's place in setup packages built where the program
// itself is not built (the 32-bit tree): it only says what it is.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    if (commandLine && commandLine[0]) return 0;
    ::MessageBoxW(nullptr, L"This is a stand-in for the Nimbrafocus program.", L"Nimbrafocus", MB_OK);
    return 0;
}
