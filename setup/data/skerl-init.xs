int g_firstInstall = 1;
int g_completed = 0;
int g_installing = 0;
int g_success = 0;
int g_silent = 0;
int g_update = 0;
int g_page = 0;
string g_prevFolder = "";
string LNK_FILE_NAME = "";
string PROG_GROUP_NAME = "";

string OnGetLanguage() { return GetRegStr64(REG_LANG_POS_HKCU); }

string NoEndBS(string path) { return RemoveEndBS(path); }

void DisableAutoUpdateAndFinish() {
  MessageBox(LANG("MSG_NOT_SUPPORT_OS_DISABLE_AUTO_UPDATE"));
  SetRegInt("HKCU/Software/Nimbrafocus/bCheckUpdate", 0);
  SetRegInt64("HKCU/Software/Nimbrafocus/bCheckUpdate", 0);
  OnSuccessExit();
}

void OnInit() {
  g_page = PAGE_1;
  // The command line first: a silent install is hidden before any question,
  // so the checks below end it with their exit codes without a box.
  string line = GetCommandLine();
  if (line == "/S") { HideWindow(); ShowMainWindow(0); g_silent = 1; }
  if (line == "/update" || line == "/auto") g_update = 1;
  if (GetLanguage() == "korean") { LNK_FILE_NAME = LNK_FILE_NAME_KOR; PROG_GROUP_NAME = PROG_GROUP_NAME_KOR; }
  else { LNK_FILE_NAME = LNK_FILE_NAME_ENG; PROG_GROUP_NAME = PROG_GROUP_NAME_ENG; }
  Hide(PAGE_2);
  Hide(CMD_ERROR_EXIT);
  Hide(BTN_FINISH);
  if (IsXPOrLess()) { MessageBox(LANG("MSG_NOT_SUPPORT_BELOW_WIN10")); DoExit(1); return; }
  g_prevFolder = GetRegStr64(REG_INST_POS);
  if (g_prevFolder == "") g_prevFolder = GetRegStr(REG_INST_POS);
  if (g_prevFolder != "") {
    SetInstallPath(NoEndBS(g_prevFolder));
    g_firstInstall = 0;
  } else {
    CheckBoxSetCheck(CHK_AUTO_REPORT, 1);
  }
  if (IsWin10OrLater() == 0) {
    if (g_prevFolder != "") { DisableAutoUpdateAndFinish(); return; }
    MessageBox(LANG("MSG_NOT_SUPPORT_BELOW_WIN10"));
    DoExit(902);
    return;
  }
  if (GetAccountType() != "Admin") {
    if (MessageBox(LANG("MSG_NEED_ADMIN_PRIVILEGE"), MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) == 6) { DoExit(1); return; }
  }
  SetText(STATIC_PACKING_DATE, GetPackingDate("%Y/%m/%d"));
  SetText(BTN_LANGUAGE, GetLanguageAsLocal());
  SetTitle(LANG("SETUP_TITLE"));
  SetText(CONTROLID_TARGET_PATH, NoEndBS(GetInstallPath()));
  if (GetRegInt64(REG_AUTO_REPORT) != 0) { Hide(CHK_AUTO_REPORT); CheckBoxSetCheck(CHK_AUTO_REPORT, 1); }
  if (GetLanguage() == "korean") LoadRTF(CONTROLID_LICENSE, "subfiles/License_kor.rtf");
  else LoadRTF(CONTROLID_LICENSE, "subfiles/License_eng.rtf");
  if (g_silent == 0 && g_update == 0) {
    if (GetBetaVersion() != 0)
      CheckVersionAsync("bin/VersionNo.ini", "Version", "BuildNo", URL_SERVER_VERSION_BETA, "Version", "BuildNo");
    else
      CheckVersionAsync("bin/VersionNo.ini", "Version", "BuildNo", URL_SERVER_VERSION, "Version", "BuildNo");
  }
}

void OnGUIInit() {
  if (g_silent || g_update) {
    Show(PAGE_2);
    Hide(PAGE_1);
    Hide(BTN_LANGUAGE);
    g_page = PAGE_2;
    OnPageChanged(PAGE_2);
    return;
  }
  if (GetPlatform() == "x86") {
    if (g_prevFolder != "") { DisableAutoUpdateAndFinish(); return; }
    MessageBox(LANG("MSG_NOT_SUPPORT_BELOW_WIN10"), 68);
    DoExit(909);
    return;
  }
  Show(PAGE_1);
}

SetEventHandler(SKINEVENT_ONINIT, "OnInit();");
SetEventHandler(SKINEVENT_ONGUIINIT, "OnGUIInit();");
