#pragma once
// The settings dialog's state the application tests set: the page the next
// dialog opens on.
#include <windows.h>

#include "app/CSettingDlg.h"

class CSettingDlgTestPeer {
public:
    static UINT& lastPage() { return CSettingDlg::lastPage_; }
};
