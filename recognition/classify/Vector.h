#pragma once
// The feature vector handed to every glyph classifier.

#include "platform/core/Object.h"

#include <cstdint>

class CVector : public CObject
{
public:
    CVector() = default;
    // n values, all 0; a negative n gives an empty vector.
    explicit CVector(int n);
    ~CVector() override;
    CVector(const CVector&) = delete;
    CVector& operator=(const CVector&) = delete;
    CVector(CVector&& other) noexcept : m_size(other.m_size), m_values(other.m_values)
    {
        other.m_size = 0;
        other.m_values = nullptr;
    }

    void Assign(const CVector& other);
    // The caller keeps 0 <= i < GetSize().
    double GetAt(int i) const { return m_values[i]; }
    void SetAt(int i, double value) { m_values[i] = value; }
    int GetSize() const { return m_size; }
    const double* GetData() const { return m_values; }
    double* GetData() { return m_values; }

private:
    std::int32_t m_size = 0;
    double* m_values = nullptr;
};
