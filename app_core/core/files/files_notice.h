#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/theme/color.h"

namespace zelvo {
struct IconSpec;
}

namespace zelvo::files {

// The six looks of the file manager's toasts, by what they report.
enum class NoticeStyle { done, warning, clipboard, download, upload, declined };

// A toast the file manager asks its screen to show.
struct FilesNotice {
  std::string text;
  NoticeStyle style = NoticeStyle::done;
  std::optional<std::string> actionLabel;
  std::function<void()> action;  // with the label only
};

struct NoticeLook {
  const IconSpec* icon;
  theme::Color accent;
};

// The icon and the accent of a style in the current palette.
NoticeLook noticeLook(NoticeStyle style);

}  // namespace zelvo::files
