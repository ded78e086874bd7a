// A DLL of ours that the tests copy beside a program under a system DLL's
// name.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }
extern "C" __declspec(dllexport) int PlantedMarker() { return 4711; }
