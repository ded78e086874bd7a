// Developer texts of syntax trees: expression texts for traces and the
// indented dump of a parsed program.
#include "script/XCode.h"

namespace {

std::wstring NameOf(const wchar_t* name) { return name ? name : L""; }
std::wstring TextOf(const XCodeExp* exp) { return exp ? exp->ToText() : std::wstring(); }

} // namespace

std::wstring XCodeExp::ToText() const
{
    switch (op) {
    case XOP_CONST:
        return constant.Describe();
    case XOP_VAR:
        // A member's text is its name alone, so only the first member shows.
        return left ? NameOf(name) + L"." + left->ToText() : NameOf(name);
    case XOP_ELEMENT:
        return NameOf(name) + L"[" + TextOf(left.get()) + L"]";
    case XOP_MEMBER:
        return NameOf(name);
    case XOP_CALL:
        return NameOf(name) + L"(" + (left ? left->ToText() : std::wstring(L"void")) + L")";
    case XOP_PRE_INC:
    case XOP_PRE_DEC:
        return std::wstring(XScriptOperatorName(op)) + L" " + TextOf(left.get());
    default:
        return L"(" + TextOf(left.get()) + L" " + XScriptOperatorName(op) + L" " + TextOf(right.get()) + L")";
    }
}

std::wstring XCodeExp::OperatorText() const
{
    switch (op) {
    case XOP_CONST:
        return constant.Describe();
    case XOP_VAR:
    case XOP_ELEMENT:
    case XOP_MEMBER:
        return NameOf(name);
    case XOP_CALL:
        return NameOf(name) + L"()";
    default:
        return XScriptOperatorName(op);
    }
}

std::wstring XCodeFuncDef::ToText() const
{
    std::wstring params_;
    for (const XCodeVarDecl* p = params.get(); p; p = p->NextDecl()) {
        if (!params_.empty())
            params_ += L",";
        params_ += std::wstring(XScriptKindName(p->valueKind)) + L" " + NameOf(p->name);
    }
    return std::wstring(XScriptKindName(returnKind)) + L" " + key + L"(" + params_ + L")";
}

std::wstring XCodeFor::ToText() const
{
    return L"for ( " + TextOf(init.get()) + L" ; " + TextOf(condition.get()) + L" ; " + TextOf(step.get()) + L" ) ";
}

void XCode::ToText(const XCode* first, const std::wstring& indent,
                   const std::function<void(const std::wstring&)>& out)
{
    const std::wstring in = indent + L"....";
    for (const XCode* node = first; node; node = node->next.get()) {
        switch (node->kind) {
        case XNODE_EMPTY:
            out(L";");
            break;
        case XNODE_LIST_HEAD:
            break;
        case XNODE_VARDECL: {
            auto* decl = static_cast<const XCodeVarDecl*>(node);
            out(in + L" " + XScriptKindName(decl->valueKind) + L" " + NameOf(decl->name) + L";");
            break;
        }
        case XNODE_EXP:
            out(in + L" " + static_cast<const XCodeExp*>(node)->ToText());
            break;
        case XNODE_STRUCTDEF: {
            auto* def = static_cast<const XCodeStructNode*>(node);
            out(in + L" struct " + (def->def ? def->def->name : std::wstring()) + L" {... };");
            break;
        }
        case XNODE_FUNCDEF: {
            auto* fn = static_cast<const XCodeFuncDef*>(node);
            out(in + L" " + fn->ToText());
            ToText(fn->body.get(), in, out);
            break;
        }
        case XNODE_BLOCK:
            out(in + L" {");
            ToText(static_cast<const XCodeBlock*>(node)->statements.get(), in, out);
            out(in + L" }");
            break;
        case XNODE_RETURN:
            out(in + L" return " + TextOf(static_cast<const XCodeReturn*>(node)->value.get()) + L";");
            break;
        case XNODE_BREAK:
            out(in + L" break;");
            break;
        case XNODE_IF: {
            auto* ifNode = static_cast<const XCodeIf*>(node);
            out(in + L" if (" + TextOf(ifNode->condition.get()) + L")  ");
            ToText(ifNode->thenStatement.get(), in, out);
            if (ifNode->elseStatement) {
                out(in + L" else ");
                ToText(ifNode->elseStatement.get(), in, out);
            }
            break;
        }
        case XNODE_FOR: {
            auto* forNode = static_cast<const XCodeFor*>(node);
            out(in + L" " + forNode->ToText() + L" ");
            ToText(forNode->body.get(), in, out);
            break;
        }
        default:
            break;
        }
    }
}
