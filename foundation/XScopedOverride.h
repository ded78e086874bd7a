#pragma once
// A scoped change of a process-wide table of calls (a folder's seams): the
// table as it was is put back when the object ends. Tests replace entries
// through operator->.
template <typename Table, Table& (*Get)()>
class XScopedOverride {
public:
    XScopedOverride() : saved_(Get()) {}
    ~XScopedOverride() { Get() = saved_; }
    XScopedOverride(const XScopedOverride&) = delete;
    XScopedOverride& operator=(const XScopedOverride&) = delete;
    Table* operator->() { return &Get(); }

private:
    Table saved_;
};
