#pragma once
// XStatic: a picture or text area with up to nine exchangeable images, a
// colour or a border. The base of the group box and the splitter (and of
// the scroll container). UI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "controls/XControlUtil.h"
#include "skin/core/AControlBase.h"
#include "skin/image/XSkinBitmap.h"

// What a static's Render draws from: while these stay the same, the
// content holds the same drawing.
struct XStaticRenderInputs {
    XControlLook look;
    int32_t colour = -1;
    uint32_t colourShown = 0;  // a system colour as it is now
    int32_t alpha = 255;
    uint8_t drawsNothing = 0;
    bool operator==(const XStaticRenderInputs&) const = default;
};

class XStatic : public AControlBase, public IXSkinStatic {
public:
    explicit XStatic(XSkinCreateParam* params);
    ~XStatic() override;

    int SetRect(const RECT* rect) override;
    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    void Reset() override;
    void OnFontOrDpiChanged() override;
    int Render(int flags) override;
    // The static's own drawing only: a class that draws more answers false.
    bool RenderIsCurrent() override;
    int SetState(int index) override;
    int GetState() override { return imageIndex_; }
    IXSkinStatic* AsStatic() override { return this; }

    // ---- IXSkinStatic ----
    void SetImageIndex(int index) override { SetState(index); }

    int DrawType() const { return drawType_; }
    int32_t Colour() const { return colour_; }
    // The Color attribute's value form (0x00BBGGRR, -1 none, other negatives
    // system colours); shown from the next Render.
    void SetColour(int32_t colour) { colour_ = colour; }
    const XSkinBitmap* CurrentImage() const { return current_.get(); }

protected:
    // Loads the nine images; false with the error reported.
    bool LoadImages(XAlignSpec* spec);
    // The clear value without image and colour.
    uint32_t ClearValue() const;
    // What Render would draw from now.
    XStaticRenderInputs RenderInputs() const;
    // Render's drawing (Render records what it drew from).
    int RenderContent();
    // A stretched SVG image rendered again at w x h (not resampled) and
    // copied to the content; false when the image is no such one or cannot
    // be rendered. Main program only (XStaticVector.cpp).
    bool DrawVectorImage(int w, int h);

    int32_t colour_ = -1;  // -1 none; other negatives: system colour -index
    std::shared_ptr<XSkinBitmap> current_;
    int32_t drawType_ = 0;
    std::wstring names_[9];
    int32_t lines_[9] = {};
    int32_t columns_[9] = {};
    uint8_t widthFromImage_ = 0;
    uint8_t heightFromImage_ = 0;
    int32_t imageIndex_ = 0;
    std::shared_ptr<XSkinBitmap> images_[9];
    // A vector image rendered at the control's size, kept for the next
    // render of the same image at the same size.
    XBitmap sharp_;
    std::shared_ptr<XSkinBitmap> sharpOf_;
    int32_t sharpWidth_ = 0, sharpHeight_ = 0;
    // What the last Render drew from.
    XStaticRenderInputs rendered_;
    bool renderedSet_ = false;
};
