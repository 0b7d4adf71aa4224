// Opening the sequencer asks FluidSynth about the file, the sound font and the sound
// output in a process of its own: the errors come back whole, and this process never
// maps FluidSynth for an open.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "environment.h"
#include "platform/platform.h"
#include "scene/assets.h"

namespace zendrel {
namespace {

bool FluidSynthMapped() {
  std::ifstream maps("/proc/self/maps");
  const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
  return text.find("libfluidsynth") != std::string::npos;
}

TEST(MidiOpen, EachFailureKeepsItsCodeAndTextAndNothingIsMappedHere) {
  test::ScratchFolder scratch;
  scratch.WriteFile("music.mid", std::string(reinterpret_cast<const char*>(MusicData), MusicDataSize));
  scratch.WriteFile("notes.txt", "not a MIDI file");
  scratch.WriteFile("font.sf2", "not a sound font");
  const std::string folder = scratch.Path() + "/";
  const test::ScopedVariable audio_file("ZENDREL_AUDIO_FILE", folder + "music.wav");

  struct Case {
    const char* what;
    std::string element;
    std::optional<std::string> sound_font;  // nullopt: the system's
    std::string driver;
    std::uint32_t error;
    std::string text;  // what the error's text is, or begins with
  };
  const Case cases[] = {
      {"no file", folder + "gone.mid", std::nullopt, "file", platform::MCIERR_FILE_NOT_FOUND,
       "The music file " + folder + "gone.mid cannot be read"},
      {"not MIDI", folder + "notes.txt", std::nullopt, "file", platform::MCIERR_INVALID_FILE,
       "The music file " + folder + "notes.txt is not a Standard MIDI File"},
      {"not a sound font", folder + "music.mid", folder + "font.sf2", "file",
       platform::MCIERR_NO_SOUND_FONT, "The sound font " + folder + "font.sf2 cannot be read"},
      {"no such driver", folder + "music.mid", std::nullopt, "nonesuch",
       platform::MCIERR_NO_AUDIO_OUTPUT, "No audio output could be made (tried nonesuch)"},
      {"playable", folder + "music.mid", std::nullopt, "file", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ScopedVariable font("ZENDREL_SOUNDFONT", c.sound_font);
    const test::ScopedVariable driver("ZENDREL_AUDIO_DRIVER", c.driver);
    platform::MciDevice device = 0;
    const std::uint32_t error = platform::MciOpen(c.element, 0, false, device);
    EXPECT_EQ(error, c.error);
    if (error == 0) {
      EXPECT_NE(device, 0u);
      EXPECT_EQ(platform::MciClose(device), 0u);
    } else {
      EXPECT_EQ(platform::MciErrorText(error).substr(0, c.text.size()), c.text);
    }
  }
  EXPECT_FALSE(FluidSynthMapped());
}

}  // namespace
}  // namespace zendrel
