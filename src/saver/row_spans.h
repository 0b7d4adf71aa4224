#pragma once

namespace zendrel {

// Columns [left, right) of one row; none when left >= right.
struct Span {
  int left = 0, right = 0;
  bool Empty() const { return left >= right; }
};

// The part of a span within [left, right).
Span Clipped(Span span, int left, int right);
// The smallest span that holds both.
Span Joined(Span a, Span b);

// Columns of one row as a few spans, in order and apart. More would be joined with their
// nearest neighbour: the spans hold at least the columns put in.
class RowSpans {
 public:
  void Set(Span span) {
    count_ = 0;
    Add(span);
  }
  void Add(Span span);
  // Takes [left, right) out.
  void Cut(int left, int right);
  // The columns of the spans within [left, right), joined.
  Span Within(int left, int right) const;

 private:
  void JoinNearestIfTooMany();

  static constexpr int kMost = 4;
  Span spans_[kMost + 1];  // one more, for an Add or a Cut before the join
  int count_ = 0;
};

}  // namespace zendrel
