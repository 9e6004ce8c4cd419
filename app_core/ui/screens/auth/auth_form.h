#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/widgets/app_text_field.h"

namespace zelvo::ui {

class ContentColumn;
class PlatformAuthButton;
class PrimaryButton;

// What the sign-in and sign-up pages are built of, so that both read and behave alike.

// The form's column: 440 wide at most, 24 from the sides, scrolling when the window is too low.
class AuthColumn : public Gtk::ScrolledWindow {
 public:
  AuthColumn(int top, int bottom);
  ~AuthColumn() override;
  Gtk::Box& content() { return content_; }

 private:
  std::unique_ptr<ContentColumn> column_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
};

// The page's title in the display face over its line of text.
void setAuthHeading(Gtk::Label& title, Gtk::Label& subtitle, const std::string& titleText,
                    const std::string& subtitleText);

// A field of the form named `label`: the name stands in the empty box and floats above the text once typed.
// Typing clears `error` (which must outlive the field) and then calls `cleared`.
AppTextField::Options authFieldOptions(std::string label, std::optional<std::string>& error,
                                       std::function<void()> cleared);

// The lower half of the form: the form's error line, the primary button, "or", the Google button, and under
// flexible space the footer link.
class AuthFormEnd {
 public:
  struct Options {
    std::string action;
    std::function<void()> onAction;
    int actionTop = 16;
    std::function<void()> onGoogle;
    std::string footerPrompt;
    std::string footerLink;
    std::function<void()> onFooter;
    int footerTop = 0;
  };

  explicit AuthFormEnd(Options options);
  ~AuthFormEnd();

  // The error slot, the primary button, "or" and the Google button, at the end of `content`.
  void packButtons(Gtk::Box& content);
  // The flexible space and the footer, at the end of `content`.
  void packFooter(Gtk::Box& content);
  // The form's error line, with its action when both are given, or none without a text.
  void showError(const std::optional<std::string>& text, const std::optional<std::string>& actionLabel,
                 std::function<void()> action);

  PrimaryButton& primary() { return *primary_; }
  PlatformAuthButton& google() { return *google_; }

 private:
  Options options_;
  Gtk::Box errorSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<Gtk::Widget> errorLine_;
  std::unique_ptr<PrimaryButton> primary_;
  std::unique_ptr<Gtk::Widget> divider_;
  std::unique_ptr<PlatformAuthButton> google_;
  Gtk::Box space_;
  std::unique_ptr<Gtk::Widget> footer_;
};

}  // namespace zelvo::ui
