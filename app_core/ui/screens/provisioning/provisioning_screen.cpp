/*
 * Follows one phone through its set-up and shows it as building, ready or failed. A subscription
 * to the phone list yields a Snapshot, update() turns that into an outcome, and then it either
 * adjusts the form on show or has rebuild() make another. Building and ready share one form whose
 * stacks hold both faces, while a failure has a form of its own. The size allocation picks the
 * scale and the frame, and rebuilds when they change. The first map starts the watch on the
 * set-up, and deferred callbacks test an alive watch before they touch the page.
 */
#include "ui/screens/provisioning/provisioning_screen.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/viewport.h>

#include <chrono>
#include <vector>

#include "core/artwork/device_artwork.h"
#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/motion.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/provisioning/provisioning_pieces.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/device_artwork/device_artwork_view.h"
#include "ui/widgets/device_artwork/signal_glyph.h"

namespace zelvo::ui {
namespace {

using namespace provisioning;
using shell::ShellTab;
using theme::AppColors;
using theme::AppText;
using theme::TextStyle;

constexpr int kStepsWidth = 280;

// What the page reads of the app state for its phone.
struct Snapshot {
  bool listed = false;
  std::string name;
  std::string zone;
  double progress = 0;
  // Set only while the store holds a failure for this phone; failureRemoved means something only
  // when this has a value.
  std::optional<std::string> failureName;
  bool failureRemoved = false;

  bool operator==(const Snapshot&) const = default;
};

// The phone and its failure are looked up separately, so a phone that has left the list can still
// report why it failed. The strings are copied, which leaves the snapshot free of pointers into
// the store.
Snapshot snapshotOf(AppState& state, const std::string& id) {
  Snapshot seen;
  if (const models::CloudPhone* phone = state.phones().deviceOrNull(id)) {
    seen.listed = true;
    seen.name = phone->name;
    seen.zone = phone->region.zone;
    seen.progress = phone->provisionProgress;
  }
  const auto& failures = state.phones().provisionFailures();
  if (auto failure = failures.find(id); failure != failures.end()) {
    seen.failureName = failure->second.deviceName;
    seen.failureRemoved = failure->second.removed;
  }
  return seen;
}

// A column at most 440 wide, centred in what it is given.
class CappedColumn : public Gtk::Box {
 public:
  CappedColumn() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}

 protected:
  // Asks for 440 whatever the children would like, unless they cannot shrink that far: a minimum
  // of 300 gives a natural width of 440, a minimum of 500 gives 500.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    natural = std::max(minimum, 440);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    if (allocation.get_width() > 440) {
      // Half of the surplus goes to the left: 1000 pixels at x 0 become 440 pixels at x 280. The x
      // is moved first because the sum needs the width as it was given.
      allocation.set_x(allocation.get_x() + (allocation.get_width() - 440) / 2);
      allocation.set_width(440);
    }
    Gtk::Box::on_size_allocate(allocation);
  }
};

TextStyle titleStyle(const Scale& scale) {
  return AppText::displayFace(700, scale.titleSize, scale.titleLineHeight, {.letterSpacing = -0.22});
}

artwork::DeviceArtwork plainArtwork(const Scale& scale, artwork::ArtworkDetail detail) {
  return {.width = double(scale.phoneWidth), .height = double(scale.phoneHeight), .detail = detail};
}

}  // namespace

// The subscription to the phone list. It is empty until the constructor fills it, which is why
// update() tests it before reading a value.
struct ProvisioningScreen::Seen {
  std::optional<AppScope::Selected<PhonesChanged, Snapshot>> phone;
};

// One complete layout of the page. `owned` keeps the widgets alive and the plain pointers below
// look into it. A failure form sets only the scroller, so the picture, title, ready line, steps
// and actions stay null there. The last three fields record what the form was built for, and
// update() compares them with the new outcome.
struct ProvisioningScreen::Form {
  std::vector<std::unique_ptr<Gtk::Widget>> owned;
  Gtk::ScrolledWindow* scroller = nullptr;
  Gtk::Stack* picture = nullptr;
  Gtk::Stack* title = nullptr;
  Gtk::Label* readyLine = nullptr;
  Gtk::Box* steps = nullptr;
  Gtk::Stack* actions = nullptr;
  Face face = Face::building;
  std::string failureName;
  bool failureRemoved = false;

  // Stores the widget and returns a pointer of its own type. The pointer stays good when the
  // vector grows, since growing moves the unique_ptrs and not the widgets.
  template <class T>
  T* hold(std::unique_ptr<T> widget) {
    T* raw = widget.get();
    owned.push_back(std::move(widget));
    return raw;
  }
  Gtk::Label* label(const std::string& text, const TextStyle& style) {
    auto* made = hold(std::make_unique<Gtk::Label>(text));
    applyTextStyle(*made, style);
    made->set_justify(Gtk::JUSTIFY_CENTER);
    made->set_line_wrap(true);
    made->set_max_width_chars(40);
    return made;
  }
  // The flexible spaces: `weight` shares of the free height, or one fixed gap when the page scrolls.
  void flexible(Gtk::Box& column, int weight, const Frame& frame) {
    if (!frame.fillsHeight) {
      auto* gap = hold(std::make_unique<Gtk::Box>());
      gap->set_size_request(-1, frame.fixedGap);
      column.pack_start(*gap, Gtk::PACK_SHRINK);
      return;
    }
    // Each share is an empty expanding box, and a vertical box splits its spare height evenly
    // among those. With weight 2 above the content and 3 below it, 100 spare pixels fall 40 above
    // and 60 below.
    for (int share = 0; share < weight; ++share) column.pack_start(*hold(std::make_unique<Gtk::Box>()), true, true);
  }
  void gap(Gtk::Box& column, int height) {
    auto* made = hold(std::make_unique<Gtk::Box>());
    made->set_size_request(-1, height);
    column.pack_start(*made, Gtk::PACK_SHRINK);
  }
};

ProvisioningScreen::ProvisioningScreen(std::string id) : id_(std::move(id)), seen_(std::make_unique<Seen>()) {
  set_name("provisioning-screen");
  // on_draw() paints the ground itself; without this the event box would draw its theme background
  // over it.
  set_app_paintable(true);
  // The lambdas carry their own copy of the id, and the last one passes over changes that concern
  // other phones.
  seen_->phone.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& state) -> EventStream<PhonesChanged>& { return state.phones().changes(); },
      [id = id_](AppState& state) { return snapshotOf(state, id); }, [this] { update(); },
      [id = id_](const PhonesChanged& change) { return change.concerns(id); }));
  // There is no form yet, so this builds the first one with the default scale and frame. The first
  // size allocation replaces it if the real size asks for other values.
  update();
}

ProvisioningScreen::~ProvisioningScreen() {
  // The scroller belongs to form_, not to the event box. Members are destroyed before the base
  // class, so it is taken out while both still exist.
  if (form_ && form_->scroller && form_->scroller->get_parent()) remove();
}

void ProvisioningScreen::update() {
  // Null while the subscription has no value. The empty snapshot then stands in, and the same
  // pointer keeps readMissing() from taking that for a phone that is missing.
  const Snapshot* seen = seen_->phone ? seen_->phone->value() : nullptr;
  const Snapshot now = seen ? *seen : Snapshot{};
  if (now.listed) {
    // The name is remembered because the outcome and the ready line still need it once the phone
    // is no longer listed. Being listed also cancels an earlier finding that the phone was gone.
    lastName_ = now.name;
    confirmedGone_ = false;
  }
  outcome_ = outcomeOf({.listed = now.listed,
                        .failureName = now.failureName,
                        .failureRemoved = now.failureName ? std::optional<bool>(now.failureRemoved) : std::nullopt,
                        .confirmedGone = confirmedGone_,
                        .ready = ready_,
                        .lastName = lastName_});
  stepIndex_ = provisioning::stepIndex(now.progress);
  if (outcome_.readMissing && seen) readMissing();

  const bool failed = outcome_.face == Face::failed;
  // Building and ready fit the same form, so going from one to the other can fade. A failure form
  // has its texts written in at build time, so it fits only the same name and the same removed
  // flag.
  const bool formFits = form_ && (form_->face == Face::failed) == failed &&
                        (!failed || (form_->failureName == outcome_.name && form_->failureRemoved == outcome_.removed));
  // Step lines take their state when they are made, so progress to another step needs new ones.
  // buildMain() then sets stepsShown_ to stepIndex_, which stops this test from asking for the
  // same rebuild again.
  if (!formFits || (outcome_.face == Face::building && stepsShown_ != stepIndex_)) {
    rebuild();
    return;
  }
  // A fitting failure form already says what it should, and the pointers used below are null in
  // it.
  if (failed) return;
  // Runs once per form, when a page that was building turns ready: the stacks fade to their ready
  // child and the steps leave the layout.
  if (outcome_.face == Face::ready && form_->face != Face::ready) {
    form_->face = Face::ready;
    form_->picture->set_visible_child("ready");
    form_->title->set_visible_child("ready");
    form_->actions->set_visible_child("ready");
    form_->steps->hide();
  }
  // Also written while the building face shows, so the text is in place before the title fades to
  // it.
  if (form_->readyLine) form_->readyLine->set_text((now.listed ? now.name : lastName_) + " · " + now.zone);
  queue_draw();
}

void ProvisioningScreen::rebuild() {
  // The new form is built completely while the old one is still on show; the swap comes
  // afterwards.
  auto form = std::make_unique<Form>();
  if (outcome_.face == Face::failed) {
    buildFailure(*form);
  } else {
    buildMain(*form);
  }
  // An event box holds a single child, so the old scroller has to leave before the new one is
  // added. It must also be out before the assignment to form_ destroys it.
  if (form_ && form_->scroller && form_->scroller->get_parent()) remove();
  form_ = std::move(form);
  add(*form_->scroller);
  form_->scroller->show_all();
  if (outcome_.face != Face::failed) {
    // show_all() has just shown the steps as well, so they are hidden again here for a phone that
    // is ready.
    form_->steps->set_visible(outcome_.face != Face::ready);
    update();  // the ready line
  }
  queue_draw();
}

void ProvisioningScreen::buildMain(Form& form) {
  const bool ready = outcome_.face == Face::ready;
  form.face = outcome_.face;
  auto* scroller = form.hold(std::make_unique<Gtk::ScrolledWindow>());
  // With no horizontal scrolling the column has to fit the width it gets, and its labels wrap;
  // only the height can scroll.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_shadow_type(Gtk::SHADOW_NONE);
  form.scroller = scroller;
  auto* column = form.hold(std::make_unique<CappedColumn>());
  column->set_margin_start(frame_.side);
  column->set_margin_end(frame_.side);
  column->set_margin_top(frame_.top);
  column->set_margin_bottom(30);
  scroller->add(*column);
  // A column cannot scroll by itself, so the scrolled window wraps it in a viewport. get_child()
  // returns that viewport, whose own shadow would otherwise frame the page.
  if (auto* viewport = scroller->get_child()) {
    if (auto* port = dynamic_cast<Gtk::Viewport*>(viewport)) port->set_shadow_type(Gtk::SHADOW_NONE);
  }

  form.flexible(*column, 2, frame_);

  // A factor for the fades: with reduced motion 400 * 0 gives a duration of 0, and the faces
  // change at once.
  const int fade = reducedMotion() ? 0 : 1;
  auto* picture = form.hold(std::make_unique<Gtk::Stack>());
  picture->set_name("provisioning-picture");
  picture->set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  picture->set_transition_duration(400 * fade);
  picture->set_halign(Gtk::ALIGN_CENTER);
  auto* building = form.hold(std::make_unique<Gtk::Overlay>());
  building->add(
      *form.hold(std::make_unique<DeviceArtworkView>(plainArtwork(scale_, artwork::ArtworkDetail::provisioning))));
  // The glyph keeps its proportion to the phone: 34 wide on a phone of 96, 68 on one of 192.
  auto* glyph = form.hold(std::make_unique<SignalGlyph>(scale_.phoneWidth * 34.0 / 96.0));
  glyph->set_halign(Gtk::ALIGN_CENTER);
  glyph->set_valign(Gtk::ALIGN_CENTER);
  building->add_overlay(*glyph);
  picture->add(*building, "building");
  picture->add(
      *form.hold(std::make_unique<DeviceArtworkView>(plainArtwork(scale_, artwork::ArtworkDetail::clockAndDots))),
      "ready");
  form.picture = picture;
  column->pack_start(*picture, Gtk::PACK_SHRINK);
  form.gap(*column, scale_.titleGap);

  auto* title = form.hold(std::make_unique<Gtk::Stack>());
  title->set_name("provisioning-title");
  title->set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  title->set_transition_duration(200 * fade);
  // The two titles may differ in height, so the stack follows the visible one and eases between
  // the heights during the fade instead of reserving room for the taller.
  title->set_vhomogeneous(false);
  title->set_interpolate_size(true);
  auto* buildingTitle = form.hold(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8));
  buildingTitle->pack_start(*form.label("Preparing your\nphone", titleStyle(scale_)), Gtk::PACK_SHRINK);
  buildingTitle->pack_start(*form.label("Usually takes about a minute",
                                        AppText::bodyFace(400, 14, 20, {.color = AppColors::textSecondary()})),
                            Gtk::PACK_SHRINK);
  auto* readyTitle = form.hold(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8));
  readyTitle->pack_start(*form.label("Your phone\nis ready.", titleStyle(scale_)), Gtk::PACK_SHRINK);
  // Left empty here because the name and the zone can change while the form stands; update()
  // writes them.
  form.readyLine = form.label("", AppText::bodyFace(400, 14, 20, {.color = AppColors::textSecondary()}));
  form.readyLine->set_name("provisioning-ready-line");
  readyTitle->pack_start(*form.readyLine, Gtk::PACK_SHRINK);
  title->add(*buildingTitle, "building");
  title->add(*readyTitle, "ready");
  form.title = title;
  column->pack_start(*title, Gtk::PACK_SHRINK);
  form.gap(*column, scale_.titleGap);

  auto* steps = form.hold(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 15));
  steps->set_name("provisioning-steps");
  steps->set_halign(Gtk::ALIGN_CENTER);
  steps->set_size_request(kStepsWidth, -1);
  for (int step = 0; step < kStepCount; ++step) {
    const StepState state = stepState(step, stepIndex_);
    // A step that was done before this layout does not pop in again.
    const bool popIn = stepsShown_ < 0 || step >= stepsShown_;
    // stepsShown_ still holds the index of the previous layout at this point. If that was 1 and
    // the index is now 2, step 0 stays still and step 1 may pop in. Before the first layout it is
    // -1, and popping in is allowed for all the steps.
    steps->pack_start(*form.hold(std::make_unique<StepLine>(kStepLabels[step], state, popIn)), Gtk::PACK_SHRINK);
  }
  // Only after the loop, which needs the old value to tell the newly done steps from the earlier
  // ones.
  stepsShown_ = stepIndex_;
  form.steps = steps;
  column->pack_start(*steps, Gtk::PACK_SHRINK);

  form.flexible(*column, 3, frame_);

  auto* actions = form.hold(std::make_unique<Gtk::Stack>());
  actions->set_vhomogeneous(false);
  auto* leave = form.hold(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16));
  leave->pack_start(*form.label("Setup carries on if you leave. We'll notify you when it's ready.",
                                AppText::bodyFace(400, 13, 19, {.color = AppColors::textMuted()})),
                    Gtk::PACK_SHRINK);
  leave->pack_start(
      *form.hold(std::make_unique<SecondaryButton>(SecondaryButton::Options{
          .label = "Back to my phones", .onPressed = [this] { goHome(ShellTab::phones); }, .expand = true})),
      Gtk::PACK_SHRINK);
  auto* open = form.hold(std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8));
  open->pack_start(*form.hold(std::make_unique<PrimaryButton>(PrimaryButton::Options{
                       .label = "Open phone", .onPressed = [this] { openPhone(); }, .expand = true})),
                   Gtk::PACK_SHRINK);
  auto* notNow = form.hold(std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Not now", .onTap = [this] { goHome(ShellTab::phones); }, .color = AppColors::textSecondary()}));
  notNow->set_halign(Gtk::ALIGN_CENTER);
  open->pack_start(*notNow, Gtk::PACK_SHRINK);
  actions->add(*leave, "building");
  actions->add(*open, "ready");
  form.actions = actions;
  column->pack_start(*actions, Gtk::PACK_SHRINK);

  picture->set_visible_child(ready ? "ready" : "building", Gtk::STACK_TRANSITION_TYPE_NONE);
  title->set_visible_child(ready ? "ready" : "building", Gtk::STACK_TRANSITION_TYPE_NONE);
  actions->set_visible_child(ready ? "ready" : "building", Gtk::STACK_TRANSITION_TYPE_NONE);
}

void ProvisioningScreen::buildFailure(Form& form) {
  form.face = Face::failed;
  // Kept so that update() can tell whether a later failure would still read the same.
  form.failureName = outcome_.name;
  form.failureRemoved = outcome_.removed;
  const FailureTexts texts = failureTexts(outcome_.name, outcome_.removed);
  auto* scroller = form.hold(std::make_unique<Gtk::ScrolledWindow>());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_shadow_type(Gtk::SHADOW_NONE);
  form.scroller = scroller;
  auto* column = form.hold(std::make_unique<CappedColumn>());
  column->set_name("provisioning-failure");
  column->set_margin_start(frame_.side);
  column->set_margin_end(frame_.side);
  column->set_margin_top(frame_.top);
  column->set_margin_bottom(24);
  scroller->add(*column);
  if (auto* port = dynamic_cast<Gtk::Viewport*>(scroller->get_child())) port->set_shadow_type(Gtk::SHADOW_NONE);

  form.flexible(*column, 2, frame_);
  column->pack_start(*form.hold(makeFailureMark()), Gtk::PACK_SHRINK);
  form.gap(*column, 24);
  auto* title = form.label(texts.title, titleStyle(scale_));
  title->set_name("failure-title");
  column->pack_start(*title, Gtk::PACK_SHRINK);
  form.gap(*column, 12);
  auto* message = form.label(texts.message, AppText::bodyFace(400, 13, 19.5, {.color = AppColors::textSecondary()}));
  message->set_name("failure-message");
  column->pack_start(*message, Gtk::PACK_SHRINK);
  form.flexible(*column, 3, frame_);
  const bool removed = outcome_.removed;
  // `removed` is copied when the button is made, so its action goes with the label written beside
  // it: the store for a removed phone, the subscription page otherwise.
  column->pack_start(*form.hold(std::make_unique<PrimaryButton>(PrimaryButton::Options{
                         .label = texts.primary,
                         .onPressed = [this, removed] { removed ? goHome(ShellTab::store) : retryRenew(); },
                         .expand = true})),
                     Gtk::PACK_SHRINK);
  auto* back = form.hold(std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Back to phones", .onTap = [this] { goHome(ShellTab::phones); }, .color = AppColors::textSecondary()}));
  back->set_size_request(-1, 44);
  back->set_halign(Gtk::ALIGN_CENTER);
  column->pack_start(*back, Gtk::PACK_SHRINK);
}

void ProvisioningScreen::on_map() {
  Gtk::EventBox::on_map();
  // Done at each map, while the watch below is started once. The flag is set before the idle call
  // is queued, so a second map in between cannot queue another.
  guardBack();
  if (watchStarted_) return;
  watchStarted_ = true;
  // After the first frame: the watch reads the list the page was first drawn from.
  Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
    if (alive) startWatch();
  });
}

void ProvisioningScreen::startWatch() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // The store may call back after the page has closed, hence the alive test before the member
  // call. readMissing() comes here too, once it has found the phone.
  state->phones().provision(id_, [this, alive = alive_.watch()] {
    if (alive) onReady();
  });
}

void ProvisioningScreen::onReady() {
  // The desktop has no haptic impact to play.
  Route* route = Navigator::routeOf(*this);
  // Takes the signal once, and only while the page's route is active. A page without a route
  // counts as active.
  if (ready_ || (route && !route->isActive())) return;
  ready_ = true;
  update();
}

void ProvisioningScreen::readMissing() {
  // update() runs on every change that concerns the phone and may ask again while a read is under
  // way; one read at a time is enough.
  if (reading_) return;
  AppState* state = AppScope::read(*this);
  if (!state) return;
  reading_ = true;
  // The coroutine takes what it needs as parameters and captures nothing. Parameters are copied
  // into its frame, whereas captures would die with the temporary lambda at the first suspension.
  spawn(
      "provisioning", "read a missing phone",
      [](ProvisioningScreen* page, AppState* state, std::string id, AliveWatch alive) -> Task<void> {
        bool there = false;
        try {
          there = co_await state->phones().ensureDevice(id);
        } catch (...) {
          // Not known either way: the building face stays; the next change of the list reads it again.
          if (alive) page->reading_ = false;
          throw;
        }
        // The page may have closed during the wait, so no member is touched before this test.
        if (!alive) co_return;
        // Cleared before update() runs below, since update() may find the phone missing still and
        // ask for another read.
        page->reading_ = false;
        if (there) {
          page->startWatch();
        } else {
          // Stays set until the phone is listed again; update() hands it to outcomeOf() as the
          // proof that the phone is gone.
          page->confirmedGone_ = true;
        }
        page->update();
      }(this, state, id_, alive_.watch()),
      alive_.token());
}

void ProvisioningScreen::guardBack() {
  Route* route = Navigator::routeOf(*this);
  if (!route) return;
  // A back request leads to the phone list and leaves the set-up running; the failure page pops like any page.
  route->setPopGuard([this, alive = alive_.watch()] {
    if (!alive || outcome_.face == Face::failed) return true;
    // Going home is put off to the next turn because it may take this page down while its own
    // guard is still running. The alive test is repeated there, as the page can close in between.
    Glib::signal_idle().connect_once([this, alive] {
      if (alive) goHome(ShellTab::phones);
    });
    return false;
  });
}

void ProvisioningScreen::goHome(int tab) { AppShell::home(*this, tab); }

void ProvisioningScreen::openPhone() {
  AppState* state = AppScope::read(*this);
  Navigator* root = Navigator::rootOf(*this);
  if (state) state->phones().markUsed(id_);
  // The navigator and the id are fetched before going home, which may close this page; nothing
  // after that call reads a member.
  const std::string id = id_;
  AppShell::home(*this, ShellTab::phones);
  // The viewer goes over the whole window straight away: no holds, no page-address cover.
  if (root) pushImmersive(*root, Pages::build(PageKey::viewer, {.phoneId = id, .from = root}));
}

void ProvisioningScreen::retryRenew() {
  // Inside the shell the subscription page goes on the pane's stack; else on the root one, over the new shell.
  Navigator* target = AppShell::of(*this) ? Navigator::of(*this) : Navigator::rootOf(*this);
  // The target is chosen and the id copied first, since the page may be gone once home() returns.
  const std::string id = id_;
  AppShell::home(*this, ShellTab::phones);
  if (target) pushScreen(*target, Pages::build(PageKey::subscription, {.phoneId = id}));
}

bool ProvisioningScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const double width = get_allocated_width(), height = get_allocated_height();
  const auto ground = AppColors::bg();
  canvas->set_source_rgb(ground.red, ground.green, ground.blue);
  canvas->paint();
  if (outcome_.face != Face::failed) {
    // A soft accent glow a little above the middle.
    const double cx = width / 2, cy = height / 2 - 0.24 * height / 2;
    // The centre lies 12 % of the height above the middle: at 400 by 800 that is y 304 instead of
    // 400. The radius is half the shorter side, here 200.
    const double radius = std::min(width, height) / 2;
    auto glow = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, radius);
    const auto accent = AppColors::accent();
    // The tint is faint at the centre and fades out at 85 % of the radius, 170 for a radius of
    // 200. Beyond the last stop the gradient stays clear, so painting the whole canvas leaves no
    // edge.
    glow->add_color_stop_rgba(0, accent.red, accent.green, accent.blue, 0.051);
    glow->add_color_stop_rgba(0.85, accent.red, accent.green, accent.blue, 0);
    canvas->set_source(glow);
    canvas->paint();
  }
  // The children come last, over the ground and the glow.
  return Gtk::EventBox::on_draw(canvas);
}

void ProvisioningScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  const std::pair<int, int> size{allocation.get_width(), allocation.get_height()};
  if (laidOutFor_ == size) return;
  laidOutFor_ = size;
  const Scale scale = scaleFor(size.first, size.second);
  const Frame frame = frameFor(size.first, size.second);
  // Many sizes share one scale and frame, and for those the form on show simply stretches.
  if (scale == scale_ && frame == frame_ && form_) return;
  // Several turns may be queued while a window is being resized; each rebuild reads these members
  // when it runs and so uses the latest values.
  scale_ = scale;
  frame_ = frame;
  // Not while allocating: the new form is laid out on the next turn.
  Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
    if (alive) rebuild();
  });
}

}  // namespace zelvo::ui
