//{{NO_DEPENDENCIES}}
// Ids of the language-table test dialogs and menu (read by windres and, at
// run time, as the id table).
//
#define IDD_TRANSLATE                   100
#define IDC_LABEL                       1001
#define IDC_CHECK                       1002
#define IDC_COMBO                       1003
#define IDC_KEEP                        1004
#define IDC_ALIAS_A                     1005
#define IDC_ALIAS_B                     1005
#define IDC_MULTI                       1007
#define _IDC_HIDDEN                     1008

// Next default values for new objects
//
#ifdef APSTUDIO_INVOKED
#ifndef APSTUDIO_READONLY_SYMBOLS
#define _APS_NEXT_RESOURCE_VALUE        102
#define IDC_AFTER_STOP                  1006
#endif
#endif
