/*
 * Turns account, suspension and deletion JSON into values, and writes suspensions and deletion
 * notices back to JSON. A suspension can come from an answer, an error or the stored form; all
 * three routes end in ApiSuspension::read, which fills in the default address and message.
 * AuthSession::fromJson takes the account, both tokens and the suspension from one answer object.
 */
#include "core/api/dto/api_account.h"

#include "core/api/api_exception.h"
#include "core/api/dto/instant_text.h"
#include "core/app_info.h"
#include "core/util/trim.h"

namespace zelvo::api {
namespace {

// Both dates empty, yet as an engaged optional it still makes read choose the deletion wording.
ApiDeletionPending unknownDates() { return {}; }

}  // namespace

std::optional<ApiDeletionPending> ApiDeletionPending::fromJson(const Json* value) {
  if (!value || !value->is_object()) return std::nullopt;
  ApiDeletionPending notice{_time(member(*value, "requested_at")), _time(member(*value, "purge_at"))};
  // An object without a readable date gives none, so callers that already know a deletion is meant
  // substitute unknownDates().
  if (!notice.requestedAt && !notice.purgeAt) return std::nullopt;
  return notice;
}

nlohmann::ordered_json ApiDeletionPending::toJson() const {
  // Starts as an empty object, not null: with no dates set this writes {}, which fromStored still
  // recognises as a deletion.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  if (requestedAt) object["requested_at"] = formatInstant(*requestedAt);
  if (purgeAt) object["purge_at"] = formatInstant(*purgeAt);
  return object;
}

ApiSuspension ApiSuspension::read(const Json* supportEmail, const Json* code,
                                  std::optional<ApiDeletionPending> deletion, const Json* message) {
  ApiSuspension suspension;
  const std::string_view address =
      supportEmail && supportEmail->is_string() ? trimWhitespace(supportEmail->get_ref<const std::string&>()) : "";
  // An address of blanks alone trims to nothing and gets the default too.
  suspension.supportEmail = address.empty() ? std::string(kSupportEmail) : std::string(address);
  if (message && message->is_string()) {
    suspension.message = std::string(trimWhitespace(message->get_ref<const std::string&>()));
  }
  // Must follow the address step, because both default texts embed supportEmail.
  if (suspension.message.empty()) {
    suspension.message = deletion ? "This account is scheduled for deletion. You can keep it, or email " +
                                        suspension.supportEmail + "."
                                  : "This account has been suspended. Open Support in the app, or email " +
                                        suspension.supportEmail + ".";
  }
  if (code && code->is_string() && !code->get_ref<const std::string&>().empty()) {
    suspension.code = code->get<std::string>();
  }
  suspension.deletion = std::move(deletion);
  return suspension;
}

std::optional<ApiSuspension> ApiSuspension::fromJson(const Json& object) {
  // Deletion wins over "support_only", and neither code nor message is passed on, so the default
  // deletion text is used. A deletion without readable dates falls through to the check below.
  if (auto notice = ApiDeletionPending::fromJson(member(object, "deletion"))) {
    return read(member(object, "support_email"), nullptr, std::move(notice));
  }
  if (isJsonTrue(member(object, "support_only"))) {
    return read(member(object, "support_email"), member(object, "suspended_code"), std::nullopt,
                member(object, "suspended_message"));
  }
  return std::nullopt;
}

ApiSuspension ApiSuspension::fromError(const ApiException& exception) {
  // Lives in this scope because details may refer to it until the function returns.
  const Json noDetails;
  const Json& details = exception.details() ? *exception.details() : noDetails;
  if (exception.code() == "account_deletion_scheduled") {
    // The error code alone proves the deletion; passing none for unreadable dates would produce
    // the suspended wording.
    return read(member(details, "support_email"), nullptr,
                ApiDeletionPending::fromJson(&details).value_or(unknownDates()));
  }
  const Json message = exception.message();
  return read(member(details, "support_email"), member(details, "suspended_code"), std::nullopt, &message);
}

std::optional<ApiSuspension> ApiSuspension::fromStored(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  std::optional<ApiDeletionPending> notice;
  if (const Json* deletion = member(value, "deletion"); deletion && deletion->is_object()) {
    // Keeps a stored {} as a deletion with unknown dates, so the value survives a round trip
    // through toJson.
    notice = ApiDeletionPending::fromJson(deletion).value_or(unknownDates());
  }
  return read(member(value, "support_email"), member(value, "code"), std::move(notice), member(value, "message"));
}

nlohmann::ordered_json ApiSuspension::toJson() const {
  nlohmann::ordered_json object;
  object["message"] = message;
  object["support_email"] = supportEmail;
  if (code) object["code"] = *code;
  if (deletion) object["deletion"] = deletion->toJson();
  return object;
}

std::optional<std::string> ApiAccount::avatarEtag() const {
  const Json* avatar = find("avatar");
  if (!avatar || !avatar->is_object()) return std::nullopt;
  std::optional<std::string> etag = JsonReader(readObject("avatar")).readTextOrNone("etag");
  if (etag && etag->empty()) return std::nullopt;
  return etag;
}

AuthSession AuthSession::fromJson(const Json& object) {
  const JsonReader answer(object);
  JsonRef account = answer.readObject("account");
  // A missing account becomes an object with an empty "id". The suspension is read from the whole
  // answer, not from the account inside it.
  return AuthSession{ApiAccount(account ? std::move(account) : shareJson(Json{{"id", ""}})),
                     answer.readRequiredText("access_token"), answer.readRequiredText("refresh_token"),
                     ApiSuspension::fromJson(object)};
}

}  // namespace zelvo::api
