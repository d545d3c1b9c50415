#pragma once

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <vector>

/// Removes the last element equal to `value`, if there is one, and keeps the order of the others.
/// Emptying a list from its back, as teardown does, takes constant time for each element.
template <class T>
void EraseLast(std::vector<T>& list, std::type_identity_t<T> const& value) {
    auto const found = std::find(list.rbegin(), list.rend(), value);
    if (found != list.rend()) list.erase(std::prev(found.base()));
}
