#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace LumarekDataModel {

// The elements of an objects array: a vector that counts the changes made to it, so that what the
// array keeps beside it (an index of ids) can tell whether it still describes the list. Everything
// that can change the list, non-const element access included, counts as a change. The count never
// goes back, not even by assignment, so an index taken at one count is never taken for another list.
template <class P>
class ElementList {
public:
    using vector_type = std::vector<P>;
    using value_type = P;
    using size_type = typename vector_type::size_type;
    using difference_type = typename vector_type::difference_type;
    using reference = P&;
    using const_reference = const P&;
    using iterator = typename vector_type::iterator;
    using const_iterator = typename vector_type::const_iterator;

    ElementList() = default;
    ElementList(std::initializer_list<P> items) : items_(items) {}
    ElementList(const ElementList& other) = default;
    ElementList(ElementList&& other) noexcept : items_(std::move(other.items_)), changes_(other.changes_)
    {
        other.changed();
    }
    ElementList& operator=(const ElementList& other)
    {
        items_ = other.items_;
        changes_ = std::max(changes_, other.changes_) + 1;
        return *this;
    }
    ElementList& operator=(ElementList&& other) noexcept
    {
        items_ = std::move(other.items_);
        changes_ = std::max(changes_, other.changes_) + 1;
        other.changed();
        return *this;
    }
    ElementList& operator=(std::initializer_list<P> items)
    {
        items_ = items;
        changed();
        return *this;
    }

    // The number of changes so far.
    std::uint64_t changeCount() const { return changes_; }
    const vector_type& items() const { return items_; }
    // Takes every element out, leaving the list empty.
    vector_type takeItems()
    {
        changed();
        vector_type taken;
        taken.swap(items_);
        return taken;
    }
    operator const vector_type&() const { return items_; }

    size_type size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    size_type capacity() const { return items_.capacity(); }
    void reserve(size_type count) { items_.reserve(count); }

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const_iterator cbegin() const { return items_.cbegin(); }
    const_iterator cend() const { return items_.cend(); }
    iterator begin() { changed(); return items_.begin(); }
    iterator end() { changed(); return items_.end(); }

    const_reference operator[](size_type i) const { return items_[i]; }
    const_reference at(size_type i) const { return items_.at(i); }
    const_reference front() const { return items_.front(); }
    const_reference back() const { return items_.back(); }
    const P* data() const { return items_.data(); }
    reference operator[](size_type i) { changed(); return items_[i]; }
    reference at(size_type i) { changed(); return items_.at(i); }
    reference front() { changed(); return items_.front(); }
    reference back() { changed(); return items_.back(); }
    P* data() { changed(); return items_.data(); }

    void push_back(const P& item) { changed(); items_.push_back(item); }
    void push_back(P&& item) { changed(); items_.push_back(std::move(item)); }
    template <class... Args>
    reference emplace_back(Args&&... args)
    {
        changed();
        return items_.emplace_back(std::forward<Args>(args)...);
    }
    void pop_back() { changed(); items_.pop_back(); }
    iterator insert(const_iterator at, const P& item) { changed(); return items_.insert(at, item); }
    iterator insert(const_iterator at, P&& item) { changed(); return items_.insert(at, std::move(item)); }
    template <class It>
    iterator insert(const_iterator at, It first, It last)
    {
        changed();
        return items_.insert(at, first, last);
    }
    iterator erase(const_iterator at) { changed(); return items_.erase(at); }
    iterator erase(const_iterator first, const_iterator last) { changed(); return items_.erase(first, last); }
    void clear() { changed(); items_.clear(); }
    void resize(size_type count) { changed(); items_.resize(count); }
    void swap(ElementList& other) noexcept
    {
        items_.swap(other.items_);
        changed();
        other.changed();
    }

    friend bool operator==(const ElementList& a, const ElementList& b) { return a.items_ == b.items_; }
    friend bool operator!=(const ElementList& a, const ElementList& b) { return a.items_ != b.items_; }

private:
    void changed() { ++changes_; }

    vector_type items_;
    std::uint64_t changes_ = 0;
};

} // namespace LumarekDataModel
