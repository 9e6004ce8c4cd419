#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/support_records.h"
#include "core/platform/file_pickers.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

class PictureFace;
class PressScale;
class AppIconButton;
class ShrinkingLine;

// The two entries of the attachment menu, in order.
enum class AttachKind { photo, file };

// Shows the "Photo" / "File" menu 4 px under `context` and runs the chosen picker: the picked file, or none when the
// menu or the picker was dismissed. The pickers' refusals come through as PickImageException.
[[nodiscard]] Task<std::optional<PickedImage>> pickSupportAttachment(Gtk::Widget* context);

// A 44 px square naming a document by its extension (1 to 4 characters), else showing a document icon.
class FileBadge : public PaintedBox {
 public:
  explicit FileBadge(std::string name);
  const std::optional<std::string>& text() const { return text_; }

 private:
  std::optional<std::string> text_;
};

// The attachment held for sending: a thumbnail (or a document's badge), its name over its size, and a control that
// removes it.
class AttachmentPicker : public Gtk::Box {
 public:
  AttachmentPicker(std::vector<std::uint8_t> bytes, std::string name, std::function<void()> remove);
  ~AttachmentPicker() override;

  bool showsDocument() const { return badge_ != nullptr; }
  // The thumbnail could not be decoded and shows the muted picture icon instead.
  bool thumbnailFailed() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  Gtk::Box text_{Gtk::ORIENTATION_VERTICAL, 2};
  std::unique_ptr<FileBadge> badge_;
  std::unique_ptr<PictureFace> thumbnail_;
  std::unique_ptr<PaintedBox> brokenThumbnail_;
  std::unique_ptr<ShrinkingLine> name_;
  std::unique_ptr<ShrinkingLine> size_;
  std::unique_ptr<AppIconButton> remove_;
  ScopedConnection thumbnailState_;
};

// A picture in a conversation: fetched when it has no bytes yet, shown in a frame that opens the photo viewer, with
// a spinner while loading, a retry after a failed fetch and "Photo attached" for bytes that are no picture we show.
class AttachmentImage : public Gtk::EventBox {
 public:
  enum class Shown { loading, failed, picture, undecodable };

  AttachmentImage(std::string ticketId, models::SupportAttachment attachment);
  ~AttachmentImage() override;

  Shown shown() const { return shown_; }
  // The tappable part (the picture or the retry area), or null.
  PressScale* control() const { return press_.get(); }
  PictureFace* picture() const { return face_.get(); }

 protected:
  void on_map() override;

 private:
  void load();
  Task<void> fetch();
  void rebuild();

  std::string ticketId_;
  models::SupportAttachment attachment_;
  std::optional<std::vector<std::uint8_t>> bytes_;
  bool loading_;
  bool undecodable_ = false;
  bool started_ = false;
  Shown shown_ = Shown::loading;
  std::unique_ptr<Gtk::Widget> content_;
  std::unique_ptr<PressScale> press_;
  std::unique_ptr<PictureFace> face_;
  ScopedConnection faceState_;
  AliveGuard alive_;
};

// Any other file in a conversation: its badge, name and size, and a download control that saves it where the user
// chooses.
class AttachmentFile : public Gtk::EventBox {
 public:
  AttachmentFile(std::string ticketId, models::SupportAttachment attachment);
  ~AttachmentFile() override;

  bool saving() const { return saving_; }
  PressScale& control() { return *press_; }

 private:
  Task<void> save();
  void setSaving(bool saving);

  std::string ticketId_;
  models::SupportAttachment attachment_;
  bool saving_ = false;
  std::unique_ptr<PressScale> press_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box text_{Gtk::ORIENTATION_VERTICAL, 2};
  std::unique_ptr<FileBadge> badge_;
  std::unique_ptr<ShrinkingLine> name_;
  std::unique_ptr<ShrinkingLine> size_;
  std::unique_ptr<PaintedBox> end_;
  std::unique_ptr<Gtk::Widget> spinner_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
