/*
 * Pairs every toast style with the icon and accent it is drawn with. The icon is a pointer to a
 * shared spec, while the accent is fetched from AppColors on each call.
 */
#include "core/files/files_notice.h"

#include "core/theme/app_colors.h"
#include "core/theme/icons/file_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"

namespace zelvo::files {

using theme::AppColors;

NoticeLook noticeLook(NoticeStyle style) {
  switch (style) {
    case NoticeStyle::done:
      return {&icons::checkMark, AppColors::online()};
    case NoticeStyle::warning:
      return {&icons::warningMark, AppColors::warning()};
    case NoticeStyle::clipboard:
      return {&icons::clipboard, AppColors::accent()};
    case NoticeStyle::download:
      return {&icons::arrowDownToLine, AppColors::accent()};
    case NoticeStyle::upload:
      return {&icons::arrowUpFromLine, AppColors::accent()};
    case NoticeStyle::declined:
      return {&icons::closeCross, AppColors::textSecondary()};
  }
  // Reached only by a value outside the enumerators, which then looks like done.
  return {&icons::checkMark, AppColors::online()};
}

}  // namespace zelvo::files
