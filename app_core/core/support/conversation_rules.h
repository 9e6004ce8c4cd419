#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/support_records.h"
#include "core/text/text_controller.h"
#include "core/util/local_time.h"
#include "core/util/time.h"

namespace zelvo {

// ---- The transcript ------------------------------------------------------------------------------------------------

// Whether two instants fall on one calendar day of `zone`.
bool supportSameDay(Instant a, Instant b, const TimeZone& zone);

// A day separator's label: "Today", "Yesterday" (the calendar day before today, whatever the length of the day
// between), the short date within the current year, else the long one.
std::string supportDayLabel(Instant day, Instant now, const TimeZone& zone);

// Two neighbouring messages read as one group: one author, both timed, one local day, less than 10 minutes apart.
bool supportTogether(const models::SupportMessage& a, const models::SupportMessage& b, const TimeZone& zone);

// One message of the transcript as it stands: the day separator before it, if any, and its place in its group.
struct SupportTranscriptItem {
  std::optional<std::string> dayLabel;
  models::SupportMessage message;
  bool startsGroup = false;
  bool endsGroup = false;
};

// The transcript of `messages`: system messages left out, days separated, groups marked.
std::vector<SupportTranscriptItem> supportTranscript(const std::vector<models::SupportMessage>& messages, Instant now,
                                                     const TimeZone& zone);

// ---- The bottom bar ------------------------------------------------------------------------------------------------

enum class SupportFooterKind { composer, solved, closed };

SupportFooterKind supportFooterKind(models::SupportStatus status, bool ended);
// The notice of an ended or solved conversation: the action's error when there is one, else the kind's sentence.
std::string supportNoticeText(SupportFooterKind kind, const std::optional<std::string>& error);

// Something to send: text beyond white space, or an attachment.
bool supportCanSend(std::string_view text, bool hasAttachment);

// What stands right of the reply field.
enum class SupportSendArea { none, send, spinner };
SupportSendArea supportSendArea(bool busy, bool canSend);

// The height of one line of the empty reply field, which the boxes beside it take: 51 until measured; a measurement
// is taken only when it moves by more than 0.5, so the rebuild it causes measures the same and stops.
class SupportFieldLine {
 public:
  double height() const { return height_; }
  // One measurement after a frame: true when taken (the row is laid out again). Nothing while not measuring, or
  // without a laid-out height.
  bool measured(std::optional<double> boxHeight, bool measuring);

 private:
  double height_ = 51;
};

// ---- The details ---------------------------------------------------------------------------------------------------

// One fact the service attached to a conversation: "App version: 2.3.1" reads key "App version", value "2.3.1".
struct SupportFact {
  std::string key;
  std::string value;
  bool operator==(const SupportFact&) const = default;
};

// The facts of the notes, one per line, in order; blank lines and headings (ending in ":") give none.
std::vector<SupportFact> supportContextFacts(std::string_view notes);

// `text` without phone ids ("dev_…", with blanks and parentheses around them) and the separators they left behind.
std::string supportWithoutIds(const std::string& text);

// ---- The conversation page -----------------------------------------------------------------------------------------

// The fetched messages in the service's order, each keeping bytes already known for its attachment, then the current
// messages the service does not list yet. A message without an id matches no other.
std::vector<models::SupportMessage> supportMergeMessages(const std::vector<models::SupportMessage>& current,
                                                         const std::vector<models::SupportMessage>& fetched);

// The current messages without any of `sent`'s id, then `sent`.
std::vector<models::SupportMessage> supportWithSent(const std::vector<models::SupportMessage>& current,
                                                    models::SupportMessage sent);

// The reply field after `sent` went out: empty when unchanged, else what was typed after it (leading white space
// dropped, the selection moved back by as many characters), else as it is.
TextEditValue supportAfterSent(const TextEditValue& value, const std::string& sent);

// The system messages' trimmed bodies, empty ones dropped, a blank line between them.
std::string supportNotes(const std::vector<models::SupportMessage>& messages);

// The rating card shows for a solved or closed conversation not rated yet, or rated on this page.
bool supportShowRating(const std::optional<models::SupportTicket>& ticket, std::optional<int> picked);

// The follow-up's starting text: "Following on from conversation #42." and a blank line.
std::string supportFollowUpFirstLine(const models::SupportTicket& ticket);

// Whether a reader scrolled to `offset` of `maxExtent` stands at the end (within 80).
bool supportAtEnd(double offset, double maxExtent);

}  // namespace zelvo
