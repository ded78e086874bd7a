#pragma once
// Builds a layout tree from skin XML for the layout tests: every element is
// read with the layout attribute reader and added with a recording target
// named after its ID attribute.
#include <windows.h>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/XXmlDoc.h"
#include "skin/layout/XLayout.h"
#include "skin/layout/XLayoutAttributes.h"
#include "tests/skin/RectTestUtil.h"
#include "tests/skin/SkinTestContext.h"

// One SetRect as a target saw it.
struct LayoutCall {
    std::wstring id;
    RECT rect;
};

// Records its SetRect calls into a shared log and answers `answer`.
class RecordingTarget : public IXAlignTarget {
public:
    RecordingTarget(std::wstring id, std::vector<LayoutCall>* log) : id_(std::move(id)), log_(log) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // owned by the tree fixture
    int SetRect(const RECT* rect) override {
        log_->push_back({id_, *rect});
        return answer;
    }
    ULONG refs = 0;
    int answer = 1;

private:
    std::wstring id_;
    std::vector<LayoutCall>* log_;
};

class LayoutTestTree {
public:
    // Parses xml, "<Body>" with the items inside, and adds them; false when
    // the XML or a layout attribute is bad.
    bool Build(const wchar_t* xml) {
        layout.Init(context.param.rtl);
        if (!doc.ParseText(xml)) return false;
        const XXmlNode* body = FindBody(doc);
        if (!body) return false;
        for (auto& item : body->children) {
            if (!Add(nullptr, *item)) return false;
        }
        return true;
    }
    XLayoutNode* Node(const std::wstring& id) { return nodes.at(id); }
    RecordingTarget& Target(const std::wstring& id) { return *targets.at(id); }
    RECT Rect(const std::wstring& id) { return Node(id)->rect; }

    // Declared before the layout: the tree releases them when it goes.
    std::map<std::wstring, std::unique_ptr<RecordingTarget>> targets;
    SkinTestContext context;
    std::vector<LayoutCall> log;
    XLayout layout;

private:
    static const XXmlNode* FindBody(const XXmlNode& node) {
        if (node.type == kXmlNodeElement && node.name == L"Body") return &node;
        for (auto& child : node.children) {
            if (const XXmlNode* found = FindBody(*child)) return found;
        }
        return nullptr;
    }

    bool Add(XLayoutNode* parent, const XXmlNode& element) {
        if (element.type != kXmlNodeElement) return true;
        XAlignSpec spec;
        if (!LoadLayoutAttributes(context, &spec, &element)) return false;
        spec.ZeroUnsetPlacement();
        std::wstring id;
        element.GetAttribute(L"ID", &id);
        auto& target = targets[id];
        target = std::make_unique<RecordingTarget>(id, &log);
        XLayoutNode* node = layout.AddItem(parent, spec, target.get());
        nodes[id] = node;
        for (auto& child : element.children) {
            if (!Add(node, *child)) return false;
        }
        return true;
    }

    XXmlDoc doc;
    std::map<std::wstring, XLayoutNode*> nodes;
};
