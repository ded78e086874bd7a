#pragma once
// XComboBox: a button that opens the skin engine's drop-down list under
// itself, takes its items from Data child elements, shows the picked item
// as its text and notifies the host with WM_XSKINNOTIFY_COMBOBOX_CHANGED.
// Main and setup builds alike. UI thread only.
#include <memory>
#include <string>
#include <vector>

#include "controls/XButton.h"
#include "skin/ui/XSkinListWnd.h"

class XComboBox : public XButton, public IXSkinComboBox {
public:
    explicit XComboBox(XSkinCreateParam* params);
    ~XComboBox() override;

    bool LoadAttributes(const XXmlNode* element, XAlignSpec* spec) override;
    void Reset() override;
    int OnLButtonUp(POINT point, int nonClient) override;
    void LoadData(const XXmlNode* element) override;

    // The list's pick (IXSkinComboBox).
    void OnListSelect(int index) override { OnItemSelected(index); }
    void OnItemSelected(int index);

    const std::vector<std::wstring>& Items() const { return items_; }
    int Selected() const { return selected_; }
    int ListHeight() const { return listHeight_; }
    XSkinListWnd* List() const { return list_.get(); }

private:
    std::unique_ptr<XSkinListWnd> list_;
    int32_t listHeight_ = 100;
    int32_t selected_ = -1;
    std::vector<std::wstring> items_;
};
