// Interpreter throughput: statements executed per second by a loop-heavy
// script (the shape of skin timer handlers: int arithmetic, array elements,
// struct members, a script function call and string building).
#include <windows.h>

#include <cstdio>

#include "script/XScript.h"

namespace {

class NullHost : public IXScriptCallback {
public:
    int CallFunc(const wchar_t*, XScriptValue**, int, XScriptValue*) override { return 0; }
    void Print(const wchar_t*) override {}
    void Debug(const wchar_t*) override {}
    void OnError(const wchar_t* text) override { std::fwprintf(stderr, L"%ls\n", text); }
};

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) {
    return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

// Each pass of the loop body executes kStatementsPerPass statements: the
// block, its eight expression statements and the if, plus the loop's
// condition and step.
constexpr int kPasses = 200000;
constexpr int kStatementsPerPass = 12;

const wchar_t kSetup[] =
    L"struct P { int x; int y; };\n"
    L"int clamp(int v) { if (v > 1000) return v - 1000; return v; }\n"
    L"int i; int s; int a[16]; P p; string t;\n";

const wchar_t kLoop[] =
    L"for (i = 0; i < 200000; i++) {\n"
    L"  s = s + i;\n"
    L"  s = clamp(s);\n"
    L"  a[i / 20000] = a[i / 20000] + 1;\n"
    L"  p.x = p.x + 2;\n"
    L"  p.y = p.x * 3;\n"
    L"  s += p.y;\n"
    L"  s = s - p.y;\n"
    L"  if (s == 7) t = \"n\" + s;\n"
    L"  t = \"\";\n"
    L"}\n";

}  // namespace

int main() {
    NullHost host;
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);

    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        XScript script;
        script.callback = &host;
        if (!script.Run(kSetup)) {
            std::printf("setup failed: 0x%x\n", script.GetLastError());
            return 1;
        }
        QueryPerformanceCounter(&t0);
        int ok = script.Run(kLoop);
        QueryPerformanceCounter(&t1);
        if (!ok) {
            std::printf("loop failed: 0x%x\n", script.GetLastError());
            return 1;
        }
        double s = Seconds(t0, t1, freq);
        if (s < best) best = s;
    }
    double statements = double(kPasses) * kStatementsPerPass;
    std::printf("script_run: %d passes, %.0f statements in %.3f s (best of 5)\n", kPasses, statements, best);
    std::printf("script_run: %.2f million statements/s, %.0f passes/s\n", statements / best / 1e6, kPasses / best);
    return 0;
}
