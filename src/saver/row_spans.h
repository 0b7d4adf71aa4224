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
// The smallest span that holds both.
inline Span Joined(Span a, Span b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return Span{a.left < b.left ? a.left : b.left, a.right > b.right ? a.right : b.right};
}

// Columns of one row as a few spans, in order and apart. More would be joined with their
// nearest neighbour: the spans hold at least the columns put in.
class RowSpans {
 public:
  void Set(Span span) {
    count_ = 0;
    Add(span);
  }
  // A tick meets mostly rows with no span or one, so those take no call.
  void Add(Span span) {
    if (count_ == 0 && !span.Empty()) {
      spans_[0] = span;
      count_ = 1;
    } else {
      AddAmong(span);
    }
  }
  // Takes [left, right) out.
  void Cut(int left, int right) {
    if (count_ == 0) return;
    if (count_ == 1 && spans_[0].left >= left && spans_[0].right <= right) {
      count_ = 0;
    } else {
      CutAmong(left, right);
    }
  }
  // The columns of the spans within [left, right), joined.
  Span Within(int left, int right) const {
    Span joined;
    for (int i = 0; i < count_; ++i) joined = Joined(joined, Clipped(spans_[i], left, right));
    return joined;
  }

 private:
  void AddAmong(Span span);
  void CutAmong(int left, int right);
  void JoinNearestIfTooMany();

  static constexpr int kMost = 4;
  Span spans_[kMost + 1];  // one more, for an Add or a Cut before the join
  int count_ = 0;
};

}  // namespace zendrel
