/*
 * Moves pixels between bitmaps in memory, with or without scaling. Each public function first
 * checks the target's format and clips the destination to the target, then walks the remaining
 * target rows and works out which source pixels each one stands for. Source rows pass through
 * ExpandRow where their format may not be 24-bit, so the inner loops see only blue, green, red
 * bytes. The two scaling functions copy the previous output row when the next one stands for the
 * same source rows. Nothing is kept between calls.
 */
#include "ui/canvas.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/exception.h"

namespace zendrel {

namespace {

// The callers write three bytes per pixel, which would run past the shorter rows of an indexed
// bitmap.
void RequireTrueColor(const Bitmap& target) {
  if (target.Format() != PixelFormat::pf24bit) {
    throw Exception("Drawing needs a 24-bit target bitmap");
  }
}

// The source range [first, last) that target index i of n stands for, out of m.
struct Run {
  int first, last;
};

// Shrinking 7 to 3 gives [0, 2), [2, 4), [4, 7): no gap and no overlap. Growing 2 to 5 would give
// empty runs, so max widens them to one pixel and the targets read 0, 0, 0, 1, 1. The product is
// taken in long long because two large sides multiplied overflow an int. n must not be zero.
Run RunFor(int i, int n, int m) {
  const int first = static_cast<int>(static_cast<long long>(i) * m / n);
  const int last = static_cast<int>(static_cast<long long>(i + 1) * m / n);
  return Run{first, std::max(last, first + 1)};
}

struct Span {
  int first, last;  // clipped range [first, last) of a 1-D copy
};

// Start -3 and length 10 against limit 5 give [0, 5). A copy wholly outside gives an empty span,
// never a reversed one: start 8 and length 4 give [5, 5).
Span Clip(int start, int length, int limit) {
  return Span{std::clamp(start, 0, limit), std::clamp(start + length, 0, limit)};
}

// CopyRect without scaling: the per-tick path, so each row is copied once.
void CopySameSize(Bitmap& target, const Rect& dest, const Bitmap& source, const Rect& src,
                  Span cols, Span rows) {
  // Target column tx reads source column tx + dx, and rows work likewise with dy.
  const int dx = src.left - dest.left, dy = src.top - dest.top;
  // Columns [first, last) have source pixels; those on either side are filled white. With src.left
  // -2 and dest.left 10, dx is -12 and first is 12, so columns 10 and 11 become white. Clamping
  // last to no less than first keeps the two fills from overlapping when src misses the source
  // altogether.
  const int first = std::clamp(-dx, cols.first, cols.last);
  const int last = std::clamp(source.Width() - dx, first, cols.last);
  for (int ty = rows.first; ty < rows.last; ++ty) {
    std::uint8_t* row = target.ScanLine(ty);
    const int sy = ty + dy;
    if (sy < 0 || sy >= source.Height()) {
      std::memset(row + 3 * cols.first, 0xFF, 3 * static_cast<std::size_t>(cols.last - cols.first));
      continue;
    }
    if (first > cols.first) {
      std::memset(row + 3 * cols.first, 0xFF, 3 * static_cast<std::size_t>(first - cols.first));
    }
    if (first < last) source.ExpandRow(sy, first + dx, last - first, row + 3 * first);
    if (last < cols.last) {
      std::memset(row + 3 * last, 0xFF, 3 * static_cast<std::size_t>(cols.last - last));
    }
  }
}

}  // namespace

void Draw(Bitmap& target, int x, int y, const Bitmap& source) {
  RequireTrueColor(target);
  const Span cols = Clip(x, source.Width(), target.Width());
  const Span rows = Clip(y, source.Height(), target.Height());
  if (cols.first >= cols.last) return;
  for (int ty = rows.first; ty < rows.last; ++ty) {
    // Clipping on the left or top skips source pixels: with x = -4 the copy starts at target
    // column 0 and source column 4.
    source.ExpandRow(ty - y, cols.first - x, cols.last - cols.first,
                     target.ScanLine(ty) + 3 * cols.first);
  }
}

void StretchDraw(Bitmap& target, const Rect& dest, const Bitmap& source) {
  RequireTrueColor(target);
  const int dw = dest.Width(), dh = dest.Height();
  const int sw = source.Width(), sh = source.Height();
  // Besides skipping empty work, this keeps zero divisors away from RunFor.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  const Span cols = Clip(dest.left, dw, target.Width());
  const Span rows = Clip(dest.top, dh, target.Height());
  if (cols.first >= cols.last) return;

  std::vector<int> source_offset(cols.last - cols.first);
  for (int tx = cols.first; tx < cols.last; ++tx) {
    // Only the start of the run is used, so shrinking drops the run's other pixels. The offsets
    // are in bytes and serve every row.
    source_offset[tx - cols.first] = 3 * RunFor(tx - dest.left, dw, sw).first;
  }
  std::vector<std::uint8_t> expanded(3 * static_cast<std::size_t>(sw));
  int previous_sy = -1;
  const std::uint8_t* previous_row = nullptr;
  const std::size_t row_bytes = 3 * static_cast<std::size_t>(cols.last - cols.first);
  for (int ty = rows.first; ty < rows.last; ++ty) {
    std::uint8_t* out = target.ScanLine(ty) + 3 * cols.first;
    const int sy = RunFor(ty - dest.top, dh, sh).first;
    // Source rows never go backwards as ty grows, so repeats are adjacent and comparing with the
    // last one is enough. The initial -1 matches no row.
    if (sy == previous_sy) {
      std::memcpy(out, previous_row, row_bytes);
      continue;
    }
    const std::uint8_t* in = source.ScanLine(sy);
    // 24-bit rows are read in place; indexed ones are expanded whole, since the offsets count from
    // the source's left edge.
    if (source.Format() != PixelFormat::pf24bit) {
      source.ExpandRow(sy, 0, sw, expanded.data());
      in = expanded.data();
    }
    for (std::size_t i = 0; i < source_offset.size(); ++i, out += 3) {
      const std::uint8_t* p = in + source_offset[i];
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
    }
    previous_sy = sy;
    previous_row = target.ScanLine(ty) + 3 * cols.first;
  }
}

void CopyRect(Bitmap& target, const Rect& dest, const Bitmap& source, const Rect& src) {
  RequireTrueColor(target);
  const int dw = dest.Width(), dh = dest.Height();
  const int sw = src.Width(), sh = src.Height();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  const Span cols = Clip(dest.left, dw, target.Width());
  const Span rows = Clip(dest.top, dh, target.Height());
  if (cols.first >= cols.last) return;

  // With equal sizes each run is exactly one pixel, so the run tables and line buffers are not
  // needed.
  if (sw == dw && sh == dh) {
    CopySameSize(target, dest, source, src, cols, rows);
    return;
  }

  // The part of src that lies inside source; the rest reads as white.
  const Span inside = Clip(src.left, sw, source.Width());
  const bool same_width = sw == dw;

  std::vector<Run> column_runs(cols.last - cols.first);
  for (int tx = cols.first; tx < cols.last; ++tx) {
    column_runs[tx - cols.first] = RunFor(tx - dest.left, dw, sw);
  }
  // One 24-bit row of src, ANDed over the source rows that a target row stands for.
  std::vector<std::uint8_t> line(3 * static_cast<std::size_t>(sw));
  std::vector<std::uint8_t> scratch(3 * static_cast<std::size_t>(sw));
  Run previous{-1, -1};
  const std::uint8_t* previous_row = nullptr;
  const std::size_t row_bytes = 3 * static_cast<std::size_t>(cols.last - cols.first);

  for (int ty = rows.first; ty < rows.last; ++ty) {
    std::uint8_t* out = target.ScanLine(ty) + 3 * cols.first;
    const Run run = RunFor(ty - dest.top, dh, sh);
    // Both ends must match: equal runs arise when the height grows, and the finished target row
    // can then be reused.
    if (run.first == previous.first && run.last == previous.last) {
      std::memcpy(out, previous_row, row_bytes);
      continue;
    }
    // White is all ones, which leaves the other operand of an AND unchanged. It is therefore both
    // the starting value for combining rows and the colour of whatever lies outside the source.
    std::fill(line.begin(), line.end(), 0xFF);
    for (int sy = src.top + run.first; sy < src.top + run.last; ++sy) {
      if (sy < 0 || sy >= source.Height() || inside.first >= inside.last) continue;
      std::uint8_t* at = line.data() + 3 * (inside.first - src.left);
      const std::size_t bytes = 3 * static_cast<std::size_t>(inside.last - inside.first);
      // A single row can be expanded straight into line; with several, each goes through scratch
      // so that the AND keeps the rows before it.
      if (run.last - run.first == 1) {
        source.ExpandRow(sy, inside.first, inside.last - inside.first, at);
      } else {
        source.ExpandRow(sy, inside.first, inside.last - inside.first, scratch.data());
        for (std::size_t i = 0; i < bytes; ++i) at[i] &= scratch[i];
      }
    }
    if (same_width) {
      // Columns map one to one here, so only those clipped off the left of dest are skipped.
      std::memcpy(out, line.data() + 3 * (cols.first - dest.left), row_bytes);
    } else if (sw <= dw) {
      // Growing: every target pixel stands for one source pixel.
      for (const Run& c : column_runs) {
        const std::uint8_t* p = line.data() + 3 * c.first;
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out += 3;
      }
    } else {
      // Narrowing combines columns as the loop above combines rows. One black pixel in a run of
      // white ones makes the result black; for other values the bits mix, so 0xF0 and 0x3C give
      // 0x30.
      for (const Run& c : column_runs) {
        std::uint8_t b = 0xFF, g = 0xFF, r = 0xFF;
        for (int sx = c.first; sx < c.last; ++sx) {
          b &= line[3 * sx];
          g &= line[3 * sx + 1];
          r &= line[3 * sx + 2];
        }
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out += 3;
      }
    }
    previous = run;
    previous_row = target.ScanLine(ty) + 3 * cols.first;
  }
}

}  // namespace zendrel
