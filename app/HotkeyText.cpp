// Key names and hotkey texts.
#include "app/HotkeyText.h"

#include "foundation/XLangTable.h"

namespace {

// One row of the key-name table: a virtual-key code and the text shown for it.
struct KeyName {
    int code;
    const wchar_t* name;
};

// Every code not listed gives the character whose code it is.
constexpr KeyName kKeyNames[] = {
    {1, L"LButton"}, {2, L"RButton"}, {3, L"Cancel"}, {4, L"MButton"}, {5, L"XButton1"}, {6, L"XButton2"},
    {8, L"Back"}, {9, L"Tab"}, {12, L"Clear"}, {13, L"Return"}, {16, L"Shift"}, {17, L"Control"}, {18, L"Menu"},
    {19, L"Pause"}, {20, L"Capital"}, {21, L"Kana"}, {23, L"Junja"}, {24, L"Final"}, {25, L"Hanja"},
    {27, L"Escape"}, {28, L"Convert"}, {29, L"Nonconvert"}, {30, L"Accept"}, {31, L"Modechange"}, {32, L"Space"},
    {33, L"Prior"}, {34, L"Next"}, {35, L"End"}, {36, L"Home"}, {37, L"Left"}, {38, L"Up"}, {39, L"Right"},
    {40, L"Down"}, {41, L"Select"}, {42, L"Print"}, {43, L"Execute"}, {44, L"Snapshot"}, {45, L"Insert"},
    {46, L"Delete"}, {47, L"Help"}, {91, L"LWin"}, {92, L"RWin"}, {93, L"Apps"}, {95, L"Sleep"}, {96, L"Num 0"},
    {97, L"Num 1"}, {98, L"Num 2"}, {99, L"Num 3"}, {100, L"Num 4"}, {101, L"Num 5"}, {102, L"Num 6"},
    {103, L"Num 7"}, {104, L"Num 8"}, {105, L"Num 9"}, {106, L"Multiply"}, {107, L"Add"}, {108, L"Separator"},
    {109, L"Subtract"}, {110, L"Decimal"}, {111, L"Divide"}, {144, L"Num Lock"}, {145, L"Scroll Lock"},
    {146, L"OEM_NEC_EQUAL"}, {147, L"OEM_FJ_MASSHOU"}, {148, L"OEM_FJ_TOUROKU"}, {149, L"OEM_FJ_LOYA"},
    {150, L"OEM_FJ_ROYA"}, {160, L"LSHIFT"}, {161, L"RSHIFT"}, {162, L"LCONTROL"}, {163, L"RCONTROL"},
    {164, L"LMENU"}, {165, L"RMENU"}, {166, L"BROWSER_BACK"}, {167, L"BROWSER_FORWARD"}, {168, L"BROWSER_REFRESH"},
    {169, L"BROWSER_STOP"}, {170, L"BROWSER_SEARCH"}, {171, L"BROWSER_FAVORITES"}, {172, L"BROWSER_HOME"},
    {173, L"VOLUME_MUTE"}, {174, L"VOLUME_DOWN"}, {175, L"VOLUME_UP"}, {176, L"MEDIA_NEXT_TRACK"},
    {177, L"MEDIA_PREV_TRACK"}, {178, L"MEDIA_STOP"}, {179, L"MEDIA_PLAY_PAUSE"}, {180, L"LAUNCH_MAIL"},
    {181, L"LAUNCH_MEDIA_SELECT"}, {182, L"LAUNCH_APP1"}, {183, L"LAUNCH_APP2"}, {186, L"OEM_1"},
    {187, L"OEM_PLUS"}, {188, L"OEM_COMMA"}, {189, L"OEM_MINUS"}, {190, L"OEM_PERIOD"}, {191, L"OEM_2"},
    {192, L"OEM_3"}, {219, L"OEM_4"}, {220, L"OEM_5"}, {221, L"OEM_6"}, {222, L"OEM_7"}, {223, L"OEM_8"},
    {225, L"OEM_AX"}, {226, L"OEM_102"}, {227, L"ICO_HELP"}, {228, L"ICO_00"}, {229, L"PROCESSKEY"},
    {230, L"ICO_CLEAR"}, {231, L"PACKET"}, {233, L"OEM_RESET"}, {234, L"OEM_JUMP"}, {235, L"OEM_PA1"},
    {236, L"OEM_PA2"}, {237, L"OEM_PA3"}, {238, L"OEM_WSCTRL"}, {239, L"OEM_CUSEL"}, {240, L"OEM_ATTN"},
    {241, L"OEM_FINISH"}, {242, L"OEM_COPY"}, {243, L"OEM_AUTO"}, {244, L"OEM_ENLW"}, {245, L"OEM_BACKTAB"},
    {246, L"Attn"}, {247, L"Crsel"}, {248, L"Exsel"}, {249, L"Ereof"}, {250, L"Play"}, {251, L"Zoom"},
    {252, L"Noname"}, {253, L"Pa1"}, {254, L"Oem_clear"},
};

}  // namespace

std::wstring GetKeyName(int virtualKey) {
    // The function keys are consecutive codes, so they are named by offset rather than by table
    // rows; VK_F1 + 11 gives "F12".
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24) return L"F" + std::to_wstring(virtualKey - VK_F1 + 1);
    // Linear search over the table, first match wins; the table is small and this runs only when a
    // text is built.
    for (const KeyName& k : kKeyNames)
        if (k.code == virtualKey) return k.name;
    // An unlisted code becomes one character of that code; 65 (the A key) gives "A", 83 gives "S".
    return std::wstring(1, static_cast<wchar_t>(virtualKey));
}

// Modifiers are always written in the order Ctrl, Shift, Alt, whatever their bit order, and the
// key comes last. For 0x653, the bits 0x200 and 0x400 are set and the low byte is 0x53, so the
// text is "Ctrl+Alt+S".
std::wstring GetHotkeyText(int word) {
    std::wstring text;
    // The "+" goes only between parts, so a word with no modifier gives just the key name.
    auto add = [&text](const std::wstring& part) {
        if (!text.empty()) text += L"+";
        text += part;
    };
    if (word & 0x200) add(L"Ctrl");
    if (word & 0x100) add(L"Shift");
    if (word & 0x400) add(L"Alt");
    // Only the low byte names the key. Bits other than 0x100, 0x200 and 0x400 above it are
    // ignored.
    add(GetKeyName(word & 0xFF));
    return text;
}

std::wstring FormatLangText(const wchar_t* key, int hotkeyWord) {
    // The temporary hotkey text lives until the end of the full expression, so its c_str() stays
    // valid for the whole call.
    return GetLangTable().GetTextWithArg(key, GetHotkeyText(hotkeyWord).c_str());
}
