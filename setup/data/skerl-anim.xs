int TIMER_SLIDE = 1;
int g_sliding = 0;

void StartSlide() {
  RECT r = GetRect(PAGE_1);
  RECT r2 = GetRect(PAGE_1);
  r2.left = r.right;
  r2.right = r.right + Width(r);
  SetRect(PAGE_2, r2);
  Show(PAGE_2);
  g_sliding = 1;
  SetTimer(TIMER_SLIDE, 10);
}

void OnTimer(int id) {
  if (id != TIMER_SLIDE) return;
  RECT area = GetRect(STATIC_PAGES);
  RECT r1 = GetRect(PAGE_1);
  RECT r2 = GetRect(PAGE_2);
  int w = Width(r2);
  r1.left = r1.left - 50; r1.right = r1.right - 50;
  r2.left = r2.left - 50; r2.right = r2.right - 50;
  if (r2.left <= area.left) {
    r2.left = area.left;
    r2.right = area.left + w;
    SetRect(PAGE_2, r2);
    KillTimer(TIMER_SLIDE);
    g_sliding = 0;
    Hide(PAGE_1);
    g_page = PAGE_2;
    OnPageChanged(PAGE_2);
    return;
  }
  SetRect(PAGE_1, r1);
  SetRect(PAGE_2, r2);
}

void OnSkinSize() {
  if (g_sliding) return;
  RECT area = GetRect(STATIC_PAGES);
  SetRect(g_page, area);
}

SetEventHandler(SKINEVENT_ONSIZE, "OnSkinSize();");
