#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zendrel::platform {

// The fonts a platform has made, one per face, height and style, so that each is made
// once however often it is drawn. A font that could not be made is kept as a null
// handle: it is asked for once.
template <class Handle>
class FontCache {
 public:
  // The handle made for this font before, or the one make(font) gives now. The handle
  // may own its font, which then goes with the cache.
  template <class Make>
  const Handle& Get(const TextFont& font, Make make) {
    for (const Entry& entry : entries_) {
      if (entry.pixel_height == font.pixel_height && entry.bold == font.bold &&
          entry.italic == font.italic && entry.face == font.face) {
        return entry.handle;
      }
    }
    entries_.push_back(Entry{font.face, font.pixel_height, font.bold, font.italic, make(font)});
    return entries_.back().handle;
  }

  // Hands every handle that was made to release, and forgets them all.
  template <class Release>
  void Clear(Release release) {
    for (const Entry& entry : entries_) {
      if (entry.handle) release(entry.handle);
    }
    entries_.clear();
  }

 private:
  struct Entry {
    std::string face;
    int pixel_height;
    bool bold, italic;
    Handle handle;
  };
  std::vector<Entry> entries_;
};

}  // namespace zendrel::platform
