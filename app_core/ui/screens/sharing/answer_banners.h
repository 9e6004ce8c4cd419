#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>

#include "core/models/sharing.h"
#include "core/models/transfer.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

// The frame both answer banners share: an accent-tinted card with an icon beside a column of lines, what the
// banner adds under that, and Decline and Accept of equal width, both off while an answer is on its way.
class AnswerBanner : public Gtk::Box {
 public:
  bool busy() const { return busy_; }
  PressScale& declineButton() { return *decline_; }
  PrimaryButton& acceptButton() { return *accept_; }

 protected:
  AnswerBanner(const IconSpec& icon, const std::string& accessibleName);
  ~AnswerBanner() override;

  Gtk::Box& lines() { return lines_; }
  // Under the icon's row, before the buttons.
  void addBelow(Gtk::Widget& widget);
  void setBusy(bool busy);
  virtual void answer(bool accept) = 0;

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  const IconSpec& icon_;
  bool busy_ = false;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  PaintedBox iconBox_;
  Gtk::Box lines_{Gtk::ORIENTATION_VERTICAL, 3};
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<SecondaryButton> decline_;
  std::unique_ptr<PrimaryButton> accept_;
};

// One share invitation to this account, above the phone list.
class InvitationBanner : public AnswerBanner {
 public:
  // Says how long the share lasts as of `now`.
  InvitationBanner(models::ShareInvitation invitation, Instant now);
  ~InvitationBanner() override;

  const models::ShareInvitation& invitation() const { return invitation_; }

 protected:
  void answer(bool accept) override;

 private:
  models::ShareInvitation invitation_;
  Gtk::Label title_;
  Gtk::Label until_;
  std::unique_ptr<HelpLink> help_;
};

// One ownership offer to this account, above the phone list. Accepting asks `confirmTakingPhone` first.
class TransferBanner : public AnswerBanner {
 public:
  // Says what the offer carries as of `now`.
  TransferBanner(models::OwnershipTransfer offer, Instant now);
  ~TransferBanner() override;

  const models::OwnershipTransfer& offer() const { return offer_; }
  const Gtk::Label& accessLabel() const { return access_; }

 protected:
  void answer(bool accept) override;

 private:
  models::OwnershipTransfer offer_;
  Gtk::Label headline_;
  Gtk::Label facts_;
  Gtk::Label message_;
  Gtk::Label access_;
};

}  // namespace zelvo::ui
