// Script of the sample skin: an init handler, a timer and a fade.
void OnSampleInit() { sampleInits = sampleInits + 1; }
void OnTimer(int id) { sampleTicks = sampleTicks + 1; KillTimer(id); }
void StartTicking() { SetTimer(9, 5); }
void FadeCheck() { AlphaHide(IDC_SAMPLE_CHECK, 128); }
SetEventHandler(SKINEVENT_ONINIT, "OnSampleInit();");
