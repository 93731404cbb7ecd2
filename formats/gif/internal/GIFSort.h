#pragma once
// The quicksort of the colour-table sorts: middle pivot, largest key first;
// its partition scheme decides the order of equal keys, which files show.
#include <cstddef>
#include <utility>
#include <vector>

template <class T, class Key>
void SortDescending(std::vector<T>& a, int l, int r, Key key) {
  while (l < r) {
    int i = l, j = r;
    const auto pivot = key(a[size_t((l + r) / 2)]);
    do {
      while (key(a[size_t(i)]) > pivot) ++i;
      while (key(a[size_t(j)]) < pivot) --j;
      if (i <= j) {
        std::swap(a[size_t(i)], a[size_t(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) SortDescending(a, l, j, key);
    l = i;
  }
}
