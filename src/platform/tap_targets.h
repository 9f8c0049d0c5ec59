// What a tap on the screen reaches: while a screen waits for keys it states
// the cells a tap may land on and the keys that take the screen there, and
// a front that takes taps (the browser page) turns a tapped cell into those
// keys. The screens know their own layout; a front only looks cells up.
#pragma once

#include <string>
#include <vector>

// A cell of the screen: row 1-25, column 1-80; row 0 is no cell.
struct TapCell {
  int row = 0;
  int column = 0;
};

// A rectangle of cells, first and last rows and columns included, and the
// keys a tap on it presses, in order.
struct TapTarget {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  std::vector<std::string> keys;
};

using TapTargets = std::vector<TapTarget>;

// The target holding the cell, the first where several do; nullptr where none does.
const TapTarget* TargetAt(const TapTargets& targets, TapCell cell);

// The keys of the target holding the cell; none where no target holds it.
std::vector<std::string> KeysOfTap(const TapTargets& targets, TapCell cell);
