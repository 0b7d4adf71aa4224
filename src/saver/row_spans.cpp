/*
 * Keeps the spans of one row in order from left to right while columns are cut out or added.
 * Either change can leave one span too many, and then ends by joining two neighbours.
 */
#include "saver/row_spans.h"

#include <algorithm>

namespace zendrel {

void RowSpans::CutAmong(int left, int right) {
  // Only the one span that sticks out on both sides, if any, becomes two.
  Span kept[kMost + 1];
  int count = 0;
  for (int i = 0; i < count_; ++i) {
    // Cutting [20, 30) from [10, 50) keeps [10, 20) and [30, 50). A span wholly to one side of the
    // cut comes back whole from one of these and empty from the other.
    const Span before = Clipped(spans_[i], spans_[i].left, left);
    const Span after = Clipped(spans_[i], right, spans_[i].right);
    if (!before.Empty()) kept[count++] = before;
    if (!after.Empty()) kept[count++] = after;
  }
  std::copy(kept, kept + count, spans_);
  count_ = count;
  JoinNearestIfTooMany();
}

void RowSpans::AddAmong(Span span) {
  if (span.Empty()) return;
  // Joined with the spans it touches, in its place among the others.
  int at = 0;
  while (at < count_ && spans_[at].right < span.left) ++at;
  int past = at;
  while (past < count_ && spans_[past].left <= span.right) span = Joined(span, spans_[past++]);
  if (past == at) {
    std::copy_backward(spans_ + at, spans_ + count_, spans_ + count_ + 1);
  } else {
    std::copy(spans_ + past, spans_ + count_, spans_ + at + 1);
  }
  // The spans from at up to past became one: three joined lower the count by 2, none raises it by
  // 1.
  count_ -= past - at - 1;
  spans_[at] = span;
  JoinNearestIfTooMany();
}

void RowSpans::JoinNearestIfTooMany() {
  if (count_ <= kMost) return;
  int nearest = 0;
  for (int i = 1; i + 1 < count_; ++i) {
    if (spans_[i + 1].left - spans_[i].right < spans_[nearest + 1].left - spans_[nearest].right) {
      nearest = i;
    }
  }
  spans_[nearest] = Joined(spans_[nearest], spans_[nearest + 1]);
  std::copy(spans_ + nearest + 2, spans_ + count_, spans_ + nearest + 1);
  --count_;
}

}  // namespace zendrel
