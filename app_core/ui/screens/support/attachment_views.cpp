/*
 * Draws a support conversation's attachments and runs the choosing, fetching and saving behind
 * them. A picked file waits in a chip that shows a thumbnail or a badge, chosen from its name and
 * bytes. A picture in a conversation is driven by `bytes_`, `loading_` and `undecodable_`: each
 * change ends in `rebuild`, which swaps the box's single child for the matching face. Other files
 * get a row whose tap fetches the bytes and then asks where to save them. The fetches are
 * coroutines that can outlast their widget, so they check an alive watch after each wait before
 * touching a member.
 */
#include "ui/screens/support/attachment_views.h"

#include <gdkmm/window.h>
#include <gtkmm/overlay.h>

#include <exception>

#include "core/state/app_state.h"
#include "core/support/attachment_facts.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "core/util/fmt.h"
#include "ui/platform/upload_image.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/support/photo_view.h"
#include "ui/screens/support/picture_face.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/status_label.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

constexpr int kChipBadgeSize = 44;
constexpr double kChipBadgeRadius = 10;
constexpr int kAreaWidth = 220;
constexpr int kAreaHeight = 90;
constexpr double kPictureRadius = 14;
constexpr double kAttachMenuWidth = 220;

theme::TextStyle nameStyle() { return AppText::bodyFace(500, 13.5, 18).withColor(AppColors::textPrimary()); }
theme::TextStyle sizeStyle() { return AppText::caption().withColor(AppColors::textMuted()); }

std::unique_ptr<ShrinkingLine> nameLine(std::string text) {
  return std::make_unique<ShrinkingLine>(std::move(text), nameStyle);
}
std::unique_ptr<ShrinkingLine> sizeLine(std::int64_t bytes) {
  return std::make_unique<ShrinkingLine>(Fmt::bytes(bytes), sizeStyle);
}

// The window's top-left corner in root-window coordinates, for a control that is not laid out yet.
std::pair<double, double> windowCorner(Gtk::Widget& context) {
  Gtk::Widget* top = context.get_toplevel();
  int x = 0, y = 0;
  // An unrealized window has no GDK window to ask, so the corner then stays at 0, 0.
  if (top && top->get_realized()) top->get_window()->get_origin(x, y);
  return {static_cast<double>(x), static_cast<double>(y)};
}

// A 220 × 90 area on the second surface colour; `paintInside` draws its content.
std::unique_ptr<PaintedBox> messageArea(std::function<void(const Cairo::RefPtr<Cairo::Context>&, Gtk::Widget&,
                                                           double, double)> paintInside) {
  auto area = std::make_unique<PaintedBox>(
      [](int& width, int& height) {
        width = kAreaWidth;
        height = kAreaHeight;
      },
      nullptr);
  // The painter is set after construction because it needs the area's own address. The plain
  // pointer is sound because the area itself holds the painter.
  area->setPainter([widget = area.get(), paintInside = std::move(paintInside)](
                       const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
    roundedRectangle(canvas->cobj(), 0, 0, width, height, kPictureRadius);
    setSourceColor(canvas->cobj(), AppColors::surface2());
    cairo_fill(canvas->cobj());
    paintInside(canvas, *widget, width, height);
  });
  return area;
}

void paintCentredText(const Cairo::RefPtr<Cairo::Context>& canvas, Gtk::Widget& on, const std::string& text,
                      double width, double y) {
  // The text may use the width less 24 px, 12 on each side: 196 px in a 220 px area. A line
  // measuring 100 px then starts at (220 - 100) / 2 = 60.
  auto layout = lineLayout(on, text, AppText::caption().withColor(AppColors::textSecondary()),
                           static_cast<int>(width) - 24);
  showLayout(canvas->cobj(), layout, (width - layoutWidth(layout)) / 2, y);
}

}  // namespace

// ---- pickSupportAttachment

Task<std::optional<PickedImage>> pickSupportAttachment(Gtk::Widget* context) {
  WidgetWatch watch(context);
  if (!context) co_return std::nullopt;
  double x = 0, y = 0;
  // A control that is laid out gets the menu under its lower left corner: with its top at 100 and
  // a height of 34, the menu opens at 138. Without a box the window's corner is used instead.
  if (const auto box = detail::globalBox(*context)) {
    x = box->x;
    y = box->y + box->height + 4;
  } else {
    std::tie(x, y) = windowCorner(*context);
  }
  std::vector<AppMenuEntry<AttachKind>> entries{
      {.label = "Photo", .value = AttachKind::photo, .icon = &icons::picture},
      {.label = "File", .value = AttachKind::file, .icon = &icons::document},
  };
  const std::optional<AttachKind> kind =
      co_await askAppMenu<AttachKind>(*context, x, y, std::move(entries), {.width = kAttachMenuWidth});
  // A dismissed menu ends here, before a picker opens. Exceptions from the pickers below are not
  // caught, so they reach whoever awaits this task.
  if (!kind) co_return std::nullopt;
  if (*kind == AttachKind::photo) co_return co_await pickUploadImage("Attach a picture");
  co_return co_await pickSupportDocument();
}

// ---- FileBadge

FileBadge::FileBadge(std::string name)
    : PaintedBox(
          [](int& width, int& height) {
            width = kChipBadgeSize;
            height = kChipBadgeSize;
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            cairo_t* cr = canvas->cobj();
            // The half-pixel inset centres the 1 px stroke on whole pixels. In a 44 px square the
            // path runs from 0.5 to 43.5, so the line fills the outermost pixel on each side
            // without blurring.
            roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, kChipBadgeRadius);
            setSourceColor(cr, AppColors::divider());
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            // This lambda is handed to the base class before `text_` is constructed. That works
            // because it reads `text_` when painting, not while the constructor runs.
            if (text_) {
              auto layout = lineLayout(*this, *text_, AppText::meta().withColor(AppColors::textSecondary()));
              showLayoutFitted(cr, layout, width, (height - layoutHeight(layout)) / 2);
            } else {
              // A 20 px icon in the 44 px square starts at (44 - 20) / 2 = 12 on both axes.
              paintIconAt(canvas, icons::document, AppColors::textSecondary(), (width - 20) / 2, (height - 20) / 2, 20);
            }
          }),
      text_(fileBadgeText(name)) {
  set_valign(Gtk::ALIGN_CENTER);
}

// ---- AttachmentPicker

AttachmentPicker::AttachmentPicker(std::vector<std::uint8_t> bytes, std::string name, std::function<void()> remove)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
  set_app_paintable(true);
  set_border_width(10);
  // The size is read now because the picture branch below moves `bytes` away before the size line
  // is made.
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  if (attachmentKindOf(name, bytes) == AttachmentKind::document) {
    badge_ = std::make_unique<FileBadge>(name);
    pack_start(*badge_, false, false);
  } else {
    thumbnail_ = std::make_unique<PictureFace>(kChipBadgeSize, kChipBadgeSize, kChipBadgeRadius, true);
    brokenThumbnail_ = std::make_unique<PaintedBox>(
        [](int& width, int& height) {
          width = kChipBadgeSize;
          height = kChipBadgeSize;
        },
        [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
          roundedRectangle(canvas->cobj(), 0, 0, width, height, kChipBadgeRadius);
          setSourceColor(canvas->cobj(), AppColors::surface3());
          cairo_fill(canvas->cobj());
          paintIconAt(canvas, icons::picture, AppColors::textMuted(), (width - 20) / 2, (height - 20) / 2, 20);
        });
    thumbnail_->set_valign(Gtk::ALIGN_CENTER);
    brokenThumbnail_->set_valign(Gtk::ALIGN_CENTER);
    brokenThumbnail_->set_no_show_all(true);
    pack_start(*thumbnail_, false, false);
    pack_start(*brokenThumbnail_, false, false);
    // Connected before `setBytes`, so a state reported during that call is not missed.
    thumbnailState_ = thumbnail_->onState([this](PictureFace::State state) {
      const bool broken = state == PictureFace::State::undecodable;
      thumbnail_->set_visible(!broken);
      brokenThumbnail_->set_visible(broken);
    });
    thumbnail_->setBytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), kChipBadgeSize,
                         kChipBadgeSize);
  }
  name_ = nameLine(name);
  size_ = sizeLine(size);
  text_.set_valign(Gtk::ALIGN_CENTER);
  text_.pack_start(*name_, false, false);
  text_.pack_start(*size_, false, false);
  pack_start(text_, true, true);
  // The chip does not take itself away: the button runs the caller's function, which decides what
  // happens to the attachment. The radius of 17 is half the 34 px size, which makes the button
  // round.
  remove_ = std::make_unique<AppIconButton>(AppIconButton::Options{.icon = &icons::closeCross,
                                                                   .onTap = std::move(remove),
                                                                   .size = 34,
                                                                   .iconSize = 14,
                                                                   .radius = 17,
                                                                   .backgroundColor = theme::Color{},
                                                                   .outlineColor = std::nullopt,
                                                                   .iconColor = AppColors::textSecondary(),
                                                                   .tooltip = "Remove the attachment"});
  remove_->set_valign(Gtk::ALIGN_CENTER);
  pack_end(*remove_, false, false);
  show_all();
}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// declares some of them.
AttachmentPicker::~AttachmentPicker() = default;

bool AttachmentPicker::thumbnailFailed() const {
  // A document has no thumbnail, so the null test makes the answer false for it.
  return thumbnail_ && thumbnail_->state() == PictureFace::State::undecodable;
}

bool AttachmentPicker::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 16);
  setSourceColor(cr, AppColors::surface1());
  // The path is preserved so that the same outline can be stroked after the fill.
  cairo_fill_preserve(cr);
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The children are drawn last, on top of the background; painting the background after this call
  // would cover them.
  return Gtk::Box::on_draw(canvas);
}

// ---- AttachmentImage

AttachmentImage::AttachmentImage(std::string ticketId, models::SupportAttachment attachment)
    : ticketId_(std::move(ticketId)),
      attachment_(std::move(attachment)),
      bytes_(attachment_.bytes),
      loading_(!bytes_.has_value()) {
  set_visible_window(false);
  set_halign(Gtk::ALIGN_START);
  rebuild();
}

AttachmentImage::~AttachmentImage() = default;

void AttachmentImage::on_map() {
  // `started_` stops a second fetch when the view is mapped again, for instance after a failure.
  // From then on a new attempt comes from the retry area, which calls `load` directly.
  Gtk::EventBox::on_map();
  // The fetch needs the app state, which the view finds once it is in a window.
  if (!started_ && !bytes_) load();
}

void AttachmentImage::load() {
  started_ = true;
  // Set before `rebuild`, which would otherwise find neither bytes nor a load in progress and show
  // the failed face.
  loading_ = true;
  rebuild();
  spawn("support", "load a picture", fetch(), alive_.token());
}

Task<void> AttachmentImage::fetch() {
  auto alive = alive_.watch();
  AppState* app = AppScope::read(*this);
  std::optional<std::vector<std::uint8_t>> answer;
  // Without an app state the answer stays empty, so the view ends in the failed face and offers a
  // retry.
  if (app) answer = co_await app->support().supportAttachmentBytes(ticketId_, attachment_);
  if (!alive) co_return;
  bytes_ = std::move(answer);
  // Newly fetched bytes deserve a new decoding attempt, so an earlier verdict is cleared before
  // `rebuild` reads it.
  undecodable_ = false;
  loading_ = false;
  rebuild();
}

void AttachmentImage::rebuild() {
  // The listener on the old face is dropped first, so that face cannot report into a view that is
  // being replaced.
  faceState_ = {};
  std::unique_ptr<PressScale> press;
  std::unique_ptr<PictureFace> face;
  std::unique_ptr<Gtk::Widget> content;
  if (bytes_) {
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(*bytes_);
    // No frame means either that the decoder has already refused these bytes or that no size could
    // be worked out from them. Both lead to the plain "Photo attached" area.
    const auto frame = undecodable_ ? std::nullopt : containedFrame(shared, 96, 280, 72, 180);
    if (frame) {
      shown_ = Shown::picture;
      face = std::make_unique<PictureFace>(frame->first, frame->second, kPictureRadius);
      faceState_ = face->onState([this](PictureFace::State state) {
        // Other states need no change here, and the second test lets just one rebuild be queued
        // for the same failure.
        if (state != PictureFace::State::undecodable || undecodable_) return;
        undecodable_ = true;  // the header promised a picture the decoder could not make
        postToMain(alive_.watch(), [this] { rebuild(); });  // not from inside the face's own notice
      });
      press = std::make_unique<PressScale>(PressScale::Options{
          .onTap =
              [this] {
                if (bytes_) spawn("support", "show a picture", showPhoto(this, *bytes_));
              },
          .semanticLabel = "Open the picture",
          .focusRadius = kPictureRadius});
      press->add(*face);
      // The listener is connected and the face is inside its control before the bytes arrive, so
      // an early notice finds everything in place.
      face->setBytes(std::move(shared), frame->first, frame->second);
    } else {
      shown_ = Shown::undecodable;
      // `press` stays null here, so the area cannot be tapped and `control()` returns null.
      content = messageArea([](const Cairo::RefPtr<Cairo::Context>& canvas, Gtk::Widget& on, double width,
                               double height) { paintCentredText(canvas, on, "Photo attached", width, height / 2 - 8); });
    }
  } else if (loading_) {
    shown_ = Shown::loading;
    auto area = std::make_unique<Gtk::Overlay>();
    auto ground = messageArea([](const Cairo::RefPtr<Cairo::Context>&, Gtk::Widget&, double, double) {});
    auto spinner = Gtk::manage(new Spinner({.size = 18}));
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    // The overlay becomes the owner: `release` gives up the unique_ptr and Gtk::manage ties the
    // area's life to its container.
    area->add(*Gtk::manage(ground.release()));
    area->add_overlay(*spinner);
    content = std::move(area);
  } else {
    shown_ = Shown::failed;
    auto area = messageArea([](const Cairo::RefPtr<Cairo::Context>& canvas, Gtk::Widget& on, double width,
                               double height) {
      // In the 90 px area the icon spans 23 to 43 (45 - 22, then 20 tall) and the text starts at
      // 49, which leaves 6 px between them.
      paintIconAt(canvas, icons::picture, AppColors::textMuted(), (width - 20) / 2, height / 2 - 22, 20);
      paintCentredText(canvas, on, "Picture didn't load \xC2\xB7 tap to retry", width, height / 2 + 4);
    });
    press = std::make_unique<PressScale>(PressScale::Options{
        .onTap = [this] { load(); }, .semanticLabel = "Load the picture again", .focusRadius = kPictureRadius});
    press->add(*Gtk::manage(area.release()));
  }
  // The box holds one child, so the old one must leave before `add`. Replacing `face_` first frees
  // the old picture before the control that contains it.
  if (get_child()) remove();
  face_ = std::move(face);
  press_ = std::move(press);
  content_ = std::move(content);
  // Each branch above fills exactly one of `press` and `content`, so `content_` is set whenever
  // `press_` is null. A new branch must keep to that.
  Gtk::Widget& shown = press_ ? static_cast<Gtk::Widget&>(*press_) : *content_;
  add(shown);
  shown.show_all();
}

// ---- AttachmentFile

AttachmentFile::AttachmentFile(std::string ticketId, models::SupportAttachment attachment)
    : ticketId_(std::move(ticketId)), attachment_(std::move(attachment)) {
  set_visible_window(false);
  const std::string name = attachment_.displayName();
  press_ = std::make_unique<PressScale>(PressScale::Options{
      .onTap =
          [this] {
            // Further taps are ignored while a save is running, so one file is not fetched twice
            // at once.
            if (!saving_) spawn("support", "save a file", save(), alive_.token());
          },
      .semanticLabel = "Download " + name,
      .focusRadius = 12});
  badge_ = std::make_unique<FileBadge>(name);
  name_ = nameLine(name);
  text_.set_valign(Gtk::ALIGN_CENTER);
  text_.pack_start(*name_, false, false);
  // A size of zero gets no line, and `size_` then stays null.
  if (attachment_.sizeBytes > 0) {
    size_ = sizeLine(attachment_.sizeBytes);
    text_.pack_start(*size_, false, false);
  }
  end_ = std::make_unique<PaintedBox>(
      [](int& width, int& height) {
        width = 20;
        height = 20;
      },
      [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        if (!saving_) paintIconAt(canvas, icons::download, AppColors::textSecondary(), (width - 18) / 2, (height - 18) / 2, 18);
      });
  auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 16});
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  spinner_ = std::move(spinner);
  // Left out of the `show_all` below, so the row starts with the download icon and `setSaving`
  // reveals the spinner later.
  spinner_->set_no_show_all(true);
  end_->set_valign(Gtk::ALIGN_CENTER);
  row_.set_border_width(8);
  row_.pack_start(*badge_, false, false);
  row_.pack_start(text_, true, true);
  // The spinner and the icon share the end of the row: `setSaving` hides one as it shows the
  // other, and a hidden widget takes no space.
  row_.pack_end(*spinner_, false, false);
  row_.pack_end(*end_, false, false);
  press_->add(row_);
  add(*press_);
  show_all();
}

AttachmentFile::~AttachmentFile() = default;

void AttachmentFile::setSaving(bool saving) {
  saving_ = saving;
  end_->set_visible(!saving);
  spinner_->set_visible(saving);
}

Task<void> AttachmentFile::save() {
  auto alive = alive_.watch();
  AppState* app = AppScope::read(*this);
  // Returning before `setSaving(true)` leaves the row ready for another tap.
  if (!app) co_return;
  setSaving(true);
  const std::string name = attachment_.displayName();
  std::optional<std::vector<std::uint8_t>> bytes =
      co_await app->support().supportDocumentBytes(ticketId_, attachment_);
  if (!alive) co_return;
  // Only a missing answer counts as a failed download. A file of zero bytes is a filled optional
  // and goes on to be saved.
  if (!bytes) {
    setSaving(false);
    Toast::show(*this, "Couldn't download " + name, Toast::failure());
    co_return;
  }
  bool saved = false;
  // The error is kept rather than handled in the catch block, so both outcomes pass through the
  // same alive check and the same return to the idle look.
  std::optional<std::string> failure;
  try {
    saved = co_await saveBytes(std::move(*bytes), "Save " + name, savedFileName(name));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!alive) co_return;
  setSaving(false);
  if (failure) {
    debugLog("support", "saving an attachment failed: " + *failure);
    // Three endings are told apart here: an exception shows the failure toast, true confirms the
    // save, and false without an exception ends without a message.
    Toast::show(*this, "Couldn't save " + name, Toast::failure());
  } else if (saved) {
    Toast::show(*this, name + " saved", {.icon = &icons::download});
  }
}

}  // namespace zelvo::ui
