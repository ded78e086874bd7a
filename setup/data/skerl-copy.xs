int CloseRunning(string cls) {
  if (CloseApp(cls, LANG("MSG_STILLRUN_EXIT_PROGRAM")) == 0) { DoExit(1); return 0; }
  if (FindWindow(cls) != 0) {
    Sleep(500);
    for (;;) {
      if (FindWindow(cls) == 0) break;
      // Silent: no one answers the question, and the program stays.
      if (g_silent) { DoExit(1); return 0; }
      if (MessageBox(LANG("MSG_STILLRUN_EXIT_PROGRAM"), MB_RETRYCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL) == 2) { DoExit(1); return 0; }
    }
  }
  return 1;
}

void OnBeforeExtract() {
  if (CloseRunning(APP_CLASS_NAME_TRAY_MAIN) == 0) return;
  if (CloseRunning(APP_CLASS_NAME_TRAY) == 0) return;
  if (CloseRunning(APP_CLASS_NAME) == 0) return;
  CloseRunning(APP_CLASS_NAME_OLD);
}

string ProgramTarget(string name, string platform) {
  if (GetPlatform() == platform) return GetInstallPath() + EXE_FILE_NAME;
  return "";
}

string OnOpenFileToWrite(string name) {
  if (name == "Nimbrafocus.x86.exe") return ProgramTarget(name, "x86");
  if (name == "Nimbrafocus.x64.exe") return ProgramTarget(name, "x64");
  if (name == "Nimbrafocus.a64.exe") return ProgramTarget(name, "ARM64");
  return GetInstallPath() + name;
}

void OnFailed(string text) {
  Show(CMD_ERROR_EXIT);
  SetFocusByID(CMD_ERROR_EXIT);
  SetText(STATIC_MESSAGE, text);
  g_completed = 1;
}

void OnSuccess() {
  string folder = GetInstallPath();
  string program = folder + EXE_FILE_NAME;
  SetText(STATIC_INSTALL_STATE, LANG("MSG_SUCCESS"));
  Show(BTN_FINISH);
  g_installing = 0;
  if (g_firstInstall) {
    string group = COMMON_PROGRAMS + "/" + PROG_GROUP_NAME;
    DigPath(group);
    CreateShortcut(group + "/" + LNK_FILE_NAME + ".lnk", program, "", LANG("SHORTCUT_LINK_DESCRIPTOIN"));
    CreateShortcut(COMMON_DESKTOPDIRECTORY + "/" + LNK_FILE_NAME + ".lnk", program, "", LANG("SHORTCUT_LINK_DESCRIPTOIN"));
  }
  string helper = folder + EMULATION_HELPER;
  if (IsFile(helper)) {
    ExecWait(helper, "/regieemulation " + EMULATION_HELPER);
    ExecWait(helper, "/regieemulation " + EXE_FILE_NAME);
  }
  string appPaths = "HKLM/Software/Microsoft/Windows/CurrentVersion/App Paths/" + EXE_FILE_NAME + "/";
  SetRegStr64(appPaths, program);
  SetRegStr64(appPaths + "Path", RemoveEndBS(folder));
  SetRegStr64(REG_INST_POS, RemoveEndBS(folder));
  SetRegInt64(REG_AUTO_REPORT, CheckBoxGetCheck(CHK_AUTO_REPORT));
  SetRegStr64(REG_LANG_POS_HKCU, GetLanguage());
  SetRegStr64(REG_LANG_POS_HKLM, GetLanguage());
  SetRegStr64(REG_UNINST_POS + "DisplayName", APP_NAME);
  SetRegStr64(REG_UNINST_POS + "UninstallString", '"' + folder + UNINSTALLER_EXE_NAME + '"');
  SetRegStr64(REG_UNINST_POS + "DisplayIcon", program);
  SetRegStr64(REG_UNINST_POS + "InstallLocation", RemoveEndBS(folder));
  SetRegStr64(REG_UNINST_POS + "Publisher", PUBLISHER);
  SetRegStr64(REG_UNINST_POS + "DisplayVersion", GetAppVersion());
  SetRegStr64(REG_UNINST_POS + "HelpLink", URL_HELP);
  SetRegStr64(REG_UNINST_POS + "URLInfoAbout", URL_ABOUT);
  SetRegInt64(REG_UNINST_POS + "NoModify", 1);
  SetRegInt64(REG_UNINST_POS + "NoRepair", 1);
  string configId = GetIniStr(folder + "config.ini", "SETTING", "config_id");
  string firstText = g_firstInstall;
  string timeText = GetTime();
  TouchURL(AGENT_NAME, URL_INSTALL_REPORT + "?name=nimbrafocus&configid=" + configId + "&ver=" + GetAppVersion() +
           "&lang=" + GetLanguage() + "&first=" + firstText + "&t=" + timeText);
  g_completed = 1;
  g_success = 1;
  if (g_update) { OnSuccessExit(); return; }
  if (g_silent) DoExit();
}
