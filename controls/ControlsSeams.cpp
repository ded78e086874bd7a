// The real calls behind the controls' test seams.
#include "controls/ControlsSeams.h"

// The default createWindow passes the control id as the HMENU argument, which Windows takes as the
// child window's id.
ControlsSeamTable::ControlsSeamTable()
    : createWindow([](DWORD exStyle, const wchar_t* className, DWORD style, HWND parent, UINT id,
                      HINSTANCE instance) {
          return ::CreateWindowExW(exStyle, className, nullptr, style, 0, 0, 0, 0, parent,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance, nullptr);
      }) {}

// Built on first use and shared by the whole process.
ControlsSeamTable& ControlsSeams() {
    static ControlsSeamTable table;
    return table;
}
