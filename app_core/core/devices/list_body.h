#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/learn_records.h"
#include "core/theme/app_palette.h"

namespace zelvo::devices {

// The one body under the banners; the first that applies wins.
enum class ListBody { skeletons, loadFailed, waitingForAnswers, phones, noResults };

struct BodyFacts {
  bool loading = false;          // signed in, the first load not finished
  bool firstLoadFailed = false;
  std::size_t phones = 0;        // P: the account's phones
  bool answersPending = false;   // a share invitation or ownership offer waits
  std::size_t visible = 0;       // V
};
ListBody chooseBody(const BodyFacts& facts);

// The add-phone cell leads the grid and the list only for the plain list: phones visible, nothing being chosen,
// no search and no filter.
bool addCellShown(std::size_t visible, bool ticking, bool searching, bool filtered);

// A tile offers Start only outside choosing with nothing chosen, for a stopped phone whose record is settled.
bool startOffered(bool ticking, const models::CloudPhone& phone, bool settled);

// The refresh interval: 4 s while any phone changes state or runs an operation, else 15 s.
bool anyPhoneChanging(const std::vector<models::CloudPhone>& phones);

// What the body's stand-in views say, as data.
struct StandInWords {
  std::string title;
  std::string text;
  std::string action;
};
StandInWords loadFailedWords();
StandInWords noResultsWords(bool hasPhones);
StandInWords waitingForAnswersWords();
// The phone count announced when loading ends: "No phones yet", "1 phone", "N phones".
std::string phoneCountWords(std::size_t count);

// The alert over the list for the first phone at 85 % storage or more.
struct StorageAlert {
  std::string phoneId;
  std::string title;
  std::string message;
};
std::optional<StorageAlert> storageAlertFor(const std::vector<models::CloudPhone>& phones);

// The live-incident banner: its title, message, tone and where a tap goes.
struct IncidentWords {
  std::string title;
  std::string message;
  bool severe = false;  // the error colour, else the warning colour
  std::string address;  // the one post's article, or the news page for several
};
std::optional<IncidentWords> incidentWords(const std::vector<models::NewsPost>& posts, Instant now);

}  // namespace zelvo::devices
