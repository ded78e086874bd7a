// Face names of the system fonts that skins may name instead of a face.
#include "skin/text/XSkinFontNames.h"
#include <windows.h>

std::wstring GetIconTitleFontName() {
    LOGFONTW lf{};
    if (::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0) && lf.lfFaceName[0])
        return lf.lfFaceName;
    return L"System";
}

std::wstring GetDefaultGuiFontName(int* height) {
    LOGFONTW lf{};
    HGDIOBJ stock = ::GetStockObject(DEFAULT_GUI_FONT);
    if (!stock) stock = ::GetStockObject(SYSTEM_FONT);
    if (stock && ::GetObjectW(stock, sizeof(lf), &lf) > 0) {
        if (height) *height = lf.lfHeight;
        return lf.lfFaceName;
    }
    if (height) *height = 0;
    return L"System";
}
