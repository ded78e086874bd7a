// Ids of the settings dialog, its tab skin and its four pages
// (res/SettingDialogs.rc, Skin\skin_setting_tab.xml). Plain defines: the
// resource compiler reads this file, and the shipped "resource.h" carries it
// for the language table. Pages share control numbers.
#ifndef NF_APP_SETTING_RESOURCE_H
#define NF_APP_SETTING_RESOURCE_H

#define IDD_SETTING                 104
#define IDD_SETTING_SHORTCUT        136
#define IDD_SETTING_GENERAL         137
#define IDD_SETTING_ETC             138
// Dialog numbers 139 and 140 belong to the update dialogs in WebResource.h, so the language page
// takes 142; a new dialog must not reuse any dialog number listed in either header.
#define IDD_SETTING_LANGUAGE        142

// Names the tab skin refers to.
#define CMD_SETTINGTAB_GENERAL      32868
#define CMD_SETTINGTAB_SHORTCUT     32870
#define CMD_SETTINGTAB_ETC          32893
#define CMD_SETTING_INIT            32957
#define STATIC_DLG_AREA             32967
// None of these tab numbers matches a command in resource.h, and a new one should also stay clear
// of those.
#define CMD_SETTINGTAB_LANGUAGE     32973

// General page (137).
#define IDC_STATIC_FORMAT           1004
// The format radios are 1006, 1008 and 1012, which is not a contiguous run, because the path label
// 1010 lies between them.
#define IDC_RADIO_FORMAT_PNG        1006
#define IDC_RADIO_FORMAT_JPG        1008
#define IDC_STATIC_TARGET_PATH      1010
#define IDC_RADIO_FORMAT_AUTO       1012
#define IDC_STATIC_EDITOR           1017
#define IDC_EDIT_TARGET_PATH        1018
#define IDC_BTN_SET_TARGET_PATH     1019
#define IDC_EDIT_EDITOR             1022
#define IDC_BTN_SET_EDITOR          1023
// Pages share control numbers, so a number names a control only together with its page: 1026 is
// also the capture description and the miscellaneous page's label, and 1027 and 1028 repeat the
// same way. A new id needs to be unique only within its own page.
#define IDC_STATIC_GENERAL          1026
#define IDC_BTN_SET_EDITOR_FAST     1027
#define IDC_CHK_ALWAYS_ON_TOP       1028
#define IDC_CHK_QUANT_PNG           1029
#ifndef IDC_CHK_DO_UPDATE_CHECK
#define IDC_CHK_DO_UPDATE_CHECK     1030
#endif
#define IDC_CHK_CAPTURE_CURSOR      1032
#define IDC_CHK_ESC_EXIT            1034
#define IDC_CHK_MOVE_TO_TRAY_WHEN_EXIT 1054
#define IDC_CHK_STARTUP_PROGRAM     1055

// Hotkey page (136).
#define IDC_HK_CAPTURE              1024
#define IDC_STATIC_SHORTCUT         1025
#define IDC_SHORTCUTDESC_CAPTURE    1026
#define IDC_HK_CLIPBOARD            1027
#define IDC_SHORTCUTDESC_CLIPBOARD  1028
#define IDC_HK_EDITOR               1029
#define IDC_SHORTCUTDESC_EDITOR     1030
#define IDC_HK_FIND                 1031
#define IDC_SHORTCUTDESC_FIND       1032
#define IDC_HK_SEL_CAP              1033
#define IDC_SHORTCUTDESC_SELCAP     1034
#define IDC_HK_PRINT                1035
#define IDC_SHORTCUTDESC_PRINT      1036
#define IDC_CHK_ALARM_REG_SHORTCUT_FAIL 1037
#define IDC_CHK_ENABLE_SHORTCUT     1038
// From 1027 to 1036 each hotkey n has its description at n+1, but the Show pair puts the
// description first.
#define IDC_SHORTCUTDESC_SHOW       1056
#define IDC_HK_SHOW                 1057

// Miscellaneous page (138).
#define IDC_STATIC_ETC              1026
#define IDC_STATIC_JPEG_QUALITY     1027
#define IDC_EDIT_JPEG_QUALITY       1028
#define IDC_CHK_COPY2CLIPBOARD_WHEN_CAPTURE 1032
#define IDC_CHK_CAPTURE_USE_DXGI_WHEN_HDR_ON 1033
#define IDC_STATIC_SEL_CAP_OPERATION 1038
#define IDC_CHK_CAPTURE_WHEN_FIND   1039
// These ids are consecutive, so choice n (0 to 2) is 1040 + n.
#define IDC_RADIO_SELCAP_0          1040
#define IDC_RADIO_SELCAP_1          1041
#define IDC_RADIO_SELCAP_2          1042
// The HDR format radios are 1050 and 1052, and the check box 1051 lies between them.
#define IDC_RADIO_HDR_FORMAT_JXR    1050
#define IDC_CHK_SAVE_SDR_AND_HDR_WHEN_HDR_ON 1051
#define IDC_RADIO_HDR_FORMAT_AVIF   1052
#define IDC_STATIC_HDR_MODE         1053

// Language page (142).
#define IDC_COMBO_LANGUAGE          1061
#define IDC_STATIC_LANGUAGE         1063
#define IDC_EDIT_LANGUAGE           1065

#endif
