// An adversary for quicksorts (after McIlroy's "A Killer Adversary for Quicksort"): every item starts as
// "gas", and the comparer fixes an item's value only when it must, always so that the pivot ends up the
// greatest of what is left. Whatever the sort's choice of pivot, each partition then leaves all but one item
// on one side. The comparer also notes how deep below a frame the stack went, so that a test can bound how
// deep the sort's calls nest.
#pragma once

#include <cstdint>
#include <vector>

namespace quicksort {

struct TQuickSortAdversary {
  std::vector<int32_t> Value;
  int32_t Gas = 0, NextSolid, Candidate = 0;
  uintptr_t Top = 0, Deepest = 0;

  explicit TQuickSortAdversary(int32_t count) : Value(static_cast<size_t>(count), 0), NextSolid(count) {}

  // Call in the test's own frame just before the sort: the depth is measured from here.
  void MarkTop() { Top = StackHere(); }

  int32_t Compare(int32_t x, int32_t y) {
    const uintptr_t at = StackHere();
    if (Top > at && Top - at > Deepest) Deepest = Top - at;
    auto gas = [&](int32_t i) { return Value[static_cast<size_t>(i)] == Gas; };
    if (gas(x) && gas(y)) Freeze(x == Candidate ? x : y);
    if (gas(x)) Candidate = x;
    else if (gas(y)) Candidate = y;
    return Value[static_cast<size_t>(x)] - Value[static_cast<size_t>(y)];
  }

  // The value the item was given (compare sorted items by these).
  int32_t ValueOf(int32_t item) const { return Value[static_cast<size_t>(item)]; }

 private:
  void Freeze(int32_t item) { Value[static_cast<size_t>(item)] = NextSolid--; }
  [[gnu::noinline]] static uintptr_t StackHere() {
    volatile char here = 0;
    return reinterpret_cast<uintptr_t>(&here);
  }
};

}  // namespace quicksort
