#pragma once

namespace zendrel {

// Columns [left, right) of one row; none when left >= right.
struct Span {
  int left = 0, right = 0;
  bool Empty() const { return left >= right; }
};

// The part of a span within [left, right).
inline Span Clipped(Span span, int left, int right) {
  return Span{span.left > left ? span.left : left, span.right < right ? span.right : right};
}

}  // namespace zendrel
