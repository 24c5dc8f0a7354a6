// Per-record pointer arrays of a view (its records, its view info cache), emptied and filled again at
// every refresh of the data.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace cx_grid_slots {

// Frees the objects of a slot array (taken out first: freeing one may look at the array) and gives the
// array's storage back to it, emptied, unless it was refilled meanwhile.
template <class T, class TFree>
void FreeSlots(std::vector<T*>& ASlots, TFree AFree) {
  std::vector<T*> slots;
  slots.swap(ASlots);
  for (T* item : slots) AFree(item);
  slots.clear();
  if (ASlots.empty()) ASlots.swap(slots);
}

// ACount empty slots. A view of a million records refreshed again at a similar size reuses the
// storage instead of mapping and touching megabytes of fresh pages; a much smaller count lets it go.
template <class T>
void AssignSlots(std::vector<T*>& ASlots, size_t ACount) {
  if (ACount < ASlots.capacity() / 4) std::vector<T*>().swap(ASlots);
  ASlots.assign(ACount, nullptr);
}

}  // namespace cx_grid_slots
