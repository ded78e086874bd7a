#pragma once
// The built-in images every skin can name: drawn ones ("button_default",
// "button_menu", "groupbox") and PNG files carried in the program
// ("checkbox_on_default", "checkbox_off_default", "static_default").
#include <cstddef>
#include <cstdint>

class XBitmap;
struct XSkinCreateParam;

// PNG bytes of the carried images (XSkinDefaultImagesData.cpp, written by
// tools/make_skin_default_images.py).
extern const unsigned char kCheckboxOnDefaultPng[];
extern const size_t kCheckboxOnDefaultPngSize;
extern const unsigned char kCheckboxOffDefaultPng[];
extern const size_t kCheckboxOffDefaultPngSize;
extern const unsigned char kStaticDefaultPng[];
extern const size_t kStaticDefaultPngSize;

// Four push-button states (normal, hot, pressed, disabled) side by side:
// with visual styles on (and a Button theme) the theme draws them on
// transparent white; otherwise one-pixel outlines in system colours on the
// button face. The setup program always uses the system colours.
void DrawThemedDefaultImage(const XSkinCreateParam* params, XBitmap& bitmap);

// Draws a built-in image by its exact name into `bitmap`. False when the
// name is not a drawn image or the bitmap cannot be created.
bool DrawBuiltInImage(const wchar_t* name, const XSkinCreateParam* params, XBitmap& bitmap, bool* known);

// The PNG bytes of a carried image by its exact name, or null.
const unsigned char* FindBuiltInPng(const wchar_t* name, size_t* size);
