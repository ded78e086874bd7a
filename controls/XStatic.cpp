// The static control: images by index, colour, text-only areas, the opaque scan.
#include "controls/XStatic.h"

#include <typeinfo>

#include "controls/BuildTraits.h"
#include "controls/XButton.h"
#include "controls/XControlUtil.h"
#include "foundation/XXmlNode.h"
#include "skin/layout/XLayout.h"
#include "skin/source/XSkinCreateParam.h"
#include "skin/image/XSkinDrawMode.h"
#include "skin/values/XSkinError.h"
#include "skin/values/XSkinValues.h"
#include "skin/core/XXSkin.h"

XStatic::XStatic(XSkinCreateParam* createParams) : AControlBase(createParams) {}

XStatic::~XStatic() {
    Content().Destroy();
    Composition().Destroy();
}

// The old size is taken before the base class stores the new rect, so RerenderAfterResize can
// compare the two.
int XStatic::SetRect(const RECT* newRect) {
    const int oldW = Rect().right - Rect().left, oldH = Rect().bottom - Rect().top;
    const int result = AControlBase::SetRect(newRect);
    RerenderAfterResize(*this, oldW, oldH);
    return result;
}

void XStatic::Reset() {
    AControlBase::Reset();
    // This forgets the recorded render inputs too, so RenderIsCurrent answers false until the next
    // successful Render.
    colour_ = -1;
    current_.reset();
    for (auto& image : images_) image.reset();
    drawType_ = 0;
    imageIndex_ = 0;
    renderedSet_ = false;
    rendered_ = XStaticRenderInputs{};
}

bool XStatic::LoadImages(XAlignSpec* spec) {
    for (auto& image : images_) image.reset();
    current_.reset();
    // All nine images load with the same frame kind, derived from the ImageType draw mode.
    const int kind = ImageKindForDrawMode(drawType_);
    const uint32_t background = ControlImageBackground(*this);
    for (int i = 0; i < 9; ++i) {
        // Empty slots are skipped. The first image that fails ends the load with false; images
        // loaded before it stay.
        if (names_[i].empty()) continue;
        images_[i] =
            LoadControlImage(*this, names_[i], kind, Common().resizeImageWithDpi, background, lines_[i], columns_[i]);
        if (!images_[i]) return false;
    }
    // Index 0 is shown after every load; OnFontOrDpiChanged restores another index afterwards.
    current_ = images_[0];
    if (current_ && spec) {
        if (widthFromImage_) spec->width = static_cast<float>(current_->width);
        if (heightFromImage_) spec->height = static_cast<float>(current_->height);
    }
    return true;
}

bool XStatic::LoadAttributes(const XXmlNode* element, XAlignSpec* spec) {
    if (!AControlBase::LoadAttributes(element, spec)) return false;
    if (!element) return true;
    const XSkinCreateParam& p = *CreateParams();
    std::wstring v;
    auto read = [&](const wchar_t* name) { return p.ReadAttribute(element, name, &v); };

    imageIndex_ = 0;
    // The static starts as drawing nothing and disabled. Each attribute below that gives it
    // something to draw clears the flag, and Enable is read near the end.
    SetDrawsNothing(true);
    StoreEnabled(0);
    if (read(L"Color")) {
        colour_ = static_cast<int32_t>(ParseColor(v.c_str()));
        SetOpaque(true);
        SetDrawsNothing(false);
    }
    for (int i = 0; i < 9; ++i) {
        names_[i].clear();
        // -1 marks a slot that has no source position.
        lines_[i] = columns_[i] = -1;
    }
    if (read(L"ImageType") && !ParseImageDrawMode(v.c_str(), &drawType_)) {
        ReportError(kSkinErrPropertyValue, L"ImageType", v.c_str(), element->line, element->column);
        return false;
    }
    // In a right-to-left skin ImageRTL wins; when it is absent, Image is read instead.
    if (p.rtl && read(L"ImageRTL")) names_[0] = v;
    else if (read(L"Image")) names_[0] = v;
    // "default" selects the built-in static image, drawn in fill-frame mode.
    if (names_[0] == L"default") {
        names_[0] = L"static_default";
        drawType_ = kDrawFillFrame;
    }
    const int align = spec ? spec->align : kAlignNone;
    if (!names_[0].empty()) {
        lines_[0] = element->line;
        columns_[0] = element->column;
        // The image sets the size only along an axis that the alignment does not stretch and that
        // the layout left at -1. A top or bottom item therefore never takes its width from the
        // image.
        if (spec && align != kAlignTop && align != kAlignBottom && spec->width == -1.0f) widthFromImage_ = 1;
        if (spec && align != kAlignLeft && align != kAlignRight && spec->height == -1.0f) heightFromImage_ = 1;
        SetDrawsNothing(false);
    }
    static const wchar_t* const kNames[] = {L"Image2", L"Image3", L"Image4", L"Image5",
                                            L"Image6", L"Image7", L"Image8", L"Image9"};
    for (int i = 1; i < 9; ++i) {
        if (!read(kNames[i - 1])) continue;
        names_[i] = v;
        lines_[i] = element->line;
        columns_[i] = element->column;
    }
    if (!LoadImages(spec)) return false;
    if (spec) {
        // This fallback applies only to sizes still -1 after the images loaded: 30 pixels at 96
        // DPI, so 30 * 144 / 96 = 45 at 144 DPI.
        const float natural = static_cast<float>(30 * Dpi() / 96);
        if (spec->width == -1.0f && align != kAlignTop && align != kAlignBottom) spec->width = natural;
        if (spec->height == -1.0f && align != kAlignLeft && align != kAlignRight) spec->height = natural;
    }
    // Both builds: the installer's title bar is a static that drags its window.
    if (read(L"NcHitTest")) SetNcHitTest(ParseHitTest(v.c_str(), p.rtl != 0));
    // Statics take the mouse from here on, unless the skin disabled them.
    std::wstring unused;
    // This replaces the 0 stored above; without an Enable attribute the static is enabled.
    StoreEnabled(p.ReadAttribute(element, L"Enable", &unused) ? ParseBool(unused.c_str()) : 1);
    const bool hasBorder = p.ReadAttribute(element, L"BorderWidth", &unused);
    if (Common().alpha != 255 || Common().blur != 0 || hasBorder || Text()) SetDrawsNothing(false);
    // With no image, no colour and no border, only text is left to draw.
    if (!current_ && colour_ == -1 && !hasBorder) SetTextOnly(true);
    return true;
}

void XStatic::OnFontOrDpiChanged() {
    AControlBase::OnFontOrDpiChanged();
    const int index = imageIndex_;
    if (!LoadImages(LayoutNode() ? &LayoutNode()->spec : nullptr)) return;
    // The index shown before the reload comes back if its image loaded again; otherwise the static
    // falls back to the first image.
    if (index > 0 && index < 9 && images_[index]) current_ = images_[index];
    else imageIndex_ = 0;
    Render(0);
}

uint32_t XStatic::ClearValue() const {
    if (!xbuild::kControlClearColour) return 0;
    return Common().hasClearColor ? Common().clearColor : DefaultClearValue(CreateParams());
}

XStaticRenderInputs XStatic::RenderInputs() const {
    XStaticRenderInputs in;
    in.look = ControlLook(*this, current_, drawType_, ClearValue());
    in.colour = colour_;
    // The system colour is sampled now, so a change of that colour makes RenderIsCurrent answer
    // false.
    in.colourShown = colour_ < -1 ? ::GetSysColor(-colour_) : 0u;
    in.alpha = Common().alpha;
    in.drawsNothing = DrawsNothing() ? 1 : 0;
    return in;
}

bool XStatic::RenderIsCurrent() {
    // A derived class always answers false because it draws more than these inputs describe. The
    // answer is also false until a Render has succeeded on an existing content buffer.
    return typeid(*this) == typeid(XStatic) && renderedSet_ && Content().pixels && rendered_ == RenderInputs();
}

int XStatic::Render(int) {
    // This is cleared first, so a Render that draws nothing (no buffer) leaves no record behind.
    renderedSet_ = false;
    const int rendered = RenderContent();
    if (rendered) {
        rendered_ = RenderInputs();
        renderedSet_ = true;
    }
    return rendered;
}

int XStatic::RenderContent() {
    if (!Content().pixels) return 0;
    const int w = Rect().right - Rect().left, h = Rect().bottom - Rect().top;
    const RECT area{0, 0, w, h};
    // A 32-bit tile copies every pixel of the area: nothing to clear under it.
    const bool tiledWhole = current_ && drawType_ == kDrawTile && current_->bpp == 32 && Content().bpp == 32 &&
                            current_->width > 0 && current_->height > 0;
    if (current_) {
        // Under an image the area is cleared to 0 unless a 32-bit tile will overwrite every pixel
        // anyway.
        if (!tiledWhole) Content().FillRect(area, 0);
    } else if (colour_ != -1) {
        // Negative values other than -1 are system colours at index -colour_. The top byte is
        // forced to opaque.
        const uint32_t c = colour_ < 0 ? ::GetSysColor(-colour_) : static_cast<uint32_t>(colour_);
        Content().FillRect(area, c | 0xFF000000u);
    } else {
        Content().FillRect(area, ClearValue());
    }
    if (current_) {
        bool drawn = false;
        // The vector path is tried first when the build has it; a false result falls back to the
        // bitmap draw mode.
        if constexpr (xbuild::kStaticVectorImages) drawn = DrawVectorImage(w, h);
        if (!drawn) DrawBitmapByMode(drawType_, *current_, Content(), w, h);
        bool all = Common().alpha == 255 && !DrawsNothing() && w > 0 && h > 0 && Content().bpp == 32 &&
                   Content().width >= w && Content().height >= h;
        // Tiles copied whole and fully opaque make the area opaque: a tile
        // smaller than the area is the shorter scan. Otherwise the area is scanned.
        bool tileOpaque = false;
        // Scanning the tile is enough only when the tile is smaller than the area: a 16x16 tile on
        // a 200x100 area checks 256 pixels instead of 20000.
        if (all && tiledWhole && int64_t{current_->width} * current_->height < int64_t{w} * h) {
            tileOpaque = true;
            for (int y = 0; tileOpaque && y < current_->height; ++y)
                tileOpaque = RowOpaque(current_->Row(y), current_->width);
        }
        // Otherwise every row of the area is scanned, and the scan stops at the first row that is
        // not opaque.
        for (int y = 0; all && !tileOpaque && y < h; ++y) all = RowOpaque(Content().Row(y), w);
        SetOpaque(all);
    }
    // The border is drawn last, over whatever the branches above drew.
    DrawControlBorder(*this, Content(), w, h);
    return 1;
}

int XStatic::SetState(int index) {
    // Valid indices are 0 through 8, and the slot must hold a loaded image; otherwise this returns
    // 0 and changes nothing.
    if (index < 0 || index > 8 || !images_[index]) return 0;
    imageIndex_ = index;
    current_ = images_[index];
    Render(0);
    InvalidateSelf();
    return 1;
}
