/*
 * Scans the targets in order for the first whose inclusive rectangle holds the cell, and returns a
 * copy of its keys, or no keys.
 */
#include "platform/tap_targets.h"

const TapTarget* TargetAt(const TapTargets& targets, TapCell cell) {
  for (const TapTarget& target : targets) {
    if (cell.row >= target.top && cell.row <= target.bottom && cell.column >= target.left &&
        cell.column <= target.right) {
      return &target;
    }
  }
  return nullptr;
}

std::vector<std::string> KeysOfTap(const TapTargets& targets, TapCell cell) {
  const TapTarget* target = TargetAt(targets, cell);
  return target == nullptr ? std::vector<std::string>{} : target->keys;
}
