#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/animation/animation_controller.h"
#include "core/models/legal_document.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

class AppTextButton;

// The tick of one consent row: accent-filled with a check mark when ticked, else a plain box bordered in the
// error colour while missing. A tap asks for the opposite state; the owner passes the new one.
class ConsentTick : public PressScale {
 public:
  ConsentTick(std::string semanticLabel, bool ticked, bool missing, std::function<void(bool)> onChanged);
  ~ConsentTick() override;

  void setState(bool ticked, bool missing);
  bool ticked() const { return ticked_; }
  bool missing() const { return missing_; }

 protected:
  void updateAccessible() override;
  PressAccessibleFacts accessibleFacts() const override;

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  std::string label_;
  bool ticked_;
  bool missing_;
  std::function<void(bool)> onChanged_;
  PaintedBox face_;
  std::unique_ptr<animation::AnimationController> marked_;
  ScopedConnection markedConnection_;
};

// One tick box per legal document, each with a link to read the document. The owner keeps the ticks: a tap
// reports the key and its new state, and the owner passes the boxes their new options.
class ConsentBoxes : public Gtk::Box {
 public:
  struct Options {
    std::vector<models::LegalDocument> documents;
    std::set<std::string> agreed;
    std::function<void(const std::string& key, bool ticked)> onChanged;
    bool showMissing = false;
  };

  explicit ConsentBoxes(Options options);
  ~ConsentBoxes() override;

  void setOptions(Options options);
  // The rows' ticks, in the documents' order.
  const std::vector<ConsentTick*>& ticks() const { return ticks_; }

 private:
  struct Row;
  void rebuild();

  Options options_;
  std::vector<std::unique_ptr<Row>> rows_;
  std::vector<ConsentTick*> ticks_;
  std::vector<std::string> shownKeys_;
};

}  // namespace zelvo::ui
