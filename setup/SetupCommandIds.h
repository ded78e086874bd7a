#pragma once
// Command ids of the setup window: the accelerator table 109 and the skin's
// buttons send them as WM_COMMAND. Also read by the resource script.
#define IDI_SETUP_ICON 8
#define IDR_SETUP_ACCEL 109

#define ID_SETUP_ESCAPE 32771        // the Esc key
#define CMD_EXIT 32776
#define ID_SETUP_START_INSTALL 32778  // posted by StartInstall@v
#define ID_SETUP_ENTER 32779          // the Enter key
#define CMD_PREV 32782
#define CMD_NEXT 32784
#define CMD_CANCEL 32786
#define ID_SETUP_APPLY_LANGUAGE 32794
#define CMD_MINIMIZE 32796
#define ID_SETUP_RELOAD 32797  // Ctrl+R
#define CMD_ERROR_EXIT 32800
#define CMD_SELECT_LANG 32802
