// Ids of the about box, the web-page capture, print and update dialogs
// (res/WebDialogs.rc). Plain defines: the resource compiler reads this file,
// and the shipped "resource.h" carries it for the language table. Several
// names may share one control number (the dialogs differ).
#ifndef NF_APP_WEB_RESOURCE_H
#define NF_APP_WEB_RESOURCE_H

#define IDD_ABOUTBOX                102
#define IDD_AUTO_BROWSER            133
#define IDD_PRINT                   134
#define IDD_UPDATE                  139
#define IDD_UPDATE_SETTING          140

// About box (102).
#define IDC_STATIC_WEBVIEW          1016
#define IDC_STATIC_VERSION          1020
#define IDC_BTN_HOME                1041

// Web-page capture (133).
#define IDC_BTN_GO                  1002
#define IDC_EDIT_URL                1003
#define IDC_STATIC_STATUS           1005
#define IDC_BTN_CAPTURE_PAGE        1009
#define IDC_BTN_BACK                1011
#define IDC_BTN_FORWARD             1014
#define IDC_BTN_OPEN_FOLDER         1058

// Print (134).
#define IDC_COMBO_PRINTERS          1003
#define IDC_BTN_PRINTER_PROPERTY    1005
#define IDC_BTN_PRINT               1007
#define IDC_GROUP_PRINTER           1010
#define IDC_STATIC_CANVAS           1013
#define IDC_CHK_ROTATE              1016
#define IDC_CHK_FIT_IN              1021
#define IDC_BTN_CLOSE               1023
#define IDC_STATIC_ZOOM             1026
#define IDC_STATIC_MARGIN_L         1029
#define IDC_STATIC_MARGIN_T         1031
#define IDC_STATIC_MARGIN_R         1033
#define IDC_STATIC_MARGIN_B         1035
#define IDC_STATIC_COPIES           1037
#define IDC_COMBO_ZOOM              1038
#define IDC_COMBO_MARGIN_L          1040
#define IDC_COMBO_MARGIN_T          1042
#define IDC_COMBO_MARGIN_R          1044
#define IDC_COMBO_MARGIN_B          1046
#define IDC_COMBO_COPIES            1049

// Update (139) and update setting (140).
#define IDC_STATIC_MESSAGE1         1002
#define IDC_STATIC_MESSAGE2         1005
#define IDC_BTN_UPDATE_SETTING      1011
#define IDC_STATIC_NOTICE           1029
#define IDC_CHK_DO_UPDATE_CHECK     1030

#endif
