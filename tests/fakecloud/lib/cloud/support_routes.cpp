// Support tickets and attachments, news and help, notifications, the app's release and feature flags.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/route_helpers.h"
#include "cloud/sample_articles.h"
#include "cloud/sample_pictures.h"

namespace zelvo::fakecloud {
namespace {

using Json = nlohmann::json;

// Also the answer for a ticket of another account, since the desk looks only among the tickets of
// the account it is given.
Answer ticketNotFound() { return Answer::error(404, "ticket_not_found", "This ticket does not exist."); }

// The fields of a ticket or reply, from a JSON body or the text parts of a multipart one; the attached file.
std::optional<Json> fieldsOf(const Request& request, std::optional<DeskFile>* file) {
  // A request without a content type is read as JSON. Anything but a JSON object gives nullopt,
  // which the callers turn into an unreadable-body answer.
  const std::string type = request.header("content-type").value_or("");
  if (!type.starts_with("multipart/")) {
    Json body = request.json();
    return body.is_object() ? std::optional<Json>(body) : std::nullopt;
  }
  auto parts = parseMultipart(type, request.body);
  if (!parts) return std::nullopt;
  Json fields = Json::object();
  for (const FormPart& part : *parts) {
    // A file name is what marks a part as a file. If several parts have one, the last replaces
    // those before it; text parts with the same name also overwrite each other.
    if (part.filename) {
      *file = DeskFile{part.data, *part.filename, part.contentType};
    } else {
      // Form values are stored as strings, whatever they look like: a part holding 5 becomes "5".
      fields[part.name] = part.data;
    }
  }
  return fields;
}

// The handlers keep a reference to the desk, so the desk must outlive the routes. The account that
// signedIn passes in is the key for each ticket lookup.
void installTickets(FakeCloud& cloud) {
  SupportDesk& desk = cloud.support();
  cloud.route("GET", "/v1/support/tickets", signedIn(cloud, [&desk](const Request&, const std::string& account) {
                return Answer::json({{"tickets", desk.list(account)}});
              }));
  cloud.route("POST", "/v1/support/tickets", signedIn(cloud, [&desk](const Request& request, const std::string& account) {
                std::optional<DeskFile> file;
                auto fields = fieldsOf(request, &file);
                // A ticket needs a subject. This and the size check run before open(), so a
                // refused request adds no ticket and stores no file.
                if (!fields || text(*fields, "subject").empty()) return unreadableBody();
                // The service's limits: 8 MiB for a picture, 9 MiB for any other file.
                if (file) {
                  // The shifts give 8388608 and 9437184 bytes. A file of exactly the limit passes,
                  // as only larger ones are refused. The type is the one declared by the form
                  // part, not one found from the bytes.
                  const std::size_t limit = file->contentType.starts_with("image/") ? 8u << 20 : 9u << 20;
                  if (file->bytes.size() > limit) {
                    return Answer::error(413, "attachment_too_large", "The attachment is too large.");
                  }
                }
                return Answer::json({{"ticket", desk.open(account, *fields, std::move(file))}}, 201);
              }));
  cloud.route("GET", "/v1/support/tickets/{ticket}",
              signedIn(cloud, [&desk](const Request& request, const std::string& account) {
                Json* ticket = desk.ticket(account, request.params.at("ticket"));
                if (!ticket) return ticketNotFound();
                // The page wants the messages beside the ticket rather than inside it. They are
                // removed from a copy and then read from the stored ticket, which keeps them.
                Json shown = *ticket;
                shown.erase("messages");
                return Answer::json({{"ticket", shown}, {"messages", (*ticket)["messages"]}});
              }));
  cloud.route("POST", "/v1/support/tickets/{ticket}/messages",
              signedIn(cloud, [&desk](const Request& request, const std::string& account) {
                const std::string id = request.params.at("ticket");
                // This must come before reply(), which uses at() and would throw for an unknown
                // ticket. It also means a missing ticket answers 404 even when the body is
                // unreadable.
                if (!desk.ticket(account, id)) return ticketNotFound();
                std::optional<DeskFile> file;
                auto fields = fieldsOf(request, &file);
                if (!fields || (text(*fields, "body").empty() && !file)) return unreadableBody();  // a file may go alone
                return Answer::json({{"message", desk.reply(account, id, text(*fields, "body"), std::move(file))}},
                                    201);
              }));
  // Registers one route for each of the four actions. The name is copied into a std::string owned
  // by the handler, which then picks its change by comparing that string.
  for (const char* action : {"read", "solve", "reopen", "rate"})
    cloud.route("POST", std::string("/v1/support/tickets/{ticket}/") + action,
                signedIn(cloud, [&desk, action = std::string(action)](const Request& request,
                                                                       const std::string& account) {
                  // The pointer leads to the stored ticket, so the assignments below last beyond
                  // this request. They bypass touch(), so neither "updated_at" nor the ticket's
                  // place in the list changes.
                  Json* ticket = desk.ticket(account, request.params.at("ticket"));
                  if (!ticket) return ticketNotFound();
                  if (action == "read") (*ticket)["unread"] = false;
                  if (action == "solve") (*ticket)["status"] = "solved";
                  if (action == "reopen") (*ticket)["status"] = "open";
                  if (action == "rate") {
                    Json body = request.json();
                    // Indexing a missing "score" adds a null, which is not an integer, so absence
                    // is refused together with wrong types: 4 is accepted, while 4.5 and "4" are
                    // not. The object test must come first, because indexing by name throws on
                    // other kinds of JSON such as arrays.
                    if (!body.is_object() || !body["score"].is_number_integer()) return unreadableBody();
                    (*ticket)["csat_score"] = body["score"];
                  }
                  Json shown = *ticket;
                  shown.erase("messages");
                  return Answer::json({{"ticket", shown}});
                }));
  cloud.route("GET", "/v1/support/tickets/{ticket}/attachments/{attachment}",
              signedIn(cloud, [&desk](const Request& request, const std::string& account) {
                // The desk joins the two path parts into its storage key, so an attachment is
                // found only under the ticket it was sent with.
                const DeskFile* file = desk.file(account, request.params.at("ticket"), request.params.at("attachment"));
                if (!file) return Answer::error(404, "not_found", "This attachment is no longer there.");
                Answer answer;
                answer.body = file->bytes;
                // A part sent without a content type is stored with an empty one and served as
                // plain binary data.
                answer.contentType = file->contentType.empty() ? "application/octet-stream" : file->contentType;
                // The tag comes from the length: 2048 bytes give att-2048. The escaped quotes are
                // part of the value, as HTTP entity tags are quoted.
                return answer.withEtag("\"att-" + std::to_string(file->bytes.size()) + "\"");
              }));
  cloud.route("GET", "/v1/support/contact", signedIn(cloud, [&desk](const Request&, const std::string&) {
                // Read on each request, so a test can change desk.contact after the routes are
                // installed and see the new value.
                return Answer::json(desk.contact);
              }));
}

// Pictures for posts and guides: a PNG and a JPEG of known sizes, one that fails, one that takes 30 s and one that
// is no picture.
void installPictures(FakeCloud& cloud) {
  // Registered without signedIn, so the handler gets no account and the picture addresses work as
  // they stand in posts and guides.
  cloud.route("GET", "/pictures/{name}", [](const Request& request) {
    const std::string& name = request.params.at("name");
    Answer answer;
    if (name == "wide.png" || name == "slow.png") {
      // Both names serve the same bytes; slow.png differs only in its delay, so a test can compare
      // waiting with not waiting on one picture.
      answer.body.assign(pictures::kWidePng.begin(), pictures::kWidePng.end());
      answer.contentType = "image/png";
      if (name == "slow.png") answer.delay = std::chrono::seconds(30);
    } else if (name == "photo.jpg") {
      // Held in a local so that begin() and end() come from the same vector.
      const std::vector<std::uint8_t> photo = pictures::photoJpeg();
      answer.body.assign(photo.begin(), photo.end());
      answer.contentType = "image/jpeg";
    } else if (name == "not-a-picture.png") {
      // The type still claims PNG, so a client finds out only when it tries to decode the bytes.
      answer.body = "This is no picture.";
      answer.contentType = "image/png";
    } else if (name == "broken.png") {
      return Answer::error(500, "internal", "Oops.");
    } else {
      return Answer::empty(404);
    }
    return answer;
  });
}

// Installs the pictures, then news, guides, notifications, release and flags. Only the
// notification and flag routes are wrapped in signedIn; the others answer without an account.
void installNotices(FakeCloud& cloud) {
  installPictures(cloud);
  // The origin is read once here and built into the picture addresses of news and guides, so it
  // must be settled before the routes are installed.
  const std::string pictures = cloud.origin() + "/pictures/";
  // One post of each kind, and one without a slug, which the app never lists. The feature has only a light picture,
  // so it shows none.
  const Json news = Json::array(
      {{{"id", "post_1"}, {"slug", "faster-phones"}, {"title", "Faster phones"}, {"kind", "release"},
        {"summary", "Phones start in half the time."}, {"published_at", "2026-12-01T09:00:00Z"},
        {"thumbnail", {{"light", pictures + "wide.png"}, {"dark", pictures + "photo.jpg"}}}},
       {{"id", "post_2"}, {"slug", "phone-groups"}, {"title", "Phone groups"}, {"kind", "feature"},
        {"published_at", "2026-11-20T09:00:00Z"}, {"thumbnail", {{"light", pictures + "wide.png"}}}},
       {{"id", "post_3"}, {"slug", "holiday-support-hours"}, {"title", "Holiday support hours"}, {"kind", "notice"},
        {"published_at", "2026-11-10T09:00:00Z"}},
       {{"id", "post_4"}, {"title", "A draft without a slug"}, {"kind", "notice"}}});
  // The list is captured by value because the local one is gone once installNotices returns, while
  // the handler goes on answering.
  cloud.route("GET", "/v1/news", [news](const Request&) { return Answer::json({{"items", news}}); });
  // Incidents in every state; the app shows those not resolved.
  cloud.route("GET", "/v1/news/live", [](const Request&) {
    return Answer::json(
        {{"items",
          {{{"slug", "eu-slow-starts"}, {"title", "Slow starts in Europe"}, {"kind", "issue"}, {"severity", "major"},
            {"state", "investigating"}, {"started_at", "2026-12-15T05:00:00Z"}},
           {{"slug", "us-streams"}, {"title", "Choppy streams in the US"}, {"kind", "issue"}, {"severity", "minor"},
            {"state", "monitoring"}, {"started_at", "2026-12-14T18:00:00Z"}},
           {{"slug", "asia-outage"}, {"title", "Phones unreachable in Asia"}, {"kind", "issue"},
            {"severity", "critical"}, {"state", "resolved"}, {"started_at", "2026-12-13T02:00:00Z"}}}}});
  });
  // One post as the article page reads it, with its body; "no-post" answers without "post" and "bad-member" with a
  // title that is no text.
  cloud.route("GET", "/v1/news/{post}", [news, pictures](const Request& request) {
    // The two special names are handled before the search, since no post in the list bears them.
    const std::string& wanted = request.params.at("post");
    if (wanted == "no-post") return Answer::json(Json::object());
    if (wanted == "bad-member") return Answer::json({{"post", {{"slug", "bad-member"}, {"title", 42}}}});
    // Each post is copied, so adding the body does not alter the captured list. A post answers to
    // its id or its slug: "post_1" and "faster-phones" give the same one. value() supplies a
    // default for the post without a slug, which is therefore reached by id.
    for (Json post : news)
      if (post["id"] == wanted || post.value("slug", "") == wanted) {
        post["body_html"] = articles::newsBody(pictures);
        return Answer::json({{"post", post}});
      }
    return Answer::error(404, "not_found", "This post does not exist.");
  });
  // Two categories with guides and one still empty, which the app leaves out.
  cloud.route("GET", "/v1/kb", [pictures](const Request&) {
    // The guide slugs here are the keys that the single-guide route looks up, so a guide added or
    // renamed here must be changed there as well. Some entries have no icon, thumbnail or similar
    // extra, which lets a client meet both forms.
    return Answer::json(
        {{"categories",
          {{{"id", "start"}, {"slug", "getting-started"}, {"title", "Getting started"}, {"icon", "rocket"},
            {"articles",
             {{{"slug", "first-phone"},
               {"title", "Rent your first phone"},
               {"summary", "Pick a plan and a region."},
               {"thumbnail", {{"light", pictures + "photo.jpg"}, {"dark", pictures + "wide.png"}}}},
              {{"slug", "open-a-phone"}, {"title", "Open a phone"}, {"summary", "Stream it in the app."}}}}},
           {{"id", "billing"}, {"slug", "billing"}, {"title", "Billing"},
            {"articles", {{{"slug", "wallet"}, {"title", "Your wallet"}, {"summary", "Top up and pay."}}}}},
           {{"id", "labs"}, {"slug", "labs"}, {"title", "Labs"}, {"articles", Json::array()}}}}});
  });
  // One guide with its category, date and body; "bad-member" has a date that is no text.
  cloud.route("GET", "/v1/kb/{article}", [pictures](const Request& request) {
    const std::string& wanted = request.params.at("article");
    // Maps a slug to its title and category title. Both repeat the text of the category list by
    // hand and have to be kept in step with it. Being static, the map is built on the first
    // request and then reused.
    static const std::map<std::string, std::pair<std::string, std::string>> guides{
        {"first-phone", {"Rent your first phone", "Getting started"}},
        {"open-a-phone", {"Open a phone", "Getting started"}},
        {"wallet", {"Your wallet", "Billing"}}};
    // Answered before the lookup, because this name is not among the guides and would otherwise
    // end as a 404.
    if (wanted == "bad-member") return Answer::json({{"title", "Dates"}, {"updated_at", 1700000000}});
    const auto guide = guides.find(wanted);
    if (guide == guides.end()) return Answer::error(404, "not_found", "This guide does not exist.");
    return Answer::json({{"slug", wanted},
                         {"title", guide->second.first},
                         {"category", guide->second.second},
                         {"updated_at", "2026-12-02T10:00:00Z"},
                         {"body_html", articles::guideBody(pictures)}});
  });
  cloud.route("GET", "/v1/notifications", signedIn(cloud, [&cloud](const Request& request, const std::string& id) {
                // Without a limit the page size is 50.
                const std::string limit = request.queryValue("limit").value_or("50");
                char* end = nullptr;
                const long long count = std::strtoll(limit.c_str(), &end, 10);
                // strtoll stops at the first character it cannot use, so "12x" leaves end on the x
                // and is refused. An empty value leaves end on the terminator and would pass as 0,
                // hence its own test. Zero itself is accepted, negative numbers are not, and a
                // number too big for long long arrives as the largest one.
                if (limit.empty() || *end != '\0' || count < 0) return unreadableBody();
                return Answer::json(cloud.notifications().page(id, count));
              }));
  cloud.route("POST", "/v1/notifications/read", signedIn(cloud, [&cloud](const Request& request, const std::string& id) {
                const Json body = request.json();
                if (!body.is_object()) return unreadableBody();
                std::vector<std::string> ids;
                // A missing "ids", or one that is no array, leaves the list empty instead of
                // failing the request. Entries that are not strings are skipped: ["a", 5] becomes
                // just "a".
                if (auto named = body.find("ids"); named != body.end() && named->is_array()) {
                  for (const Json& one : *named) {
                    if (one.is_string()) ids.push_back(one.get<std::string>());
                  }
                }
                auto allKey = body.find("all");
                // Counts only when it is a JSON true; 1 or "true" is taken as false. The type is
                // tested before get<bool>(), which throws on anything but a boolean.
                const bool all = allKey != body.end() && allKey->is_boolean() && allKey->get<bool>();
                return Answer::json({{"ok", true}, {"marked", cloud.notifications().markRead(id, all, ids)}});
              }));
  cloud.route("GET", "/v1/app/release", [&cloud](const Request& request) {
    // A missing platform compares unequal as well, so it is refused like any value other than
    // "linux".
    if (request.queryValue("platform") != "linux") return unreadableBody();
    // Unlike the picture addresses, the download address is built from the origin on each request.
    return Answer::json({{"release",
                          {{"version", "1.13.39"},
                           {"url", cloud.origin() + "/downloads/ZelvoCloud-1.13.39.AppImage"},
                           {"notes", ""}}}});
  });
  // The installer behind the release's address: tests script the bytes (and the status) they need.
  cloud.route("GET", "/downloads/{file}", [](const Request&) { return Answer::empty(404); });
  // One flag is on and one off, so a client sees both values. They are the same for every account.
  cloud.route("GET", "/v1/flags", signedIn(cloud, [](const Request&, const std::string&) {
                return Answer::json({{"flags", {{"bulk_share", true}, {"new_store", false}}}});
              }));
}

}  // namespace

// The way in from outside: everything else here sits in the unnamed namespace. The routes keep
// references to the cloud and its desk, so the cloud must live as long as they can be called.
void installSupportRoutes(FakeCloud& cloud) {
  installTickets(cloud);
  installNotices(cloud);
}

}  // namespace zelvo::fakecloud
