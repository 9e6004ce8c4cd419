/*
 * Builds a row with a tick box and a reading link for each legal document, and keeps the rows in
 * step with options handed in from outside. A tap travels from the tick's press surface to
 * onChanged with the document's key and the opposite state; the tick itself does not move until
 * setOptions brings back a changed set of agreed keys. setOptions then either updates the standing
 * ticks or, when the list of keys differs, rebuilds the rows. rows_, ticks_ and shownKeys_ are
 * filled together, so one index means the same document in all three.
 */
#include "ui/screens/register/consent_boxes.h"

#include <atkmm/object.h>

#include <chrono>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kTickSize = 22;
constexpr double kTickRadius = 6;
constexpr double kConsentBorder = 1.2;
constexpr double kMark = 13;
constexpr double kMarkStroke = 2.4;

PressScale::Options tickSurface(std::function<void()> onTap) {
  PressScale::Options surface;
  surface.onTap = std::move(onTap);
  surface.pressedScale = 0.9;
  surface.semantics = false;  // the tick publishes its own node
  surface.focusRadius = kTickRadius + 2;
  surface.minSize = 34;
  return surface;
}

}  // namespace

// ---- ConsentTick

ConsentTick::ConsentTick(std::string semanticLabel, bool ticked, bool missing, std::function<void(bool)> onChanged)
    : PressScale(tickSurface([this] {
        // Reads the members only when a tap comes; the base receives this closure before any of
        // them is constructed.
        if (onChanged_) onChanged_(!ticked_);
      })),
      label_(std::move(semanticLabel)),
      ticked_(ticked),
      missing_(missing && !ticked),
      onChanged_(std::move(onChanged)),
      face_([](int& w, int& h) { w = h = static_cast<int>(kTickSize); },
            [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
  // The animation starts at its end value, so a box created as ticked is filled at once instead of
  // fading in.
  marked_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(120), .value = ticked ? 1.0 : 0.0});
  markedConnection_ = marked_->onValue([this] { face_.queue_draw(); });
  add(face_);
  face_.show();
  // A virtual call made while the base is being constructed cannot reach this override, so the
  // role and name are set here, once label_ holds its text.
  updateAccessible();
}

// face_ is a member and is destroyed before the base container, so it is taken out first.
ConsentTick::~ConsentTick() { remove(); }

void ConsentTick::setState(bool ticked, bool missing) {
  // A ticked box never counts as missing, so the owner can pass the same flag to every row and
  // only the unticked ones turn to the error colour.
  missing = missing && !ticked;
  if (ticked == ticked_ && missing == missing_) return;
  const bool changed = ticked != ticked_;
  ticked_ = ticked;
  missing_ = missing;
  marked_->animateTo(ticked ? 1.0 : 0.0);
  // Asked for directly as well, because a change of missing_ alone leaves the animation's target
  // where it was.
  face_.queue_draw();
  // Announced after ticked_ is set, since accessibleFacts() reads it, and only when the tick
  // itself changed, not just the missing mark.
  if (auto accessible = get_accessible(); accessible && changed)
    atk_object_notify_state_change(accessible->gobj(), ATK_STATE_CHECKED, ticked);
}

void ConsentTick::updateAccessible() {
  auto accessible = get_accessible();
  if (!accessible) return;
  accessible->set_role(Atk::ROLE_CHECK_BOX);
  accessible->set_name(label_);
}

PressAccessibleFacts ConsentTick::accessibleFacts() const {
  return {.enabled = true, .checked = ticked_, .actionable = true};
}

void ConsentTick::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const double x = (width - kTickSize) / 2;
  const double y = (height - kTickSize) / 2;
  // At 0 the box is plain and at 1 it is filled; in between the border fades out while the fill
  // and the mark fade in.
  const double t = marked_->value();
  setSourceColor(cr, mixColor(AppColors::surface2(), AppColors::accent(), t));
  roundedRectangle(cr, x, y, kTickSize, kTickSize, kTickRadius);
  cairo_fill(cr);
  if (t < 1) {
    const auto edge = missing_ ? AppColors::error() : AppColors::textMuted();
    setSourceColor(cr, edge.withAlphaScaled(1 - t));
    cairo_set_line_width(cr, kConsentBorder);
    // A stroke is centred on its path, so the path is pulled in by half the line width: 0.6 on
    // each side gives a 20.8 box with radius 5.4, whose outer edge meets that of the 22 fill.
    roundedRectangle(cr, x + kConsentBorder / 2, y + kConsentBorder / 2, kTickSize - kConsentBorder, kTickSize - kConsentBorder,
                     kTickRadius - kConsentBorder / 2);
    cairo_stroke(cr);
  }
  if (t > 0) {
    paintIconAt(canvas, icons::checkMark, AppColors::onAccent().withAlphaScaled(t), x + (kTickSize - kMark) / 2,
                y + (kTickSize - kMark) / 2, kMark, kMarkStroke);
  }
}

// ---- ConsentBoxes

struct ConsentBoxes::Row {
  // Members are destroyed in reverse order, so the link and the label go before `words`, and
  // `words` and the tick before this box. Keep containers declared ahead of what is packed into
  // them.
  Gtk::Box box{Gtk::ORIENTATION_HORIZONTAL, 12};
  std::unique_ptr<ConsentTick> tick;
  Gtk::Box words{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label lead;
  std::unique_ptr<AppTextButton> link;
};

ConsentBoxes::ConsentBoxes(Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), options_(std::move(options)) {
  rebuild();
}

ConsentBoxes::~ConsentBoxes() = default;

void ConsentBoxes::setOptions(Options options) {
  options_ = std::move(options);
  std::vector<std::string> keys;
  for (const auto& document : options_.documents) keys.push_back(document.key);
  // Order counts too: the same keys in another order rebuild the rows, which keeps the index match
  // used below.
  if (keys != shownKeys_) {
    rebuild();
    return;
  }
  // The same documents: the ticks change in place, so that they animate.
  for (std::size_t i = 0; i < ticks_.size(); ++i) {
    const bool ticked = options_.agreed.contains(shownKeys_[i]);
    ticks_[i]->setState(ticked, options_.showMissing);
  }
}

void ConsentBoxes::rebuild() {
  for (auto& row : rows_) remove(row->box);
  // The old rows go from the loop: a tap in one of them may be what changed the documents.
  postToMain([old = std::make_shared<std::vector<std::unique_ptr<Row>>>(std::move(rows_))] {});
  // A moved-from vector has no promised content, so it is emptied explicitly before the new rows
  // go in.
  rows_.clear();
  ticks_.clear();
  shownKeys_.clear();
  for (const models::LegalDocument& document : options_.documents) {
    auto row = std::make_unique<Row>();
    // Copied, because the row's closure outlives this pass and setOptions replaces the documents
    // that the reference points into.
    const std::string key = document.key;
    row->tick = std::make_unique<ConsentTick>("I agree to the " + document.title, options_.agreed.contains(key),
                                              options_.showMissing, [this, key](bool ticked) {
                                                if (options_.onChanged) options_.onChanged(key, ticked);
                                              });
    row->tick->set_valign(Gtk::ALIGN_CENTER);
    row->lead.set_text("I agree to the ");
    applyTextStyle(row->lead, AppText::bodyFace(400, 14, 20, {.color = AppColors::textSecondary()}));
    // The tick carries these words for assistive technology.
    if (auto accessible = row->lead.get_accessible()) accessible->set_role(Atk::ROLE_FILLER);
    row->link = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = document.title,
        .onTap = [this, url = document.url] { spawn("registration", "legal document", openArticle(this, url)); },
        .style = AppText::bodyFace(600, 14, 20),
        .semanticLabel = "Read the " + document.title,
        .isLink = true});
    row->words.pack_start(row->lead, false, false);
    row->words.pack_start(*row->link, false, false);
    row->words.set_valign(Gtk::ALIGN_CENTER);
    row->box.pack_start(*row->tick, false, false);
    row->box.pack_start(row->words, true, true);
    row->box.set_margin_top(4);
    row->box.set_margin_bottom(4);
    pack_start(row->box, false, false);
    row->box.show_all();
    // The tick lives on the heap and is owned by the row, so this pointer stays good when the row
    // moves into rows_.
    ticks_.push_back(row->tick.get());
    shownKeys_.push_back(key);
    rows_.push_back(std::move(row));
  }
}

}  // namespace zelvo::ui
