/*
 * Reads support tickets, messages and news pictures from answers whose fields vary in shape. A
 * message's attachment is looked for in several places and, wherever it is found, counts only with
 * an id or an address. A thread takes its ticket and its messages from one answer.
 */
#include "core/api/dto/support_views.h"

#include "core/platform/site.h"
#include "core/util/ascii_text.h"
#include "core/util/integer_text.h"

namespace zelvo::api {
namespace {

bool isAttachment(const ApiTicketAttachment& attachment) {
  return !attachment.id().empty() || !attachment.url().empty();
}

std::optional<ApiTicketAttachment> attachmentIf(JsonRef object) {
  ApiTicketAttachment attachment(std::move(object));
  if (isAttachment(attachment)) return attachment;
  return std::nullopt;
}

bool isNonEmptyText(const Json* value) {
  return value && value->is_string() && !value->get_ref<const std::string&>().empty();
}

}  // namespace

std::string ApiTicket::number() const {
  std::string number;
  if (const Json* value = find("number")) {
    if (value->is_number()) number = std::to_string(_int(value));
    if (value->is_string()) number = asciiTrim(value->get_ref<const std::string&>());
  }
  // Trimming has to come before this test: " #42 " is already "#42" here and stays so, while the
  // number 42 becomes "#42".
  if (!number.empty() && number.front() != '#') number.insert(0, "#");
  return number;
}

std::optional<std::int64_t> ApiTicket::csatScore() const {
  const Json* value = find("csat_score");
  if (!value) return std::nullopt;
  if (value->is_number()) return _int(value);
  if (value->is_string()) return parseIntegerText(value->get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<std::string> ApiTicketAttachment::filename() const {
  std::optional<std::string> name = readTextOrNone("filename");
  if (name && asciiTrim(*name).empty()) return std::nullopt;
  return name;
}

std::optional<ApiTicketAttachment> ApiTicketMessage::attachment() const {
  // Once "attachment" is an object it settles the result: an empty one gives none, and the later
  // sources are not tried.
  if (const Json* one = find("attachment"); one && one->is_object()) return attachmentIf(JsonRef(shared(), one));
  if (const Json* many = find("attachments"); many && many->is_array() && !many->empty() && many->front().is_object()) {
    return attachmentIf(JsonRef(shared(), &many->front()));
  }
  const Json* id = find("attachment_id");
  const Json* url = find("attachment_url");
  if (!isNonEmptyText(id) && !isNonEmptyText(url)) return std::nullopt;
  // Renames the message's flat fields to the keys ApiTicketAttachment reads, so an "attachment_id"
  // of "7" becomes an "id" of "7". Absent fields are left out, which lets that class's defaults
  // apply, such as "image/png".
  Json own = Json::object();
  for (auto [from, to] : {std::pair{"attachment_id", "id"}, std::pair{"attachment_url", "url"},
                          std::pair{"content_type", "content_type"}, std::pair{"size_bytes", "size_bytes"}}) {
    if (const Json* value = find(from)) own[to] = *value;
  }
  return ApiTicketAttachment(std::move(own));
}

ApiTicketThread ApiTicketThread::fromAnswer(JsonRef answer) {
  // The answer is moved away here, so the fallback below has to ask the reader for the whole
  // document.
  JsonReader reader(std::move(answer));
  JsonRef ticket = reader.readObject("ticket");
  return {ApiTicket(ticket ? ticket : reader.shared()), reader.readEachView<ApiTicketMessage>("messages")};
}

std::optional<std::string> themedPicture(const Json* thumbnail, bool dark) {
  if (!thumbnail || !thumbnail->is_object()) return std::nullopt;
  auto light = thumbnail->find("light");
  auto darkPath = thumbnail->find("dark");
  // The end tests come first because the iterator of a missing key must not be dereferenced.
  if (light == thumbnail->end() || darkPath == thumbnail->end() || !isNonEmptyText(&*light) ||
      !isNonEmptyText(&*darkPath)) {
    return std::nullopt;
  }
  std::string path = (dark ? darkPath : light)->get<std::string>();
  // Calling front() needs the non-empty check above.
  if (path.front() == '/') path.insert(0, Site::kOrigin);
  return path;
}

}  // namespace zelvo::api
