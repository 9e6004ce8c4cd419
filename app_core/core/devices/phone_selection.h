#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/util/listenable.h"

namespace zelvo::devices {

// The modifier keys of a click as the list reads them: Meta is the Super key on Linux.
struct ClickKeys {
  bool controlOrMeta = false;
  bool shift = false;
};

// What a primary click on a phone came to.
enum class ClickOutcome {
  toggled,  // the phone went in or out of the selection
  ranged,   // the selection became the range from the anchor
  nothing,  // a Shift range whose anchor or phone is not visible
  open,     // a plain click: the selection was emptied, the caller opens the phone
};

// The phones chosen in the phone list: the selection (in the order ids were added), the anchor of Shift ranges and
// the choosing mode. The selection is never pruned: phones hidden by a filter or gone from the account stay chosen
// until it is cleared or replaced; whoever acts on it looks the ids up again. Every change notifies listeners.
class PhoneSelection : public Listenable {
 public:
  const std::vector<std::string>& chosen() const { return chosen_; }
  bool isChosen(const std::string& id) const;
  bool empty() const { return chosen_.empty(); }
  std::size_t size() const { return chosen_.size(); }
  // The id toggled last; clearing the selection keeps it.
  const std::optional<std::string>& anchor() const { return anchor_; }
  bool choosing() const { return choosing_; }
  // Ticks show, Start and the hover ring hide: choosing mode or anything chosen.
  bool ticking() const { return choosing_ || !chosen_.empty(); }

  void startChoosing();
  // Leaves choosing mode and empties the selection.
  void stopChoosing();
  // Adds or removes the phone; it becomes the anchor.
  void toggle(const std::string& id);
  // The selection becomes exactly these ids, in this order (select all, a marquee). The anchor stays.
  void replace(std::vector<std::string> ids);
  // Empties the selection; choosing mode and the anchor stay. False when it was empty already.
  bool clear();

  // A primary click on a phone with the visible phones in their order: toggles in choosing mode or with
  // Ctrl/Meta, takes the visible range from the anchor (or the phone) with Shift, else empties the selection and
  // answers `open`.
  ClickOutcome click(const std::string& id, const std::vector<std::string>& visible, ClickKeys keys);

  // A right click on a phone: true when it belongs to a selection of two or more, so the menu is the multi-phone
  // one; otherwise the selection is emptied and the phone's own menu opens.
  bool secondaryClick(const std::string& id);

  // What a drag from this phone carries: the whole selection when the phone is in it, else nothing extra.
  std::vector<std::string> dragIds(const std::string& id) const;

 private:
  std::vector<std::string> chosen_;
  std::optional<std::string> anchor_;
  bool choosing_ = false;
};

}  // namespace zelvo::devices
