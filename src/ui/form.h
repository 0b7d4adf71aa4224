#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "ui/bitmap.h"

namespace zendrel {

class Label;
class MediaPlayer;

enum class BorderStyle { bsNone, bsSingle };
enum class CloseAction { caNone, caHide };

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// A top-level window with the events the system's forms use. Its platform window is
// made at once, hidden.
class Form {
 public:
  explicit Form(BorderStyle border = BorderStyle::bsSingle);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  platform::WindowHandle Handle() const { return handle_; }

  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, bounds_.top, bounds_.Width(), bounds_.Height()); }
  void SetTop(int top) { SetBounds(bounds_.left, top, bounds_.Width(), bounds_.Height()); }
  void SetWidth(int width) { SetBounds(bounds_.left, bounds_.top, width, bounds_.Height()); }
  void SetHeight(int height) { SetBounds(bounds_.left, bounds_.top, bounds_.Width(), height); }
  const Rect& Bounds() const { return bounds_; }
  void SetCaption(const std::string& caption);
  const std::string& Caption() const { return caption_; }
  bool Visible() const { return visible_; }

  // OnShow runs before the window appears; an error in it is reported once the window
  // has appeared.
  void Show();
  // OnHide runs before this returns.
  void Hide();
  // Runs OnClose; then the main form ends the application, any other form hides. A
  // modal form ends its modal run instead.
  void Close();
  // Shows the form and runs messages until ModalResult is set; other forms get no
  // input meanwhile.
  int ShowModal();
  int ModalResult = mrNone;

  // Queues a repaint.
  void Invalidate();
  // Draws a bitmap on the window, clipped to it.
  void Draw(int x, int y, const Bitmap& bitmap);

  std::function<void()> OnShow;
  std::function<void()> OnPaint;
  std::function<void()> OnClick;
  std::function<void(CloseAction& action)> OnClose;
  // A close request from the system (the close box, or another program's request):
  // the form closes unless this is set, and then this decides.
  std::function<void()> OnCloseRequest;
  std::function<void()> OnHide;
  std::function<void(int x, int y)> OnMouseMove;
  std::function<void(std::uintptr_t key)> OnKeyDown;
  // The screen has a new size in pixels.
  std::function<void(int width, int height)> OnDisplayChange;

  // For the application's loop.
  virtual void Dispatch(const platform::Message& message);
  // For labels, in stacking order (the last on top).
  void AddLabel(Label* label) { labels_.push_back(label); }
  // Puts the form's labels in this stacking order, bottom first; labels not named keep
  // their order below those named.
  void SetStackingOrder(const std::vector<Label*>& bottom_first);
  // For media players: their notifications come to the form's window.
  void AddMediaPlayer(MediaPlayer* player) { players_.push_back(player); }
  void RemoveMediaPlayer(MediaPlayer* player) { std::erase(players_, player); }

 private:
  void DispatchMouse(const platform::Message& message);
  Label* LabelAt(int x, int y) const;
  void Paint();

  platform::WindowHandle handle_ = 0;
  Rect bounds_{};
  std::string caption_;
  bool visible_ = false;
  bool modal_ = false;
  bool form_pressed_ = false;  // a left press on the form itself, not yet released
  Label* captured_ = nullptr;  // holds the mouse from a left press to its release
  bool label_pressed_ = false;
  std::vector<Label*> labels_;
  std::vector<MediaPlayer*> players_;
};

platform::PixelRows RowsOf(const Bitmap& bitmap);

}  // namespace zendrel
