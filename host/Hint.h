#pragma once
// CHint: what changed, passed with a document's update of its views.

#include "platform/core/Object.h"
#include "platform/core/Types.h"

class CHint : public CObject
{
public:
    explicit CHint(DWORD code) : m_code(code) {}
    DWORD GetCode() const { return m_code; }

private:
    DWORD m_code;
};
