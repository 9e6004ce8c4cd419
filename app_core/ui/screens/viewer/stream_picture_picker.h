#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/models/stream_quality_choice.h"
#include "core/util/scoped_connection.h"
#include "core/viewer/picture_picker.h"
#include "core/viewer/stream_sizes.h"

namespace zelvo::ui {

class PressScale;

// What one picker shows; a change rebuilds it.
struct PickerFacts {
  StreamQualityChoice mode = StreamQualityChoice::automatic;
  // The level in effect: the gateway's own, else the phone's.
  std::optional<StreamQualityChoice> current;
  std::vector<viewer::StreamSizePreset> sizes;
  std::optional<std::int64_t> width;
  bool operator==(const PickerFacts&) const = default;
};

// The picture quality and size picker: quality pills and, under a fold shared by every picker of the process,
// the size pills. Compact (the tray: a "Picture" header with the fold, pills 34 high) or full (the side panel: an
// explanation line and the "Advanced" fold, pills 32 high). It only shows and reports; the host acts.
class StreamPicturePicker : public Gtk::Box {
 public:
  struct Options {
    bool compact = true;
    std::function<void(StreamQualityChoice)> onQuality;
    std::function<void(std::optional<viewer::StreamSize>)> onSize;
  };
  explicit StreamPicturePicker(Options options);
  ~StreamPicturePicker() override;

  void set(const PickerFacts& facts);
  const PickerFacts& facts() const { return facts_; }
  double pillHeight() const { return options_.compact ? 34 : 32; }

 private:
  void build();

  Options options_;
  PickerFacts facts_;
  bool built_ = false;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  ScopedConnection foldWatch_;
};

}  // namespace zelvo::ui
