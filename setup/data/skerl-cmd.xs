void OnPageChanged(int page) {
  if (page == PAGE_2) { g_installing = 1; StartInstall(); }
}

void BtnPageNext() {
  if (g_page != PAGE_1) return;
  if (SetInstallPath(GetText(CONTROLID_TARGET_PATH)) == 0) return;
  Hide(CONTROLID_TARGET_PATH);
  Hide(CONTROLID_LICENSE);
  Hide(BTN_LANGUAGE);
  StartSlide();
}

void BtnChangeFolder() {
  string folder = DoSelectFolder(GetText(CONTROLID_TARGET_PATH), LANG("MSG_SELECT_FOLDER"));
  if (folder != "") SetText(CONTROLID_TARGET_PATH, folder);
}

void OnEnterKey() {
  if (g_completed && g_success) { OnSuccessExit(); return; }
  if (g_page == PAGE_1) BtnPageNext();
}

void OnCheckVersion(int server, int local) {
  if (server > local) {
    if (MessageBox(LANG("MSG_NEWVERSION_FOUND"), MB_YESNO) == 6) { ShellExecute(URL_HOME); DoExit(0); }
  }
}

void OnSuccessExit() {
  HideWindow();
  RunNonElevated(GetInstallPath() + EXE_FILE_NAME, "");
  DoExit();
}
