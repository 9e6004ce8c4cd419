/*
 * Builds the pills for choosing picture quality and stream size, and makes them anew when the
 * facts or the shared fold change. set() stores the facts and build() turns them into widgets; a
 * tap on a pill goes out through the callbacks in Options and marks nothing here until the host
 * passes new facts. The fold's state lives in viewer::PickerFold, and a flip comes back through
 * the listener from the constructor. The widgets are owned by parts_, not by their GTK containers,
 * so a rebuild detaches them first and retires them afterwards.
 */
#include "ui/screens/viewer/stream_picture_picker.h"

#include <chrono>
#include <numeric>

#include "core/animation/animation_controller.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/icon_spec.h"
#include "core/theme/press_look.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/retire_later.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

namespace {

using theme::AppPalette;
using theme::Color;

const IconSpec kChevronUp{{iconPath(IconPaint::stroke, "m5 15 7-7 7 7")}, 24, 1.8};
const IconSpec kChevronDown{{iconPath(IconPaint::stroke, "m5 9 7 7 7-7")}, 24, 1.8};

theme::TextStyle pillText(bool selected) {
  return theme::AppText::bodyFace(selected ? 600 : 500, 12.5, 14);
}

// A row whose children share its width in proportion to their shares, with a fixed gap between them.
class SharedRow : public Gtk::Box {
 public:
  // Shares are matched to children by position, so they must come in the order in which the
  // children are packed.
  SharedRow(std::vector<double> shares, int gap) : shares_(std::move(shares)), gap_(gap) {}

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override {
    // The box's own allocation sizes its CSS node too (drawn with it); the shares then place the children again.
    Gtk::Box::on_size_allocate(allocation);
    const std::vector<Gtk::Widget*> children = get_children();
    const double total = std::accumulate(shares_.begin(), shares_.end(), 0.0);
    // The gaps come off first. With a width of 300, a gap of 10 and shares 1, 1 and 2, room is
    // 280, the widths are 70, 70 and 140, and the children start 0, 80 and 160 from the left edge.
    const double room = allocation.get_width() - gap_ * std::max<int>(0, static_cast<int>(children.size()) - 1);
    double x = allocation.get_x();
    for (std::size_t i = 0; i < children.size(); ++i) {
      // A child without a share, or shares adding up to zero, gives 0 here instead of a read past
      // the vector or a division by zero; the child is then 1 wide.
      const double share = i < shares_.size() && total > 0 ? shares_[i] / total : 0;
      const double width = std::max(1.0, room * share);
      // Both edges are rounded and the width is their difference, so rounding errors do not add up
      // along the row. A child from 10.4 to 43.8 is placed at 10 with a width of 34, ending at 44.
      Gtk::Allocation child(static_cast<int>(std::lround(x)), allocation.get_y(),
                            static_cast<int>(std::lround(x + width)) - static_cast<int>(std::lround(x)),
                            allocation.get_height());
      children[i]->size_allocate(child);
      x += width + gap_;
    }
  }
  // Asks for 40 per share whatever the labels need, so five pills ask for 200 and a long text does
  // not widen the picker.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = static_cast<int>(40 * shares_.size());
  }

 private:
  std::vector<double> shares_;
  int gap_;
};

// A fully rounded pill in the chip look of the viewer's dark controls; its label shrinks to fit.
class PickerPill : public PressScale {
 public:
  // The options come from a lambda run at once, because the base class needs them before the
  // members exist. The selection is fixed for the pill's life; build() makes new pills for another
  // one.
  PickerPill(std::string label, bool selected, double height, std::string semanticLabel, std::function<void()> onTap)
      : PressScale([&] {
          PressScale::Options s;
          s.onTap = std::move(onTap);
          s.selected = selected;
          s.semanticLabel = std::move(semanticLabel);
          s.focusRadius = 99;
          s.pressedScale = 0.95;
          s.inExclusiveGroup = true;
          return s;
        }()),
        label_(std::move(label)), selected_(selected), height_(height),
        face_([this](int& w, int& h) {
                // The row hands out the real width, so a small one is enough here. height_ is
                // declared before face_ and is therefore set before this can run.
                w = 24;
                h = static_cast<int>(height_);
              },
              [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
    add(face_);
    face_.show();
    change_ = makeAnimation(face_, {.duration = std::chrono::milliseconds(120), .value = 1.0});
    changeWatch_ = change_->onValue([this] { face_.queue_draw(); });
  }

 private:
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
    cairo_t* cr = canvas->cobj();
    const auto look = theme::ChipLook::decoration(selected_, AppPalette::dark());
    if (look.fill) {
      setSourceGradient(cr, *look.fill, 0, height);
      roundedRectangle(cr, 0, 0, width, height, height / 2);
      cairo_fill(cr);
    }
    setSourceColor(cr, look.border);
    cairo_set_line_width(cr, look.borderWidth);
    roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, (height - 1) / 2);
    cairo_stroke(cr);
    auto layout = lineLayout(face_, label_, pillText(selected_).withColor(theme::ChipLook::ink(selected_, AppPalette::dark())));
    cairo_save(cr);
    cairo_translate(cr, 8, 0);
    showLayoutFitted(cr, layout, width - 16, (height - layoutHeight(layout)) / 2);
    cairo_restore(cr);
  }

  std::string label_;
  bool selected_;
  double height_;
  PaintedBox face_;
  std::unique_ptr<animation::AnimationController> change_;
  ScopedConnection changeWatch_;
};

// The fold's control: a text and a chevron, up when unfolded.
class FoldButton : public PressScale {
 public:
  FoldButton(std::string text, std::optional<std::string> lead, bool open, std::string semanticLabel)
      : PressScale([&] {
          PressScale::Options s;
          // Uses nothing of the button, since the flip leads to build(), which takes this very
          // button out of the picker.
          s.onTap = [] { viewer::PickerFold::flip(); };
          s.semanticLabel = std::move(semanticLabel);
          s.focusRadius = 8;
          return s;
        }()),
        text_(std::move(text)), lead_(std::move(lead)), open_(open),
        face_([this](int& w, int& h) { measure(w, h); },
              [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) { paint(c, w, h); }) {
    add(face_);
    face_.show();
  }

 private:
  static constexpr double kChevron = 18;
  theme::TextStyle leadStyle() const { return theme::AppText::bodyFace(600, 13, 16).withColor(AppPalette::dark().textPrimary); }
  theme::TextStyle textStyle() const { return theme::AppText::meta().withColor(AppPalette::dark().textSecondary); }
  // Must reserve the same gaps as paint(). A text 80 wide asks for 80 + 18 + 6 = 104, and a lead
  // 60 wide adds 72, which makes 176.
  void measure(int& w, int& h) {
    auto text = lineLayout(face_, text_, textStyle());
    w = layoutWidth(text) + static_cast<int>(kChevron) + 6;
    if (lead_) w += layoutWidth(lineLayout(face_, *lead_, leadStyle())) + 12;
    h = 30;
  }
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
    cairo_t* cr = canvas->cobj();
    double x = 0;
    if (lead_) {
      auto lead = lineLayout(face_, *lead_, leadStyle());
      showLayout(cr, lead, 0, (height - layoutHeight(lead)) / 2);
      x = layoutWidth(lead) + 12;
    }
    // What the lead, the chevron and the gaps leave for the text. At the measured width of 176
    // with a lead of 60 that is 176 - 72 - 18 - 6 = 80, the whole text.
    const int room = std::max(0, static_cast<int>(width - x - kChevron - 6));
    auto text = lineLayout(face_, text_, textStyle(), room);
    // Without a lead the text and chevron sit at the right (the compact header).
    if (!lead_) x = std::max(0.0, width - (layoutWidth(text) + kChevron + 6));
    showLayout(cr, text, x, (height - layoutHeight(text)) / 2);
    paintIconAt(canvas, open_ ? kChevronUp : kChevronDown, AppPalette::dark().textSecondary, x + layoutWidth(text) + 6,
                (height - kChevron) / 2, kChevron);
  }

  std::string text_;
  std::optional<std::string> lead_;
  bool open_;
  PaintedBox face_;
};

// The label belongs to parts; the returned pointer is meant for packing and styling within the
// same build.
Gtk::Label* lineLabel(std::vector<std::unique_ptr<Gtk::Widget>>& parts, const std::string& text, Color color) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  applyTextStyle(*label, theme::AppText::meta().withColor(color));
  Gtk::Label* made = label.get();
  parts.push_back(std::move(label));
  return made;
}

}  // namespace

StreamPicturePicker::StreamPicturePicker(Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), options_(std::move(options)) {
  set_name(options_.compact ? "picture-picker-compact" : "picture-picker");
  foldWatch_ = viewer::PickerFold::changes().listen([this](const bool&) { build(); });
  build();
}

StreamPicturePicker::~StreamPicturePicker() = default;

void StreamPicturePicker::set(const PickerFacts& facts) {
  if (built_ && facts == facts_) return;
  facts_ = facts;
  build();
}

void StreamPicturePicker::build() {
  built_ = true;
  for (Gtk::Widget* child : get_children()) remove(*child);
  // A rebuild can start inside the tap of a widget that is about to go, such as the fold button,
  // so the old widgets are handed on instead of being destroyed here.
  retireLater(std::move(parts_));
  parts_.clear();
  const bool open = viewer::PickerFold::open();
  const std::string size = viewer::sizeLabel(facts_.sizes, facts_.width);
  const double height = pillHeight();

  // Made ahead of the rows because its place differs: at the right end of the header when compact,
  // below the explanation otherwise.
  auto fold = std::make_unique<FoldButton>("Size: " + size, options_.compact ? std::nullopt : std::optional<std::string>("Advanced"),
                                           open, viewer::foldLabel(options_.compact, size, open));

  if (options_.compact) {
    auto header = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    Gtk::Label* title = lineLabel(parts_, "Picture", AppPalette::dark().textPrimary);
    applyTextStyle(*title, theme::AppText::bodyFace(600, 13, 16).withColor(AppPalette::dark().textPrimary));
    header->pack_start(*title, Gtk::PACK_SHRINK);
    header->pack_end(*fold, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(header));
  }

  // The quality pills.
  std::vector<std::string> labels;
  // The shares depend on all labels together, so these are gathered before the first pill is made,
  // in the order of the loop below.
  for (StreamQualityChoice choice : viewer::kPickerQualities) labels.emplace_back(viewer::pickerLabel(choice));
  auto qualities = std::make_unique<SharedRow>(viewer::pillShares(labels, 5), options_.compact ? 10 : 6);
  for (StreamQualityChoice choice : viewer::kPickerQualities) {
    const std::string label(viewer::pickerLabel(choice));
    auto pill = std::make_unique<PickerPill>(label, choice == facts_.mode, height, "Picture: " + label, [this, choice] {
      if (options_.onQuality) options_.onQuality(choice);
    });
    qualities->pack_start(*pill, Gtk::PACK_EXPAND_WIDGET);
    parts_.push_back(std::move(pill));
  }
  pack_start(*qualities, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(qualities));

  if (!options_.compact) {
    pack_start(*lineLabel(parts_, viewer::qualityExplanation(facts_.mode, facts_.current), AppPalette::dark().textSecondary),
               Gtk::PACK_SHRINK);
    pack_start(*fold, Gtk::PACK_SHRINK);
  }
  // Moving the pointer after packing is fine: the widget itself keeps its address.
  parts_.push_back(std::move(fold));

  if (open) {
    // "Default" comes first because its pill is packed first; two presets give three shares for
    // three pills.
    std::vector<std::string> sizeLabels{"Default"};
    for (const auto& preset : facts_.sizes) sizeLabels.push_back(preset.label);
    auto sizes = std::make_unique<SharedRow>(viewer::pillShares(sizeLabels, 4), 8);
    auto own = std::make_unique<PickerPill>("Default", !facts_.width, height, "Picture size: the phone's own", [this] {
      if (options_.onSize) options_.onSize(std::nullopt);
    });
    sizes->pack_start(*own, Gtk::PACK_EXPAND_WIDGET);
    parts_.push_back(std::move(own));
    for (const viewer::StreamSizePreset& preset : facts_.sizes) {
      // Marked by width alone: an absent width equals no preset, and a width outside the list
      // leaves the whole row unmarked. The size is copied into the callback, as facts_ may be
      // replaced before a tap.
      auto pill = std::make_unique<PickerPill>(preset.label, facts_.width == preset.size.width, height,
                                               "Picture size: " + preset.label, [this, size = preset.size] {
                                                 if (options_.onSize) options_.onSize(size);
                                               });
      sizes->pack_start(*pill, Gtk::PACK_EXPAND_WIDGET);
      parts_.push_back(std::move(pill));
    }
    pack_start(*sizes, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(sizes));
    pack_start(*lineLabel(parts_, viewer::sizesLine(facts_.sizes, facts_.width), AppPalette::dark().textMuted), Gtk::PACK_SHRINK);
  }
  // New GTK widgets start hidden, so the tree is shown again after a rebuild.
  show_all();
}

}  // namespace zelvo::ui
