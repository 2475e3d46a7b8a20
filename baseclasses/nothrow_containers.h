// Containers that the module grows while it runs, which report a failed growth instead of throwing.
// With memory short, a thrown bad_alloc needs memory of its own: the runtime's exception path then
// fails, and throws again, until the stack is gone. So nothing in the module throws on a failed
// allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

// A growable array of default-constructible, movable elements.
template <class T>
class NoThrowVector
{
public:
    NoThrowVector() = default;
    // Neither copied nor moved (the deleted copy declares no move): moved from, the counts would stay.
    NoThrowVector(const NoThrowVector &) = delete;
    NoThrowVector &operator=(const NoThrowVector &) = delete;

    // False when the room could not be had; the elements are kept either way.
    bool Reserve(size_t cItems)
    {
        if (cItems <= m_cCapacity)
            return true;
        std::unique_ptr<T[]> pItems(new (std::nothrow) T[cItems]);
        if (!pItems)
            return false;
        // Never more than cItems, which the capacity test above ensures: said again for the compiler.
        for (size_t i = 0; i < m_cItems && i < cItems; ++i)
            pItems[i] = std::move(m_pItems[i]);
        m_pItems = std::move(pItems);
        m_cCapacity = cItems;
        return true;
    }
    // False, and value not taken, when the array could not grow.
    bool PushBack(T &&value)
    {
        if (m_cItems == m_cCapacity && !Reserve(m_cCapacity != 0 ? m_cCapacity * 2 : 8))
            return false;
        m_pItems[m_cItems++] = std::move(value);
        return true;
    }
    // The last element goes back to a default one (a reference it held is given up now).
    void PopBack() { m_pItems[--m_cItems] = T{}; }

    size_t Size() const { return m_cItems; }
    bool Empty() const { return m_cItems == 0; }
    T &Back() { return m_pItems[m_cItems - 1]; }
    T &operator[](size_t i) { return m_pItems[i]; }
    const T &operator[](size_t i) const { return m_pItems[i]; }
    T *begin() { return m_pItems.get(); }
    T *end() { return m_pItems.get() + m_cItems; }

private:
    std::unique_ptr<T[]> m_pItems;
    size_t m_cItems = 0;
    size_t m_cCapacity = 0;
};

// A set of non-null pointers (open addressing, at most half full).
class NoThrowPointerSet
{
public:
    NoThrowPointerSet() = default;
    // Neither copied nor moved, as NoThrowVector.
    NoThrowPointerSet(const NoThrowPointerSet &) = delete;
    NoThrowPointerSet &operator=(const NoThrowPointerSet &) = delete;

    bool Contains(const void *p) const
    {
        return m_pSlots && m_pSlots[SlotOf(m_pSlots.get(), m_cSlots, p)] == p;
    }
    // False when the set could not grow; p is then not in it.
    bool Insert(const void *p)
    {
        if ((m_cItems + 1) * 2 > m_cSlots && !Grow())
            return false;
        const void *&slot = m_pSlots[SlotOf(m_pSlots.get(), m_cSlots, p)];
        if (slot != p)
        {
            slot = p;
            ++m_cItems;
        }
        return true;
    }

private:
    // The slot that holds p, or the empty one where it would go.
    static size_t SlotOf(const void *const *pSlots, size_t cSlots, const void *p)
    {
        size_t i = (reinterpret_cast<std::uintptr_t>(p) >> 3) * 2654435761u & (cSlots - 1);
        while (pSlots[i] != nullptr && pSlots[i] != p)
            i = (i + 1) & (cSlots - 1);
        return i;
    }
    bool Grow()
    {
        const size_t cSlots = m_cSlots != 0 ? m_cSlots * 2 : 64;
        std::unique_ptr<const void *[]> pSlots(new (std::nothrow) const void *[cSlots]());
        if (!pSlots)
            return false;
        for (size_t i = 0; i < m_cSlots; ++i)
        {
            if (m_pSlots[i] != nullptr)
                pSlots[SlotOf(pSlots.get(), cSlots, m_pSlots[i])] = m_pSlots[i];
        }
        m_pSlots = std::move(pSlots);
        m_cSlots = cSlots;
        return true;
    }

    std::unique_ptr<const void *[]> m_pSlots;
    size_t m_cSlots = 0;   // a power of two
    size_t m_cItems = 0;
};
