/*
 * Owns a heap array of doubles: sizing zeroes it, assignment replaces it with a deep copy, and
 * destruction frees it.
 */
#include "recognition/classify/Vector.h"

#include <algorithm>

CVector::CVector(int n)
{
    if (n > 0) {
        m_size = n;
        m_values = new double[size_t(n)]();
    }
}

CVector::~CVector()
{
    delete[] m_values;
}

void CVector::Assign(const CVector& other)
{
    // Self-assignment would otherwise free the values before copying them.
    if (&other == this)
        return;
    delete[] m_values;
    m_values = nullptr;
    m_size = other.m_size;
    if (m_size > 0) {
        m_values = new double[size_t(m_size)];
        std::copy(other.m_values, other.m_values + m_size, m_values);
    }
}
