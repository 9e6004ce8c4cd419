/*
 * Builds the page of one phone from the app state and builds it again whenever the phone, its
 * sharing, the palette or the page's size changes. Most triggers post to rebuildSoon_, which runs
 * rebuild() at an idle moment. rebuild() drops the old widgets, looks the phone up by id, and lays
 * out bar, banner, picture, primary action and tool rows from that one snapshot. Tap handlers
 * carry no snapshot of the phone: they read it afresh or pass on just its id. Widgets in owned_
 * must go before the containers that show them, so teardown follows a fixed order.
 */
#include "ui/screens/device_detail/device_detail_screen.h"

#include <gtkmm/label.h>

#include "core/api/api_exception.h"
#include "core/artwork/device_artwork.h"
#include "core/devices/phone_primary.h"
#include "core/devices/phone_warming.h"
#include "core/models/phone_condition.h"
#include "core/state/app_state.h"
#include "core/state/phone_warmups.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/theme/phone_signs.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/device_detail/phone_actions.h"
#include "ui/screens/device_detail/phone_page_pieces.h"
#include "ui/screens/device_detail/phone_page_seams.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/device_stage/phone_holds.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/panel_ground.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/pane_toolbar.h"
#include "ui/widgets/phone_title.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using devices::ToolKey;
using theme::AppColors;

// Settings leaves the switch by break, so the sliders icon serves both that key and a value
// outside the enum. Results are references, which lets toolRowWidget keep the address.
const IconSpec& toolIcon(ToolKey key) {
  switch (key) {
    case ToolKey::installApk: return icons::download;
    case ToolKey::files: return icons::folder;
    case ToolKey::proxy: return icons::shield;
    case ToolKey::renew: return icons::calendar;
    case ToolKey::upgrade: return icons::upArrow;
    case ToolKey::sharing: return icons::people;
    case ToolKey::transfer: return icons::send;
    case ToolKey::settings: break;
  }
  return icons::sliders;
}

// Pairs with toolIcon: a new key needs a case in both, or its row shows the sliders and opens the
// settings.
ActionKey toolAction(ToolKey key) {
  switch (key) {
    case ToolKey::installApk: return ActionKey::showInstallApkSheet;
    case ToolKey::files: return ActionKey::openFiles;
    case ToolKey::proxy: return ActionKey::showDeviceProxy;
    case ToolKey::renew: return ActionKey::showRenewPage;
    case ToolKey::upgrade: return ActionKey::showPhoneUpgrade;
    case ToolKey::sharing: return ActionKey::showSharing;
    case ToolKey::transfer: return ActionKey::showTransferSheet;
    case ToolKey::settings: break;
  }
  return ActionKey::showDeviceSettings;
}

// The label comes back unmanaged; callers pass release() to Gtk::manage, so the container it is
// packed into destroys it.
std::unique_ptr<Gtk::Label> plainLabel(const std::string& text, const theme::TextStyle& style) {
  auto label = std::make_unique<Gtk::Label>(text);
  applyTextStyle(*label, style);
  // Ellipsizing lets the label shrink below its full text, so a long phone name is cut inside its
  // width cap instead of pushing the bar wider.
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_single_line_mode(true);
  label->set_xalign(0);
  return label;
}

// The dots under an own phone's name that say it can be renamed.
std::unique_ptr<PaintedBox> dottedLine() {
  return std::make_unique<PaintedBox>(
      [](int& width, int& height) {
        // It asks for no width of its own and takes what the column gives it, so the dots run
        // exactly as wide as the name above them.
        width = 0;
        height = 2;
      },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        setSourceColor(canvas->cobj(), AppColors::textMuted());
        // Dots of radius 0.75 sit 4 apart, the first one touching the left edge. A width of 10
        // gets three, centred at 0.75, 4.75 and 8.75.
        for (double x = 0.75; x < width; x += 4) {
          canvas->arc(x, height - 0.75, 0.75, 0, 2 * G_PI);
          canvas->fill();
        }
      });
}

// An own phone's name becomes a pressable with the dotted line under it, and that pressable goes
// into owned, which must outlive its use in the row. A phone shared by someone else shows the bare
// name, and the rename callback is dropped unused.
std::unique_ptr<Gtk::Widget> phoneName(const models::CloudPhone& phone, double maxWidth, std::function<void()> rename,
                                       std::vector<std::unique_ptr<Gtk::Widget>>& owned) {
  // The spacing is 5.6 cut down to 5 by the cast.
  auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, static_cast<int>(0.4 * 14));
  auto* plan = Gtk::make_managed<AppIcon>(theme::planIcon(phone.plan), 14, AppColors::textSecondary());
  plan->set_tooltip_text(phone.plan.name + " plan");
  row->pack_start(*plan, Gtk::PACK_SHRINK);
  auto* name = Gtk::manage(
      plainLabel(phone.name, theme::AppText::displayFace(600, 15, 20.0 / 15).withColor(AppColors::textPrimary()))
          .release());
  Gtk::Widget* shown = name;
  if (!phone.sharedFrom) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    column->pack_start(*name, Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::manage(dottedLine().release()), Gtk::PACK_SHRINK);
    auto made = std::make_unique<PressScale>(
        PressScale::Options{.onTap = std::move(rename), .pressedScale = 0.98, .semanticLabel = "Rename " + phone.name});
    // The raw pointer is taken before the move; moving the unique_ptr leaves the widget where it
    // is, so press stays valid.
    PressScale* press = made.get();
    owned.push_back(std::move(made));
    press->set_tooltip_text("Rename");
    press->add(*column);
    shown = press;
  }
  // The cap goes around the name alone, so maxWidth does not include the plan icon or the gap
  // after it.
  auto* cap = Gtk::make_managed<WidthCap>(maxWidth);
  cap->add(*shown);
  row->pack_start(*cap, Gtk::PACK_SHRINK);
  row->set_valign(Gtk::ALIGN_CENTER);
  // Assistive technology reads the row as the page's heading; a plain Gtk::Box has no such role.
  atk_object_set_role(row->get_accessible()->gobj(), ATK_ROLE_HEADING);
  row->show_all();
  return row;
}

std::unique_ptr<Gtk::Widget> groupTitle(const std::string& text) {
  auto style = theme::AppText::bodyFace(600, 12, 16.0 / 12).withColor(AppColors::textMuted());
  style.letterSpacing = 0.1;
  std::string upper = text;
  // The cast to unsigned char matters because toupper is undefined for negative values, which a
  // plain char can hold. The conversion goes byte by byte, which suits the ASCII titles passed
  // here: "Manage" becomes "MANAGE".
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto label = plainLabel(upper, style);
  label->set_margin_bottom(8);
  label->set_margin_start(4);
  return label;
}

}  // namespace

// Sets up just the lasting frame, the scroller and its viewport. The phone's own widgets wait for
// rebuild(), which needs an app state found through the widget.
DeviceDetailScreen::DeviceDetailScreen(std::string phoneId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), id_(std::move(phoneId)) {
  set_app_paintable(true);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  viewport_.set_shadow_type(Gtk::SHADOW_NONE);
  scroller_.add(viewport_);
  // Packed from the end so that the bar, which each build packs from the start, lands above the
  // scroller.
  pack_end(scroller_, Gtk::PACK_EXPAND_WIDGET);
  scroller_.show_all();
  // Colours are read while widgets are built, so a palette change takes a full rebuild and not
  // merely a redraw.
  paletteListening_ = onPaletteChanged([this] { rebuildSoon_.post(); });
}

// Runs before the members are destroyed, so the kept widgets leave while their containers still
// exist.
DeviceDetailScreen::~DeviceDetailScreen() { dropOwned(); }

// Popping from the back destroys in reverse order of creation: a SettingsGroup goes before the
// rows it was given. Clearing the vector would not promise that order.
void DeviceDetailScreen::dropOwned() {
  while (!owned_.empty()) owned_.pop_back();
}

// Asks for the first build once the page has a window to live in.
void DeviceDetailScreen::on_realize() {
  Gtk::Box::on_realize();
  rebuildSoon_.post();
}

// A build that ran before the page was mapped was turned away by warmAhead, so showing the page
// tries again. The base call comes first because warmAhead checks get_mapped().
void DeviceDetailScreen::on_map() {
  Gtk::Box::on_map();
  AppState* state = AppScope::read(*this);
  if (const models::CloudPhone* phone = state ? state->phones().deviceOrNull(id_) : nullptr) warmAhead(*state, *phone);
}

// Clearing the flag lets the next showing warm the phone anew, and the stage page prepared for
// this one is released.
void DeviceDetailScreen::on_unmap() {
  warmBegun_ = false;
  if (AppShell* shell = AppShell::of(*this)) shell->letPreparedStageGo(id_);
  Gtk::Box::on_unmap();
}

// Called from on_map and from every build that finds the phone. While whyNot gives a reason, the
// flag stays clear, so a later change to the phone can still start the warm-up.
void DeviceDetailScreen::warmAhead(AppState& state, const models::CloudPhone& phone) {
  // Once per showing, as soon as the phone can be warmed: its "Open phone" then takes over a background session.
  if (warmBegun_ || !get_mapped() || state.warmups().whyNot(phone)) return;
  // Set before the attempt, so a beginWarming that returns false is not repeated on each rebuild
  // of the same showing.
  warmBegun_ = true;
  // Its "Open phone" shows the phone's stage: that page is made while this one is read.
  if (devices::beginWarming(state, id_, WarmStage::details)) {
    if (AppShell* shell = AppShell::of(*this)) shell->prepareStage(id_);
  }
}

// The build is posted because it removes and adds children, which must not happen in the middle of
// their allocation. Comparing with builtFor_ stops a loop: the allocation that follows a build has
// the same size and posts nothing. Before the first build builtFor_ is empty and differs from any
// size.
void DeviceDetailScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const std::pair size{allocation.get_width(), allocation.get_height()};
  if (builtFor_ != size) rebuildSoon_.post();
}

// The ground has to be painted before the base call, which draws the children over it.
bool DeviceDetailScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), PanelGround::pageOf(*this));
  canvas->paint();
  return Gtk::Box::on_draw(canvas);
}

// Cancelling first keeps an already posted request from building the same page a second time.
void DeviceDetailScreen::rebuildNow() {
  rebuildSoon_.cancel();
  rebuild();
}

// Gives null for a row the last build left out, such as a hidden Proxy row. The pointer holds only
// until the next build, which destroys the rows.
SettingsRow* DeviceDetailScreen::toolRow(ToolKey key) const {
  for (const auto& [rowKey, row] : rows_) {
    if (rowKey == key) return row;
  }
  return nullptr;
}

// Without an app state nothing is touched. Otherwise the order is fixed: listen, record the size,
// tear down, look up the phone, then build. Pointers from banner(), picture() and toolRow() do not
// survive this call.
void DeviceDetailScreen::rebuild() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // Subscribed here and not in the constructor, since the state is first reachable now; the
  // connected() check keeps later builds from subscribing again.
  if (!phonesListening_.connected()) {
    phonesListening_ = state->phones().changes().listen([this](const PhonesChanged& change) {
      if (change.concerns(id_)) rebuildSoon_.post();
    });
    sharingListening_ = state->sharing().changes().listen([this](const SharingChanged& change) {
      // A sharing change that names no phone may concern this one, so it counts as a match.
      if (!change.phoneId || *change.phoneId == id_) rebuildSoon_.post();
    });
  }
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  // Recorded before the early return for a missing phone, so an empty page does not keep posting
  // builds at an unchanged size.
  builtFor_ = std::pair{get_allocated_width(), get_allocated_height()};

  // Kept widgets go first, then the bar and content that held them. The bar and content are taken
  // out of their parents before being reset.
  dropOwned();
  if (bar_widget_) remove(*bar_widget_);
  bar_widget_.reset();
  if (content_) viewport_.remove();
  content_.reset();
  // These point into widgets just destroyed; clearing them makes the getters answer null if this
  // build does not show the piece.
  banner_ = nullptr;
  picture_ = nullptr;
  rows_.clear();

  const models::CloudPhone* found = state->phones().deviceOrNull(id_);
  empty_ = found == nullptr;
  if (!found) {
    // Leaving happens later from the main loop, so the page stands empty until then.
    leaveGonePhone(*this, *state, id_);
    return;
  }
  // A copy, so the whole build describes one state of the phone even if the calls below make the
  // store change its entry.
  const models::CloudPhone phone = *found;
  warmAhead(*state, phone);
  state->phones().ensureFullPreview(id_);
  // Asked once in the page's life, as proxyAsked_ is not cleared again, and not for a phone shared
  // by someone else.
  if (!proxyAsked_ && !phone.sharedFrom) loadProxy();

  bar_widget_ = buildBar(*state, phone, width);
  pack_start(*bar_widget_, Gtk::PACK_SHRINK);

  // The body: padding 24 at the sides, a column of at most 1040.
  const double bodyWidth = std::min(1040.0, std::max(0.0, width - 48));
  const double bodyHeight = std::max(0.0, height - layout::kPaneToolbarHeight);
  // Dividing the outline's height at width 100 by 100 gives a ratio that phoneBodyLayout can apply
  // to any picture width.
  const double heightPerWidth = artwork::DeviceArtwork::outlineHeightFor(100) / 100;
  body_ = devices::phoneBodyLayout(bodyWidth, bodyHeight, heightPerWidth);

  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column->set_margin_start(24);
  column->set_margin_end(24);
  column->set_margin_top(20);
  column->set_margin_bottom(28);

  // Wallet and time are read once here, so the banner, picture and primary button cannot disagree
  // about a deadline that passes during the build.
  const auto wallet = walletBalanceCents(*state);
  const Instant now = state->clock().now();
  if (const auto notice = devices::bannerFor(phone, wallet, now)) {
    banner_ = Gtk::make_managed<NoticeBox>(*notice);
    banner_->set_margin_bottom(18);
    column->pack_start(*banner_, Gtk::PACK_SHRINK);
  }

  picture_ = keep(std::make_unique<PhonePicture>(
      phone, body_.pictureWidth, wallet, now,
      [this] {
        // Inside these handlers now is the app state and hides the Instant of the same name
        // outside. The phone is looked up again because it may have changed or gone since the
        // build; if it has gone, the tap does nothing.
        AppState* now = AppScope::read(*this);
        if (const auto* current = now ? now->phones().deviceOrNull(id_) : nullptr) primaryAction(*this, *now, *current);
      },
      [this] {
        AppState* now = AppScope::read(*this);
        if (const auto* current = now ? now->phones().deviceOrNull(id_) : nullptr) {
          spawn("phone page", "shared sheet", showSharedDrawer(*this, *current));
        }
      }));
  picture_->set_halign(Gtk::ALIGN_START);
  picture_->set_valign(Gtk::ALIGN_START);

  auto* primaryColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  const devices::PhonePrimary primary = devices::primaryFor(phone, now);
  primaryColumn->pack_start(*keep(primaryButton(primary, 46, [this] {
                                             AppState* now = AppScope::read(*this);
                                             const auto* current = now ? now->phones().deviceOrNull(id_) : nullptr;
                                             if (current) primaryAction(*this, *now, *current);
                                           })),
                            Gtk::PACK_SHRINK);
  // Restart and Power off appear for an online phone only; in other conditions the primary button
  // stands alone.
  if (models::conditionOf(phone, now) == models::PhoneCondition::online) {
    auto* pair = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    pair->set_homogeneous(true);
    // Makes a tap handler for either command. The flag is captured by value, since power itself
    // ends with this block while the handlers live on in the buttons.
    auto power = [this](bool restart) {
      return [this, restart] {
        AppState* now = AppScope::read(*this);
        const auto* current = now ? now->phones().deviceOrNull(id_) : nullptr;
        if (!current) return;
        spawn("phone page", restart ? "restart" : "power off",
              restart ? confirmRestart(*this, *now, *current) : confirmPowerOff(*this, *now, *current));
      };
    };
    pair->pack_start(*keep(dockButton(icons::restartArrow, "Restart", power(true))));
    pair->pack_start(*keep(dockButton(icons::power, "Power off", power(false))));
    primaryColumn->pack_start(*pair, Gtk::PACK_SHRINK);
  }

  double toolsWidth = bodyWidth;
  if (body_.wide) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 28);
    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
    // The size request sets the least width and the WidthCap below the greatest, which together
    // pin the column to the picture.
    left->set_size_request(static_cast<int>(body_.pictureWidth), -1);
    left->pack_start(*picture_, Gtk::PACK_SHRINK);
    left->pack_start(*primaryColumn, Gtk::PACK_SHRINK);
    // The column keeps the picture's width, whatever its buttons would like.
    auto* cap = Gtk::make_managed<WidthCap>(body_.pictureWidth);
    cap->add(*left);
    // The primary button expands within the column; that must not widen the column itself.
    cap->set_hexpand(false);
    row->pack_start(*cap, Gtk::PACK_SHRINK);
    // The 28 is the row's spacing: with a body of 1040 and a picture of 300, the tools get 712.
    toolsWidth = bodyWidth - body_.pictureWidth - 28;
    auto tools = buildTools(*state, phone, toolsWidth);
    tools->set_valign(Gtk::ALIGN_START);
    row->pack_start(*Gtk::manage(tools.release()), Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*row, Gtk::PACK_SHRINK);
  } else {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    row->pack_start(*picture_, Gtk::PACK_SHRINK);
    auto* side = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    side->pack_start(*primaryColumn, Gtk::PACK_SHRINK);
    // In the narrow layout the facts sit beside the picture, and the tools go underneath at the
    // full body width.
    auto* facts = keep(std::make_unique<PhoneFacts>(phone, layout::WrapAlign::start));
    side->pack_start(*facts, Gtk::PACK_SHRINK);
    row->pack_start(*side, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*row, Gtk::PACK_SHRINK);
    auto tools = buildTools(*state, phone, toolsWidth);
    tools->set_margin_top(20);
    column->pack_start(*Gtk::manage(tools.release()), Gtk::PACK_SHRINK);
  }

  // The cap is 1088 because the column's two side margins of 24 lie inside the holder, leaving
  // 1040 for the content.
  auto holder = std::make_unique<ContentColumn>(1040 + 48);
  holder->add(*Gtk::manage(column.release()));
  holder->set_valign(Gtk::ALIGN_START);
  // content_ keeps ownership and the viewport merely shows it, which is why the next build must
  // call viewport_.remove() before the reset.
  content_ = std::move(holder);
  viewport_.add(*content_);
  content_->show_all();
  show_all();
}

// Measures Back with and without its label and lets phoneBarLayout divide the width. The result
// stays in bar_, where backShowsLabel() and factsInBar() read it.
std::unique_ptr<Gtk::Widget> DeviceDetailScreen::buildBar(AppState&, const models::CloudPhone& phone, double width) {
  const double withLabel = ToolbarButton::widthOf(*this, "Back", true);
  const double iconOnly = ToolbarButton::widthOf(*this, "Back", false);
  bar_ = devices::phoneBarLayout(width, withLabel, iconOnly);
  std::vector<std::unique_ptr<Gtk::Widget>> leading;
  leading.push_back(std::make_unique<ToolbarButton>(ToolbarButton::Options{
      .icon = &icons::chevronLeft,
      .label = "Back",
      .onTap =
          [this] {
            if (Navigator* navigator = Navigator::of(*this); navigator && navigator->canPop()) navigator->maybePop();
          },
      .showLabel = bar_.backLabel}));
  // The name's pressable joins owned_ while the rest goes into the toolbar, so dropOwned() must
  // run before bar_widget_ is reset.
  leading.push_back(phoneName(
      phone, bar_.nameWidth, [this] { Pages::run(ActionKey::showRenameDeviceSheet, {.phoneId = id_, .from = this}); },
      owned_));
  if (bar_.facts) {
    auto facts = std::make_unique<PhoneFacts>(phone, layout::WrapAlign::start);
    facts->set_margin_start(2);
    facts->set_valign(Gtk::ALIGN_CENTER);
    leading.push_back(std::move(facts));
  }
  auto bar = std::make_unique<PaneToolbar>(std::move(leading), std::vector<std::unique_ptr<Gtk::Widget>>{});
  bar->show_all();
  return bar;
}

// Gathers what the rows depend on, lets toolRows decide which rows exist and why one is unusable,
// then turns them into two groups. The choice of columns follows the width given here, not the
// page's.
std::unique_ptr<Gtk::Widget> DeviceDetailScreen::buildTools(AppState& state, const models::CloudPhone& phone,
                                                            double width) {
  toolsSide_ = devices::toolsSideBySide(width);
  devices::ToolFacts facts{.wallet = walletBalanceCents(state),
                           .nextPlan = devices::nextPlan(state.catalogue().plans(), state.catalogue().catalogLoaded(),
                                                         phone.plan),
                           .sharingOffered = sharingOffered(state),
                           .transferOffered = transferOffered(state, phone.id),
                           .shares = loadedShares(state, phone.id)};
  tools_ = devices::toolRows(phone, facts, state.clock().now());
  // The sharing row names the one person an own phone is shared with.
  state.sharing().ensureShares(phone.id);

  auto groups = std::make_unique<Gtk::Box>(toolsSide_ ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL,
                                           toolsSide_ ? 14 : 16);
  // Equal shares make two columns of the same width. When stacked, the same setting would force
  // both groups to one height.
  groups->set_homogeneous(toolsSide_);
  auto group = [&](const std::string& title, const std::vector<devices::ToolRow>& rows) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->pack_start(*Gtk::manage(groupTitle(title).release()), Gtk::PACK_SHRINK);
    std::vector<Gtk::Widget*> children;
    for (const devices::ToolRow& row : rows) {
      // A null widget means the row is not to be shown, so it takes no place in the group.
      if (Gtk::Widget* widget = toolRowWidget(row)) children.push_back(widget);
    }
    // The group gets plain pointers, as owned_ holds the rows. It is kept after them and so
    // destroyed before them.
    box->pack_start(*keep(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = children})),
                    Gtk::PACK_SHRINK);
    box->set_valign(Gtk::ALIGN_START);
    groups->pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
  };
  group("On the phone", tools_.onPhone);
  group("Manage", tools_.manage);

  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  column->pack_start(*Gtk::manage(groups.release()), Gtk::PACK_SHRINK);
  // The report link.
  auto* report = keep(std::make_unique<PressScale>(PressScale::Options{
      .onTap = [this] { Pages::run(ActionKey::reportDeviceProblem, {.phoneId = id_, .from = this}); },
      .pressedScale = 0.96,
      .semanticLabel = "Report a problem"}));
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  line->pack_start(*Gtk::make_managed<AppIcon>(icons::flag, 14, AppColors::textSecondary()), Gtk::PACK_SHRINK);
  line->pack_start(*Gtk::manage(plainLabel("Report a problem", theme::AppText::bodyFace(400, 12.5, 16.0 / 12.5)
                                                                   .withColor(AppColors::textSecondary()))
                                    .release()),
                   Gtk::PACK_SHRINK);
  // These margins lie inside the pressable, so they widen the area that takes the tap.
  line->set_margin_top(4);
  line->set_margin_bottom(4);
  line->set_margin_start(4);
  line->set_margin_end(4);
  report->add(*line);
  report->set_halign(Gtk::ALIGN_START);
  column->pack_start(*report, Gtk::PACK_SHRINK);
  return column;
}

// Makes one row, keeps it in owned_ and lists it in rows_ for toolRow(). Null comes back for the
// Proxy row alone, when the load found that the service does not offer it.
Gtk::Widget* DeviceDetailScreen::toolRowWidget(const devices::ToolRow& row) {
  std::optional<std::string> value = row.value;
  std::optional<devices::PhoneTone> tone = row.valueTone;
  if (row.key == ToolKey::proxy) {
    if (proxy_.hidden) return nullptr;
    // The loaded proxy replaces the value and tone that toolRows chose; with nothing to show,
    // those stay.
    if (const auto shown = devices::proxyRowValue(proxy_)) {
      value = shown->first;
      tone = shown->second;
    }
  }
  SettingsRow::Options options{.title = row.label, .value = value, .icon = &toolIcon(row.key)};
  if (tone) options.valueStyle = theme::AppText::bodyFace(500, 13, 18.0 / 13).withColor(toneColor(*tone));
  if (row.usable()) {
    options.chevron = true;
    const ActionKey action = toolAction(row.key);
    options.onTap = [this, action] { Pages::run(action, {.phoneId = id_, .from = this}); };
  } else {
    options.titleColor = AppColors::textMuted();
    options.subtitle = row.shownReason();
    options.subtitleColor = AppColors::textSecondary();
    if (row.unusable == devices::UnusableTap::toastReason) {
      // The reason is read now, not at the tap, so a row marked toastReason must carry one.
      options.onTap = [this, reason = *row.reason] {
        Toast::show(*this, reason, Toast::warning());
      };
    } else {
      // The remaining unusable rows lead to offerStart with the phone as it is at the tap, so one
      // that has changed since gets the step that fits it then.
      options.onTap = [this, what = row.offerWhat] {
        AppState* now = AppScope::read(*this);
        const auto* current = now ? now->phones().deviceOrNull(id_) : nullptr;
        if (current) spawn("phone page", "offer start", offerStart(*this, *now, *current, what));
      };
    }
  }
  auto* widget = keep(std::make_unique<SettingsRow>(std::move(options)));
  rows_.emplace_back(row.key, widget);
  return widget;
}

void DeviceDetailScreen::loadProxy() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // Set before the load starts, so a rebuild while it runs does not send a second request.
  proxyAsked_ = true;
  proxy_ = {};
  // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters are
  // copied into the coroutine's frame, while captures would die with the temporary lambda at its
  // first suspension.
  spawn(
      "phone page", "proxy",
      [](AppState& app, std::string id, AliveWatch alive, DeviceDetailScreen* screen) -> Task<void> {
        devices::ProxyRowState next{.loading = false};
        try {
          next.proxy = co_await loadPhoneProxy(app, id);
        } catch (const api::ApiException& error) {
          (error.isRouteMissing() ? next.hidden : next.failed) = true;
        }
        // The page may have been destroyed during the wait, so screen must not be touched before
        // this check.
        if (!alive) co_return;
        screen->proxy_ = next;
        screen->rebuildSoon_.post();
      }(*state, id_, alive_.watch(), this),
      alive_.token());
}

// The phone and the text are taken by value because they are needed after the sheet closes, when
// the caller's copies may be gone. Every step except askStart finishes inside the switch.
Task<void> offerStart(Gtk::Widget& context, AppState& state, models::CloudPhone phone, std::string what) {
  switch (devices::offerStartStep(phone, state.clock().now())) {
    case devices::OfferStep::holdMaintenance:
      holdForMaintenance(context, &phone);
      co_return;
    case devices::OfferStep::explainNotPaid:
      co_await explainNotPaid(context, state, phone);
      co_return;
    case devices::OfferStep::holdBusy:
      holdForBusy(context, phone);
      co_return;
    case devices::OfferStep::sayHeld:
      sayHeld(context, phone);
      co_return;
    case devices::OfferStep::renew:
      Pages::run(ActionKey::showRenewPage, {.phoneId = phone.id, .from = &context});
      co_return;
    case devices::OfferStep::askStart:
      break;
  }
  // Made before the wait: afterwards context may no longer exist, and only the watch can tell.
  WidgetWatch watch(&context);
  ConfirmationOptions options;
  options.icon = &icons::power;
  // If what is "Files", the sheet says "Files needs the phone running."
  auto asked = showConfirmationSheet(context, "Start " + phone.name + "?", what + " needs the phone running.",
                                     "Start phone", std::move(options));
  if (!co_await asked) co_return;
  if (Gtk::Widget* shown = watch.shown()) startPhone(*shown, state, phone);
}

// Registers a factory, so each opening of the page gets its own screen for the phone id in its
// arguments.
void definePhonePage() {
  Pages::define(PageKey::deviceDetail,
                [](const PageArgs& args) { return std::make_unique<DeviceDetailScreen>(args.phoneId); });
}

}  // namespace zelvo::ui
