/*
 * Keeps a top-level window's bounds, caption and visibility in step with its platform window, and
 * turns platform messages into handler calls. Messages enter through Dispatch, which paints,
 * closes, offers notifications to the media players or passes mouse input on to a label or the
 * form itself. Painting walks the label list forwards and hit testing walks it backwards, so the
 * label drawn last is the first to get the mouse. Close and ShowModal work together through modal_
 * and ModalResult.
 */
#include "ui/form.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "ui/application.h"
#include "ui/exception.h"
#include "ui/label.h"
#include "ui/media_player.h"

namespace zendrel {

namespace {

platform::Box ToBox(const Rect& r) { return platform::Box{r.left, r.top, r.right, r.bottom}; }


}  // namespace

// The result points into the bitmap's own pixels, so it holds only until the bitmap is resized or
// destroyed; without rows the pointer is null.
platform::PixelRows RowsOf(const Bitmap& bitmap) {
  return platform::PixelRows{bitmap.Height() > 0 ? bitmap.ScanLine(0) : nullptr, bitmap.Stride(),
                             bitmap.Width(), bitmap.Height()};
}

Form::Form(BorderStyle border) {
  platform::WindowSetup setup;
  setup.style = border == BorderStyle::bsNone ? platform::WindowStyle::kFullScreen
                                             : platform::WindowStyle::kDialog;
  setup.bounds = ToBox(bounds_);
  handle_ = platform::CreateWindow(setup);
  Application::Instance().RegisterForm(this);
}

Form::~Form() {
  Application::Instance().UnregisterForm(this);
  platform::DestroyWindow(handle_);
}

void Form::SetBounds(int left, int top, int width, int height) {
  bounds_ = Rect{left, top, left + width, top + height};
  platform::SetWindowBounds(handle_, ToBox(bounds_));
}

void Form::SetCaption(const std::string& caption) {
  caption_ = caption;
  platform::SetWindowCaption(handle_, caption);
}

// The window appears before an error of OnShow is reported, so that the box shows over
// it and the window is there to take input once the box has gone.
void Form::Show() {
  if (visible_) return;
  // Set before OnShow, so that a Show from inside the handler returns at once.
  visible_ = true;
  std::optional<Exception> failure;
  if (OnShow) {
    try {
      OnShow();
    } catch (const std::exception& error) {
      failure.emplace(error.what());
    }
  }
  platform::SetWindowVisible(handle_, true);
  if (failure) Application::Instance().HandleException(*failure);
}

void Form::Hide() {
  if (!visible_) return;
  visible_ = false;
  platform::SetWindowVisible(handle_, false);
  if (OnHide) OnHide();
}

void Form::Close() {
  if (modal_) {
    // ShowModal's loop sees this after the current message and does the rest itself: OnClose, then
    // Hide.
    ModalResult = mrCancel;
    return;
  }
  CloseAction action = CloseAction::caHide;
  if (OnClose) OnClose(action);
  if (action == CloseAction::caNone) return;
  Application& application = Application::Instance();
  if (application.MainForm() == this) {
    application.Terminate();
  } else {
    Hide();
  }
}

int Form::ShowModal() {
  Application& application = Application::Instance();
  // Cleared before Show, since OnShow may already set a result; the loop then runs no message at
  // all.
  ModalResult = mrNone;
  modal_ = true;
  application.PushModal(this);
  Show();
  while (ModalResult == mrNone && !application.Terminated()) application.HandleMessage();
  application.PopModal();
  modal_ = false;
  CloseAction action = CloseAction::caHide;
  // The modal run is over by now, so action is not read back: caNone does not keep the form up as
  // it does in Close.
  if (OnClose) OnClose(action);
  Hide();
  // Still mrNone when the application terminated during the run; the caller then gets mrCancel.
  if (ModalResult == mrNone) ModalResult = mrCancel;
  return ModalResult;
}

void Form::Invalidate() {
  if (visible_) platform::InvalidateWindow(handle_);
}

void Form::Draw(int x, int y, const Bitmap& bitmap) {
  platform::DrawBitmap(handle_, x, y, RowsOf(bitmap));
}

void Form::Paint() {
  platform::BeginPaint(handle_);
  try {
    if (OnPaint) OnPaint();
    for (const Label* label : labels_) label->Paint(handle_);
  } catch (...) {
    // BeginPaint needs its EndPaint even when a handler throws.
    platform::EndPaint(handle_);
    throw;
  }
  platform::EndPaint(handle_);
}

// With labels A, B, C, D and bottom_first C, A, the first loop keeps B, D and the second adds C,
// A, which gives B, D, C, A. Pointers that are not among the form's labels are left out.
void Form::SetStackingOrder(const std::vector<Label*>& bottom_first) {
  std::vector<Label*> order;
  for (Label* label : labels_) {
    if (std::find(bottom_first.begin(), bottom_first.end(), label) == bottom_first.end()) {
      order.push_back(label);
    }
  }
  for (Label* label : bottom_first) {
    if (std::find(labels_.begin(), labels_.end(), label) != labels_.end()) order.push_back(label);
  }
  labels_ = std::move(order);
  Invalidate();
}

Label* Form::LabelAt(int x, int y) const {
  for (auto it = labels_.rbegin(); it != labels_.rend(); ++it) {
    if ((*it)->Contains(x, y)) return *it;
  }
  return nullptr;
}

void Form::Dispatch(const platform::Message& message) {
  switch (message.message) {
    case platform::WM_PAINT:
      Paint();
      return;
    case platform::WM_CLOSE:
      if (OnCloseRequest) OnCloseRequest();
      else Close();
      return;
    case platform::WM_KEYDOWN:
      if (OnKeyDown) OnKeyDown(message.wparam);
      return;
    case platform::WM_DISPLAYCHANGE:
      if (OnDisplayChange) {
        OnDisplayChange(platform::LowWord(message.lparam), platform::HighWord(message.lparam));
      }
      return;
    case platform::MM_MCINOTIFY:
      for (MediaPlayer* player : players_) {
        if (player->HandleNotify(message)) return;
      }
      return;
    default:
      if (message.message >= platform::WM_MOUSEMOVE && message.message <= platform::WM_MBUTTONUP) {
        DispatchMouse(message);
      }
  }
}

void Form::DispatchMouse(const platform::Message& message) {
  const int x = platform::PointParamX(message.lparam), y = platform::PointParamY(message.lparam);
  // A label that holds the mouse gets the input wherever the pointer is, so its local coordinates
  // may be negative: x 90 for a label at left 100 gives -10.
  Label* label = captured_ != nullptr ? captured_ : LabelAt(x, y);
  const std::uint32_t kind = message.message;
  const bool double_click = kind == platform::WM_LBUTTONDBLCLK;
  const bool left_down = kind == platform::WM_LBUTTONDOWN || double_click;

  if (kind == platform::WM_MOUSEMOVE) {
    if (label != nullptr) {
      if (label->OnMouseMove) label->OnMouseMove(x - label->Bounds().left, y - label->Bounds().top);
    } else if (OnMouseMove) {
      OnMouseMove(x, y);
    }
    return;
  }
  const MouseButton button = (kind == platform::WM_RBUTTONDOWN || kind == platform::WM_RBUTTONUP)
                                 ? MouseButton::mbRight
                             : (kind == platform::WM_MBUTTONDOWN || kind == platform::WM_MBUTTONUP)
                                 ? MouseButton::mbMiddle
                                 : MouseButton::mbLeft;
  const bool down = left_down || kind == platform::WM_RBUTTONDOWN || kind == platform::WM_MBUTTONDOWN;

  if (label == nullptr) {
    // A double click arrives as press, release, double-click press, release; the third clears the
    // flag, so OnClick runs once, at the first release.
    if (left_down) form_pressed_ = !double_click;
    if (kind == platform::WM_LBUTTONUP) {
      const bool clicked = form_pressed_;
      form_pressed_ = false;
      if (clicked && OnClick) OnClick();
    }
    return;
  }
  const int lx = x - label->Bounds().left, ly = y - label->Bounds().top;
  if (down) {
    if (left_down) {
      captured_ = label;
      label_pressed_ = !double_click;  // the second press of a double click runs no action
    }
    if (label->OnMouseDown) label->OnMouseDown(button, lx, ly);
    return;
  }
  if (kind == platform::WM_LBUTTONUP) {
    // A release outside the label is no click, nor is one whose press did not begin on a label.
    const bool click = label_pressed_ && label->Contains(x, y);
    // The capture ends before OnClick runs, as the action may throw or run messages of its own,
    // for instance through ShowModal.
    captured_ = nullptr;
    label_pressed_ = false;
    if (click && label->OnClick) {
      // The release answers the press even when the action raised.
      try {
        label->OnClick();
      } catch (...) {
        if (label->OnMouseUp) label->OnMouseUp(button, lx, ly);
        throw;
      }
    }
  }
  if (label->OnMouseUp) label->OnMouseUp(button, lx, ly);
}

}  // namespace zendrel
