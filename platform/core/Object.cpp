/*
 * Answers class identity by walking chains of static class records, and creates objects through
 * the function pointer a record carries. Registrars add records to one mutex-guarded list, which
 * FromName searches by name.
 */
#include "platform/core/Object.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<const CRuntimeClass*> classes;
};

Registry& registry()
{
    // Built on first call, so registrars running during static initialization find it ready
    // whatever the order of the source files.
    static Registry r;
    return r;
}

} // namespace

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // The walk starts at the class itself, so a class counts as derived from itself. Records are
    // compared by address, not by name.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == base)
            return TRUE;
    }
    return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className)
{
    if (!className)
        return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // With duplicate names the one registered first wins.
    for (const CRuntimeClass* c : r.classes) {
        if (std::strcmp(c->m_lpszClassName, className) == 0)
            return c;
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* className)
{
    const CRuntimeClass* c = FromName(className);
    // FromName has released the mutex by now, so the new object's constructor may look up classes
    // itself.
    return c ? c->CreateObject() : nullptr;
}

namespace vl {

RuntimeClassRegistrar::RuntimeClassRegistrar(const CRuntimeClass* cls)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes.push_back(cls);
}

} // namespace vl
