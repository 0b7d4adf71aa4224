#pragma once

#include <stdexcept>
#include <string>

namespace zendrel {

// Every failure of the system travels as one of these; the application's top-level
// handler and start-up's error report show what() to the user.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A picture's bytes are not a valid image of their format.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A text that should hold an integer does not.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The MIDI sequencer could not do what it was asked.
class EMCIDeviceError : public Exception {
 public:
  using Exception::Exception;
};

// A file could not be created, written or closed.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace zendrel
