// Resource and command ids of the program. Plain defines: the resource
// compiler reads this file, and the build ships a flat copy of it (with the
// capture dialogs' ids) as "resource.h" beside the program, where the
// language table reads the names of dialog, menu and control ids.
#ifndef NF_APP_RESOURCE_H
#define NF_APP_RESOURCE_H

#include "capture/CaptureResource.h"
#include "app/WebResource.h"
#include "app/SettingResource.h"

// Resources. Menus, accelerators and dialogs share numbers; the language
// table accepts several names for one id.
#define IDR_MAINFRAME               128
#define IDC_ACCEL                   133
#define IDR_MENU_TRAY               141
#define IDR_MENU_SIZE               131
#define IDR_MENU_ETC                135
#define IDR_MENU_MAIN               137
#define IDR_MENU_RECENT             139
#define IDR_MENU_FIND_WINDOW        140

// Commands of the tray window.
#define CMD_CLOSE                   32782
#define CMD_ABOUT                   32798
#define CMD_SETTING                 32801
#define CMD_QUIT                    32952
#define CMD_SHOW                    32954
#define CMD_HOTKEY                  32959

// Commands of the main window (buttons, menus, accelerators, hotkeys).
#define CMD_CAPTURE                 32780
#define CMD_MAX                     32784
#define CMD_MIN                     32786
#define CMD_CLIPBOARD               32793
#define CMD_OPEN_FOLDER             32794
#define CMD_EDITOR                  32795
#define CMD_SET_SIZE                32803
#define CMD_SIZE_300X200            32804
#define CMD_SIZE_320X240            32805
#define CMD_SIZE_640X480            32806
#define CMD_SIZE_800X600            32807
#define CMD_SIZE_1024X768           32808
#define CMD_FIND_TARGET             32819
#define CMD_ETC                     32823
#define CMD_CAP_FULLSCREEN          32824
#define CMD_CAP_WEBPAGE             32826
#define CMD_HOMEPAGE                32827
#define CMD_MAIN_MENU               32829
#define CMD_PIN                     32831
#define CMD_KEY_CAPTURE             32833
#define CMD_KEY_CLIPBOARD           32835
#define CMD_KEY_EDITOR              32837
#define CMD_COUNTDOWN               32842
#define CMD_PRINT                   32844
#define CMD_CONT_CAP                32849
#define CMD_STOP_CONT_CAP           32851
#define CMD_CONT_CAP_DEC            32857
#define CMD_CONT_CAP_INC            32859
#define CMD_SEL_CAP                 32863
#define CMD_RELOAD_SKIN             32894
#define CMD_TOGGLE_SKIN_MODE        32897
#define CMD_SIZE_USER_INPUT         32900
#define CMD_SIZE_100                32902
#define CMD_SIZE_200                32903
#define CMD_SIZE_300                32904
#define CMD_SIZE_400                32905
#define CMD_SIZE_500                32906
#define CMD_SIZE_600                32907
#define CMD_SIZE_700                32908
#define CMD_SIZE_800                32909
#define CMD_SIZE_900                32910
#define CMD_SIZE_1000               32911
#define CMD_SIZE_400X300            32913
#define CMD_SIZE_480X360            32914
#define CMD_SIZE_512X384            32915
#define CMD_SIZE_576X432            32916
#define CMD_SIZE_640X360            32917
#define CMD_SIZE_1280X720           32918
#define CMD_SIZE_800X480            32919
#define CMD_VERSION_INFO            32930
#define CMD_SIZE_USER               32933
#define CMD_FORCE_UPDATE_CHECK      32934
#define CMD_OPEN_RECENT             32939
#define CMD_EDITOR_RECENT           32940
#define CMD_FIND_WINDOW             32941
#define CMD_CONT_CAP_START          32965
#define CMD_TOGGLE_SKIN_MODE_R      32971

#endif
