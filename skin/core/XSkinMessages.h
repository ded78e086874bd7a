#pragma once
// The window messages the skin engine registers: notifications posted to a
// skin's host window and the work items of a skin's message-only window.
#include <windows.h>

// Registered values, 0 until RegisterXSkinMessages ran.
extern UINT WM_XSKINNOTIFY_COMBOBOX_CHANGED;   // (combo box id, 0)
extern UINT WM_XSKINNOTIFY_LISTBOX_SELCHANGE;  // (list box id, 0)
extern UINT WM_XSKINNOTIFY_LISTBOX_MOUSECLICK; // (list box id, 2)
extern UINT WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM; // (list box id, 0)
extern UINT WM_XSKINNOTIFY_SLIDER_CHANGING;    // (slider id, dragged part)
extern UINT WM_XSKINNOTIFY_SLIDER_CHANGED;     // (slider id, dragged part)
extern UINT WM_XSKINNOTIFY_MOUSEOVER;          // (control id, 0)
extern UINT WM_XSKINNOTIFY_MOUSELEAVE;         // (control id, 0)
extern UINT WM_XSKIN_INVALIDATE;               // message-only window: repaint the dirty list
// Message-only window: deliver the queued command ids. Registered as
// "WM_XSKIN_PROCESSPOSTCOMMAND" (the setup program: "WM_XSKIN_PROCESSCOMMAND").
extern UINT WM_XSKIN_PROCESSPOSTCOMMAND;
extern UINT WM_XSKIN_INVALIDATEALIGN;          // message-only window: re-layout queue
extern UINT WM_XSKIN_PROCESS_NEXTPOPUPMENU;    // message-only window: open the next menu
extern UINT WM_XSKIN_KEYUP_NOTIFY;             // registered only

constexpr int kXSkinMessageCount = 13;

// The thirteen names in registration order.
const wchar_t* const* XSkinMessageNames();

// Registers the thirteen messages in order and keeps their values.
void RegisterXSkinMessages();
