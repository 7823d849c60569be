#pragma once
// A set of the values of a small enumeration (at most 64), as the accounting link's
// settings and module sets are kept.
#include <QtGlobal>
#include <initializer_list>

namespace adk {

template <class E>
class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> values)
    {
        for (E v : values)
            m_bits |= bit(v);
    }

    constexpr bool contains(E v) const { return (m_bits & bit(v)) != 0; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr EnumSet& insert(E v) { m_bits |= bit(v); return *this; }
    constexpr EnumSet& remove(E v) { m_bits &= ~bit(v); return *this; }
    constexpr bool operator==(const EnumSet&) const = default;

private:
    static constexpr quint64 bit(E v) { return quint64(1) << unsigned(v); }
    quint64 m_bits = 0;
};

} // namespace adk
