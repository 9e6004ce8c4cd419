/*
 * Lets the user pick an APK, send it to one phone and follow the install to its end in a single
 * sheet. The body is chosen from current_, the install being followed, and stands above the step
 * rail and the recent installs. Handlers change current_, picking_ or closing_ and then post to
 * rebuildSoon_, as do the listeners for installs and phones; rebuild() discards the widgets and
 * makes new ones from the app state. Built widgets are either managed by GTK or owned through
 * parts_. When the followed install succeeds, the sheet closes itself and leaves a toast on the
 * window.
 */
#include "ui/screens/files/install_apk_sheet.h"

#include <atkmm/object.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <stdexcept>

#include "core/files/local_folder.h"
#include "core/platform/file_chooser.h"
#include "core/platform/site.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/file_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/fmt.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/retire_later.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using models::ApkState;
using theme::AppColors;
using theme::AppText;

namespace {

constexpr std::chrono::milliseconds kPulse{1200};
constexpr int kSquare = 40;

// An icon on a rounded square tinted with `tint`.
class IconSquare : public Gtk::Box {
 public:
  // The icon is a member and not managed, so the box borrows it and its lifetime is that of the
  // square.
  IconSquare(const IconSpec& icon, theme::Color iconColor, theme::Color tint) : tint_(tint), icon_(icon, 20, iconColor) {
    set_size_request(kSquare, kSquare);
    icon_.set_halign(Gtk::ALIGN_CENTER);
    icon_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(icon_, true, true);
    set_valign(Gtk::ALIGN_CENTER);
  }

 protected:
  // The tint goes down before the base class draws; the other way round it would cover the icon.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), 12);
    setSourceColor(cr, tint_);
    cairo_fill(cr);
    return Gtk::Box::on_draw(canvas);
  }

 private:
  theme::Color tint_;
  AppIcon icon_;
};

// The drop zone's face: a dashed outline (6 long every 11) along a rectangle with corners of 16.
class DashedBox : public Gtk::Box {
 public:
  DashedBox() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {}

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    // Save and restore keep the dash pattern and line width from reaching the children, which the
    // base class draws on the same context.
    cairo_save(cr);
    // The outline is inset by half its 1.5 line width, so the whole stroke stays inside the
    // allocation instead of being cut at the edges.
    roundedRectangle(cr, 0.75, 0.75, get_allocated_width() - 1.5, get_allocated_height() - 1.5, 16);
    const double dashes[] = {6, 5};
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_line_width(cr, 1.5);
    setSourceColor(cr, AppColors::border());
    cairo_stroke(cr);
    cairo_restore(cr);
    return Gtk::Box::on_draw(canvas);
  }
};

// A step's dot: filled with a check when done, an accent ring around a pulsing dot when current, else an empty ring.
// Both parts are managed: GTK takes them down with the dot, so nothing has to be removed from a destroyed overlay.
class StepDot : public Gtk::Overlay {
 public:
  StepDot(bool done, bool current) {
    // The drawing callback runs long after the constructor returns, so it captures done and
    // current by value.
    auto* ring = Gtk::make_managed<PaintedBox>(
        [](int& w, int& h) { w = h = 20; },
        [done, current](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
          cairo_t* cr = canvas->cobj();
          // In a box of 20 the radius of 9 leaves room for the ring's stroke: 9 plus half of 1.5
          // reaches 9.75, just short of the edge at 10.
          cairo_arc(cr, width / 2, height / 2, 9, 0, 2 * G_PI);
          if (done) {
            setSourceColor(cr, AppColors::online());
            cairo_fill(cr);
            // The mark is 12 wide and starts at 4, which leaves 4 on the far side and so centres
            // it in the box of 20.
            paintIconAt(canvas, icons::checkMark, AppColors::onAccent(), 4, 4, 12, 2.2);
            return;
          }
          cairo_set_line_width(cr, 1.5);
          setSourceColor(cr, current ? AppColors::accent() : AppColors::border());
          cairo_stroke(cr);
        });
    add(*ring);
    if (current) {
      auto* pulse = Gtk::make_managed<StatusDot>(
          StatusDot::Options{.color = AppColors::accent(), .size = 8, .pulse = true, .period = kPulse});
      pulse->set_halign(Gtk::ALIGN_CENTER);
      pulse->set_valign(Gtk::ALIGN_CENTER);
      add_overlay(*pulse);
    }
    set_halign(Gtk::ALIGN_CENTER);
  }
};

Gtk::Label* sheetLabel(const std::string& text, const theme::TextStyle& style, bool wrap = false) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  setPlainText(*label, text, style, wrap);
  return label;
}

// The four steps in a row with thin connectors between the dots.
std::unique_ptr<Gtk::Widget> stepRail(int reached, bool hasInstall) {
  // Steps before `reached` are done, the one at `reached` is current if an install exists, and
  // later ones are still open. With reached at 2, dots 0 and 1 carry checks, dot 2 pulses, dot 3
  // is empty, and the connectors into dots 1 and 2 are coloured.
  auto rail = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  rail->set_homogeneous(false);
  const int count = static_cast<int>(std::size(files::kApkSteps));
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      // Connector i leads into dot i, so it counts as reached together with that dot; there is
      // none before dot 0.
      const bool reachedHere = i <= reached;
      auto* line = Gtk::make_managed<PaintedBox>(
          [](int& w, int& h) {
            // The height equals that of a dot. Aligned to the top, the line's middle at 10 then
            // meets the dots' centres and not the middle of the taller column with its label.
            w = 12;
            h = 20;
          },
          [reachedHere](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            cairo_t* cr = canvas->cobj();
            cairo_rectangle(cr, 0, height / 2 - 1, width, 2);
            setSourceColor(cr, reachedHere ? AppColors::online() : AppColors::track());
            cairo_fill(cr);
          });
      line->set_valign(Gtk::ALIGN_START);
      // Connectors expand and the step columns do not, so spare width goes into the lines.
      rail->pack_start(*line, true, true);
    }
    // Without an install the reached step keeps an empty ring and a secondary label: nothing is
    // running that could pulse.
    const bool current = i == reached && hasInstall;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    column->pack_start(*Gtk::make_managed<StepDot>(i < reached, current), false, false);
    const theme::Color color = i > reached ? AppColors::textMuted()
                               : current   ? AppColors::accent()
                                           : AppColors::textSecondary();
    column->pack_start(*sheetLabel(files::kApkSteps[i], AppText::bodyFace(500, 12, 16, {.color = color})), false, false);
    rail->pack_start(*column, false, false);
  }
  return rail;
}

}  // namespace

// Subscribes before the first build. That build runs directly, so the sheet has its content as
// soon as it is constructed; later ones are requested through rebuildSoon_.
InstallApkSheet::InstallApkSheet(AppState& state, std::string phoneId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), state_(state), phoneId_(std::move(phoneId)) {
  set_name("install-apk-sheet");
  // Changes on other topics or for other phones are ignored. A match asks for a rebuild instead of
  // replacing widgets inside the notification.
  installs_ = state_.files().changes().listen([this](const FilesChanged& change) {
    if (change.topic == FilesChanged::Topic::installs && change.phoneId == phoneId_) rebuildSoon_.post();
  });
  phones_ = state_.phones().changes().listen([this](const PhonesChanged& change) {
    if (change.concerns(phoneId_)) rebuildSoon_.post();
  });
  rebuild();
}

// The children are detached while the box is still whole, because their owner is parts_, which is
// destroyed after this body and before the Gtk::Box base.
InstallApkSheet::~InstallApkSheet() {
  for (Gtk::Widget* child : get_children()) remove(*child);
}

// Every state other than failed maps to the upload body. That includes installed, which stays
// visible until the posted close runs.
InstallApkSheet::Body InstallApkSheet::body() const {
  if (!current_) return Body::dropZone;
  return current_->state == ApkState::failed ? Body::failed : Body::upload;
}

// Ownership goes to parts_ and the box merely holds the widget, so whoever empties parts_ must
// first remove the children, as rebuild() does.
void InstallApkSheet::add(std::unique_ptr<Gtk::Widget> part, int top) {
  part->set_margin_top(top);
  pack_start(*part, false, false);
  parts_.push_back(std::move(part));
}

// Setting closing_ at once, before the posted work runs, stops further rebuilds in the meantime
// from asking for a second close.
void InstallApkSheet::closeSoon(std::string toast) {
  closing_ = true;
  // After the frame: the sheet closes once, and the toast stands on the window, which outlives it.
  postToMain(alive_.watch(), [this, toast = std::move(toast)] {
    // The sheet may have been dismissed between posting and running; then there is nothing to pop
    // and no toast is shown.
    if (!get_mapped()) return;
    // The navigator is looked up before the pop, while the sheet still sits in the widget tree
    // that leads to it.
    Navigator* root = Navigator::rootOf(*this);
    popModal(*this);
    if (root && !toast.empty()) Toast::show(*root, toast);
  });
}

// Replaces the whole content. Old widgets leave the box first and then go to retireLater(), and
// only after that are new ones collected in parts_.
void InstallApkSheet::rebuild() {
  for (Gtk::Widget* child : get_children()) remove(*child);
  retireLater(std::move(parts_));
  // A moved-from vector is valid but its content is unspecified; clearing it guarantees that the
  // new parts start from an empty list.
  parts_.clear();
  const models::CloudPhone* phone = state_.phones().deviceOrNull(phoneId_);
  if (!phone) {
    // The phone left the list (deleted or handed over): nothing to install on.
    history_.clear();
    // An empty toast text means closing without a message. The check matters because each further
    // change to the phone would come through here again.
    if (!closing_) closeSoon({});
    return;
  }
  phoneName_ = phone->name;
  history_ = files::apkHistory(state_.files().apksFor(phoneId_), current_);
  // Success is noticed here, on the rebuild that follows the change: for example "game.apk
  // installed on Phone 1". Building goes on afterwards, so the sheet is not blank while it waits
  // to close.
  if (current_ && current_->state == ApkState::installed && !closing_) {
    closeSoon(current_->name + " installed on " + phoneName_);
  }

  auto title = std::make_unique<Gtk::Label>();
  setSheetTitle(*title, "Install APK");
  add(std::move(title));
  auto subtitle = std::make_unique<Gtk::Label>();
  setPlainText(*subtitle, "to " + phone->name + " · " + phone->code,
               AppText::bodyFace(400, 13, 18, {.color = AppColors::textSecondary()}), false);
  add(std::move(subtitle), 2);

  // Dereferencing current_ holds because body() answers upload or failed only when it is set.
  switch (body()) {
    case Body::dropZone: add(dropZone(), 18); break;
    case Body::upload: add(uploadCard(*current_), 18); break;
    case Body::failed: add(failedCard(*current_), 18); break;
  }
  add(stepRail(stepReached(), current_ != nullptr), 18);

  if (!history_.empty()) {
    add(std::make_unique<Hairline>(), 18);
    add(std::make_unique<SectionLabel>("Recent installs", SectionLabel::Padding{.left = 4, .bottom = 6}), 14);
    for (const files::ApkRow& install : history_) add(historyRow(install));
  }
  // GTK 3 widgets start hidden, so each rebuild has to show the new ones.
  show_all();
}

std::unique_ptr<Gtk::Widget> InstallApkSheet::dropZone() {
  auto face = Gtk::make_managed<DashedBox>();
  face->set_size_request(-1, 150);
  // The square and the hint both expand and share the spare height. The square sits at the end of
  // its half and the hint at the start of its own, which holds icon, label and hint together
  // around the middle.
  auto* square = Gtk::manage(new IconSquare(icons::arrowUpFromLine, AppColors::accent(), AppColors::accentSoft()));
  square->set_halign(Gtk::ALIGN_CENTER);
  square->set_valign(Gtk::ALIGN_END);
  face->pack_start(*square, true, true);
  auto* label = sheetLabel("Choose an APK", AppText::bodyFace(600, 14, 20, {.color = AppColors::textPrimary()}));
  label->set_halign(Gtk::ALIGN_CENTER);
  face->pack_start(*label, false, false);
  auto* hint = sheetLabel("Pick a file from this phone", AppText::bodyFace(400, 12, 17, {.color = AppColors::textMuted()}));
  hint->set_halign(Gtk::ALIGN_CENTER);
  hint->set_valign(Gtk::ALIGN_START);
  face->pack_start(*hint, true, true);
  // `enabled` is read once, at build time. This is why chooseFile() posts a rebuild both when
  // picking_ is set and when it is cleared.
  auto zone = std::make_unique<PressScale>(PressScale::Options{
      .onTap = [this] { spawn("install", "choose an APK", chooseFile()); },
      .enabled = !picking_,
      .semanticLabel = std::string("Choose an APK")});
  zone->add(*face);
  return zone;
}

// Serves every followed state except failed. The percentage appears only while uploading, and
// Cancel while queued or uploading.
std::unique_ptr<Gtk::Widget> InstallApkSheet::uploadCard(const models::ApkInstall& install) {
  const bool uploading = install.state == ApkState::uploading || install.state == ApkState::queued;
  auto card = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  top->pack_start(*Gtk::manage(new IconSquare(icons::androidHead, AppColors::accent(), AppColors::accentSoft())), false,
                  false);
  auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  names->set_valign(Gtk::ALIGN_CENTER);
  names->pack_start(*sheetLabel(install.name, AppText::bodyFace(600, 14, 20, {.color = AppColors::textPrimary()})),
                    false, false);
  names->pack_start(*sheetLabel(files::apkUploadDetail(install),
                               AppText::bodyFace(400, 12, 17, {.color = AppColors::textSecondary()})),
                    false, false);
  top->pack_start(*names, true, true);
  if (install.state == ApkState::uploading) {
    // Progress is held to 0 through 1 before formatting, so a reported 1.3 reads as complete and
    // -0.1 as zero.
    auto* percent = sheetLabel(Fmt::percent(std::clamp(install.progress, 0.0, 1.0)),
                              AppText::bodyFace(500, 13, 18, {.color = AppColors::textPrimary(), .tabular = true}));
    percent->set_valign(Gtk::ALIGN_CENTER);
    top->pack_end(*percent, false, false);
  }
  card->pack_start(*top, false, false);
  // Outside the uploading state progress is not consulted and the bar stands full.
  card->pack_start(*Gtk::make_managed<MeterBar>(MeterBar::Options{
                       .value = install.state == ApkState::uploading ? std::clamp(install.progress, 0.0, 1.0) : 1.0,
                       .color = AppColors::accent()}),
                   false, false);
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  line->pack_start(*sheetLabel(files::apkUploadWord(install),
                              AppText::bodyFace(400, 12, 17, {.color = AppColors::textSecondary()})),
                   false, false);
  if (uploading) {
    // The button is not managed: the line holds it, parts_ owns it, and it is retired with the
    // other parts at the next rebuild.
    auto cancelButton = std::make_unique<AppTextButton>(
        AppTextButton::Options{.label = "Cancel", .onTap = [this] { cancel(); }});
    line->pack_end(*cancelButton, false, false);
    parts_.push_back(std::move(cancelButton));
  }
  card->pack_start(*line, false, false);
  return card;
}

std::unique_ptr<Gtk::Widget> InstallApkSheet::failedCard(const models::ApkInstall& install) {
  auto card = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* square = Gtk::manage(new IconSquare(icons::warningMark, AppColors::error(), AppColors::error().withAlpha(0.12)));
  square->set_valign(Gtk::ALIGN_START);
  top->pack_start(*square, false, false);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  texts->pack_start(*sheetLabel(install.name, AppText::bodyFace(600, 14, 20, {.color = AppColors::textPrimary()})),
                    false, false);
  // A missing message falls back to "Install failed". Long ones wrap to at most three lines and
  // end in an ellipsis, which bounds the card's height.
  auto* message = sheetLabel(install.message.value_or("Install failed"),
                            AppText::bodyFace(400, 13, 18, {.color = AppColors::error()}), true);
  message->set_lines(3);
  message->set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(*message, false, false);
  auto help = std::make_unique<HelpLink>(
      HelpLink::Options{.label = "Which apps work", .url = Site::kbArticle("install-your-own-apps")});
  help->set_halign(Gtk::ALIGN_START);
  texts->pack_start(*help, false, false);
  parts_.push_back(std::move(help));
  top->pack_start(*texts, true, true);
  card->pack_start(*top, false, false);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  buttons->set_homogeneous(true);
  auto another = std::make_unique<SecondaryButton>(SecondaryButton::Options{
      .label = "Choose another", .onPressed = [this] { chooseAnother(); }, .expand = true});
  // The handler keeps its own copy of the row. Passing current_ itself would hand retry() a
  // reference to the very member it assigns.
  auto again = std::make_unique<PrimaryButton>(PrimaryButton::Options{
      .label = "Retry", .onPressed = [this, row = current_] { retry(row); }, .height = 48, .expand = true});
  buttons->pack_start(*another, true, true);
  buttons->pack_start(*again, true, true);
  parts_.push_back(std::move(another));
  parts_.push_back(std::move(again));
  card->pack_start(*buttons, false, false);
  return card;
}

// A failed row ends in a Retry button, any other in the trailing text from apkHistoryLook(); tones
// other than failed and installed get the accent dot.
std::unique_ptr<Gtk::Widget> InstallApkSheet::historyRow(const files::ApkRow& install) {
  const bool failed = install->state == ApkState::failed;
  const files::ApkHistoryLook look = files::apkHistoryLook(*install, failed);
  const theme::Color dotColor = look.tone == files::ApkRowTone::failed      ? AppColors::error()
                                : look.tone == files::ApkRowTone::installed ? AppColors::online()
                                                                            : AppColors::accent();
  auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  row->set_margin_top(6);
  row->set_margin_bottom(6);
  auto* dot = Gtk::make_managed<StatusDot>(StatusDot::Options{.color = dotColor, .size = 7});
  dot->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*dot, false, false);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* name = sheetLabel(install->name, AppText::bodyFace(500, 13, 18, {.color = AppColors::textPrimary()}));
  // Cutting in the middle keeps both the start of the name and its extension readable.
  name->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  texts->pack_start(*name, false, false);
  if (!look.message.empty()) {
    texts->pack_start(*sheetLabel(look.message, AppText::bodyFace(400, 12, 17, {.color = AppColors::error()})), false,
                      false);
  }
  row->pack_start(*texts, true, true);
  if (failed) {
    // Capturing `install` copies the row out of history_, so the handler still has it after the
    // list is replaced.
    auto again = std::make_unique<AppTextButton>(
        AppTextButton::Options{.label = "Retry", .onTap = [this, install] { retry(install); }});
    again->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*again, false, false);
    parts_.push_back(std::move(again));
  } else {
    const theme::Color color = look.tone == files::ApkRowTone::running ? AppColors::accent() : AppColors::textMuted();
    auto* trailing = sheetLabel(look.trailing, AppText::bodyFace(400, 12, 17, {.color = color}));
    trailing->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*trailing, false, false);
  }
  // One unit for assistive technology.
  std::string spoken = install->name;
  // The parts are joined by commas, and an empty trailing text is spoken as "Failed". A row
  // game.apk with the message "No space" and no trailing text becomes "game.apk, No space,
  // Failed".
  if (!look.message.empty()) spoken += ", " + look.message;
  spoken += ", " + (look.trailing.empty() ? std::string("Failed") : look.trailing);
  row->get_accessible()->set_name(spoken);
  return row;
}

// Runs as a coroutine that the sheet may not outlive, so the watch is taken before the first
// suspension and checked before any member is touched again. A second call while a chooser is open
// returns at once.
Task<void> InstallApkSheet::chooseFile() {
  if (picking_) co_return;
  const AliveWatch alive = alive_.watch();
  picking_ = true;
  rebuildSoon_.post();
  ChooserRequest request;
  request.mode = ChooserRequest::Mode::open;
  request.title = "Choose an APK";
  // The bracketed letters make the pattern accept either case, such as .apk, .APK or .Apk.
  request.kinds = {FileKind{"APK", {"*.[aA][pP][kK]"}, {}}};
  std::optional<std::string> uri;
  // The error is kept rather than thrown on the spot, so that picking_ is cleared first; otherwise
  // the drop zone would stay disabled after a failure.
  std::exception_ptr failure;
  try {
    Task<std::optional<std::string>> choosing = fileChooser().choose(std::move(request));
    uri = co_await std::move(choosing);
  } catch (const ChooserError& error) {
    // The desktop shows a chooser already: as if cancelled.
    if (error.code() != kChooserAlreadyActive) failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  // This must precede the write to picking_: if the sheet is gone, its members are too, and a
  // stored failure is dropped with it.
  if (!alive) co_return;
  picking_ = false;
  rebuildSoon_.post();
  if (failure) std::rethrow_exception(failure);
  // No URI means the user cancelled or a chooser was already open; current_ stays as it was.
  if (!uri) co_return;
  const std::filesystem::path path = files::localPathOf(*uri);
  api::UploadSource source;
  try {
    // A std::runtime_error here becomes a toast naming the file, and no install starts. Other
    // exceptions leave the coroutine.
    source = api::UploadSource::file(path);
  } catch (const std::runtime_error&) {
    Toast::show(*this, path.filename().string() + " could not be read", Toast::failure());
    co_return;
  }
  // The sheet can still exist but be off screen by the time the chooser answers; a file picked
  // then is not installed.
  if (get_mapped()) startInstall(std::move(source));
}

// Clearing closing_ lets the new install close the sheet in its turn when it succeeds.
void InstallApkSheet::startInstall(api::UploadSource source) {
  current_ = state_.files().installApkFromSource(phoneId_, std::move(source));
  closing_ = false;
  rebuildSoon_.post();
}

// Runs inside the Cancel button's own handler, so the rebuild that removes that button is posted.
// The sheet returns to the drop zone whatever the result, but the toast appears only if the
// service reports a cancellation.
void InstallApkSheet::cancel() {
  if (!current_) return;
  const bool cancelled = state_.files().cancelApkInstall(phoneId_, current_);
  current_.reset();
  rebuildSoon_.post();
  if (cancelled) {
    Toast::show(*this, "Upload cancelled", {.accent = AppColors::textSecondary(), .icon = &icons::closeCross});
  }
}

// Only stops following the failed install, which brings back the drop zone; the chooser opens once
// the user taps there.
void InstallApkSheet::chooseAnother() {
  current_.reset();
  rebuildSoon_.post();
}

// A row retried from the history becomes the followed install and takes over the body. If no new
// row comes back, current_ is left alone until another file is picked.
void InstallApkSheet::retry(const files::ApkRow& install) {
  files::ApkRow fresh = state_.files().retryApkInstall(phoneId_, install);
  if (!fresh) {
    // The file is no longer kept: pick it again.
    spawn("install", "choose an APK", chooseFile());
    return;
  }
  current_ = std::move(fresh);
  closing_ = false;
  rebuildSoon_.post();
}

// Does nothing without an app state or when the phone is unknown. The builder captures `state` and
// `phoneId` by reference; both live in the coroutine frame, which the await keeps until the sheet
// has closed.
Task<void> showInstallApkSheet(Gtk::Widget& context, std::string phoneId) {
  AppState* state = AppScope::read(context);
  if (!state || !state->phones().deviceOrNull(phoneId)) co_return;
  auto closed = showAppSheet<std::monostate>(
      context, [&] { return std::make_unique<AppSheet>(std::make_unique<InstallApkSheet>(*state, phoneId)); });
  co_await std::move(closed);
}

// The argument is ignored. Hiding alone would not be enough, since a parent's show_all() would
// bring the row back, so it is also excluded from that call.
InstallAppRow::InstallAppRow(bool) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  // No install offer exists on this platform: no row, no rule, no height.
  set_no_show_all(true);
  hide();
}

}  // namespace zelvo::ui
