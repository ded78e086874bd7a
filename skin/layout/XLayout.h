#pragma once
// The layout tree: one node per skin item, mirroring the control tree. A pass
// computes every node's rectangle in the host window's client coordinates
// and hands it to the node's target.
#include <windows.h>
#include <memory>
#include <vector>

#include "skin/layout/XAlignItem.h"
#include "skin/layout/XAlignTarget.h"

class XLayoutNode {
public:
    XLayoutNode(const XAlignSpec& spec, IXAlignTarget* target, XLayoutNode* parent);
    ~XLayoutNode();
    XLayoutNode(const XLayoutNode&) = delete;
    XLayoutNode& operator=(const XLayoutNode&) = delete;

    // Appends a child with a copy of spec; takes a reference on target.
    XLayoutNode* AddChild(const XAlignSpec& spec, IXAlignTarget* target);
    // Deletes the children, empties both rectangles and releases the target.
    void Clear();

    // The item's extent along one axis for the available size, margins
    // included (see CalcItemWidth/CalcItemHeight).
    int CalcWidth(int available) const;
    int CalcHeight(int available) const;

    XAlignSpec spec;
    std::vector<std::unique_ptr<XLayoutNode>> children;
    RECT rect{};    // placed rectangle
    RECT rowAcc{};  // the current row of stacked children, relative to the remaining rectangle
    IXAlignTarget* target = nullptr;
    XLayoutNode* parent = nullptr;
};

class XLayout {
public:
    XLayout() = default;
    ~XLayout() { Clear(); }
    XLayout(const XLayout&) = delete;
    XLayout& operator=(const XLayout&) = delete;

    // A new tree whose root is a "client" item without a target.
    void Init(int rtl);
    void Clear();
    // Adds an item under parent (the root when null); returns its node.
    XLayoutNode* AddItem(XLayoutNode* parent, const XAlignSpec& spec, IXAlignTarget* target);

    // Lays the whole tree out into (0, 0, width, height) or rect.
    void Arrange(int width, int height);
    void ArrangeRect(const RECT& rect);
    // Places node and its children. rem is the rectangle the node takes its
    // space from (shared with its later siblings); parentRect is the full
    // rectangle of its parent item. A measuring pass calls no SetRect and
    // leaves the placed rectangles as they were.
    void ArrangeNode(XLayoutNode* node, RECT& rem, const RECT& parentRect, bool measureOnly);

    XLayoutNode* Root() const { return root_.get(); }
    int IsRtl() const { return rtl_; }

private:
    // Measures the children of node into work (placed from the current rows).
    void MeasureChildren(XLayoutNode* node, RECT& work, const RECT& parentRect);

    std::unique_ptr<XLayoutNode> root_;
    int rtl_ = 0;
};

// The layout arithmetic, free of windows so tables can drive it.

// Extent of an item along x for the available width, margins included:
// the width (negative: available + width), a percentage of the available
// width (rounded to nearest; truncated in the setup build), clamped to
// min/max unless the size is fixed.
int CalcItemWidth(const XAlignSpec& spec, int available);
// The same along y; percentages always truncate.
int CalcItemHeight(const XAlignSpec& spec, int available);

// Where an item of one kind goes in the remaining rectangle rem of a parent
// whose full rectangle is parentRect; moves rem for the dock kinds. The
// stack kind needs the parent's row accumulator (rowAcc, may be null: the
// item is then not placed and false returned). Margins are not yet taken
// off.
bool PlaceByKind(const XAlignSpec& spec, int rtl, RECT& rem, const RECT& parentRect, RECT* rowAcc,
                 RECT& out);
