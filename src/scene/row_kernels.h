#pragma once

#include <cstdint>
#include <vector>

namespace zendrel {

// The per-pixel work of the sprite step on rows of 24-bit pixels, in vectors where the
// processor has them. Neither row is read outside its count pixels.

// Blends count sprite pixels s onto target pixels t: a pure-grey sprite pixel multiplies
// the target by its value / 255, any other colour covers it.
void BlendRow(const std::uint8_t* s, std::uint8_t* t, int count);

// The grey of a sprite's ground, most of every frame. As a sprite pixel it takes one off
// each channel under it, t * 254 div 255 being t - 1 (0 staying 0).
constexpr std::uint8_t kGround = 254;

// Asks for count pixels of a row from memory without waiting for them: rows of a wide
// bitmap lie each in a page of its own, and a pass that meets them cold waits for one
// after another, where rows asked for together arrive together.
void PrefetchRow(const std::uint8_t* row, int count);
// The same for count 32-bit pixels at t that are about to be written.
void PrefetchWideRowToWrite(std::uint8_t* t, int count);

// The same work onto a row of 32-bit pixels t, blue, green, red and then fourth, the
// layout of most screens, into which a tile can be composed straight. The row is given
// in runs, each from the end of the one before to its own end: u, the background's
// 24-bit pixels, widened; u with a ground pixel blended over each; or the sprite's
// pixels from sprite, its pixel for the run's first column, blended over u. Each pixel
// is what the 24-bit rows' copy and blend would leave, widened. One call takes a whole
// row: its runs are worked in blocks that may read past the end of u and of a run's
// sprite pixels into the next pixels or a bitmap's read slack, and that write nothing
// outside t's count pixels.
enum class RowSource : std::uint8_t { kUnder, kGround, kSprite };
struct RowRun {
  int end = 0;
  RowSource source = RowSource::kUnder;
  const std::uint8_t* sprite = nullptr;
};
void ComposeRow32(const std::uint8_t* u, std::uint8_t* t, int count, const RowRun* runs,
                  int run_count, std::uint8_t fourth);

// The ways a row can be worked: BlendRow takes SSE2 where the processor has it; both are
// here so that each can be held to the pixel rule.
enum class RowKernel { kScalar, kSse2 };
std::vector<RowKernel> AvailableRowKernels();
void BlendRowWith(RowKernel kernel, const std::uint8_t* s, std::uint8_t* t, int count);

// The rows of 32-bit pixels come in SSSE3, whose byte shuffle widens a pixel, or plain.
enum class Row32Kernel { kScalar, kSsse3 };
std::vector<Row32Kernel> AvailableRow32Kernels();
void ComposeRow32With(Row32Kernel kernel, const std::uint8_t* u, std::uint8_t* t, int count,
                      const RowRun* runs, int run_count, std::uint8_t fourth);

}  // namespace zendrel
