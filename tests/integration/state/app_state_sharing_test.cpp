// Sharing phones and handing them over between the demo account and the service double's second account: the
// recipient rule, invitations and offers answered with their notifications settled, offers withdrawn too late,
// missing routes, share counts, and answers that arrive after the session ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/api/api_exception.h"
#include "core/state/client_roles.h"
#include "core/state/sharing_store.h"
#include "core/util/async/spawn.h"
#include "core/util/async/started.h"
#include "signed_in_state.h"
#include "support/main_loop.h"

namespace zelvo {
namespace {

using fakecloud::Answer;
using models::AppNotification;
using nlohmann::json;
using test::runTask;

const std::string kDemoEmail(fakecloud::kDemoEmail);
// A phone that belongs to the second account at the start, so the demo account sees it only after
// a share or an accepted offer.
const std::string kSamPhone(fakecloud::kSecondPhoneId);

// The app state's phone list, with the notifications each answer settles recorded.
class SharingTestHost final : public SharingHost {
 public:
  // Keeps a reference, so the app state must outlive this host and the store that uses it.
  explicit SharingTestHost(AppState& state) : state_(state) {}
  bool supportOnly() const override { return state_.supportOnly(); }
  // Null when the phone is not in the app state's list; the tests rely on this to see a phone
  // arrive or leave.
  const models::CloudPhone* deviceOrNull(const std::string& id) const override {
    return state_.phones().deviceOrNull(id);
  }
  // Writes to the app state's real list, so a test reads the new count back through phone().
  void setShareCount(const std::string& phoneId, std::int64_t count) override {
    state_.phones().editDevice(phoneId, [count](models::CloudPhone& phone) { phone.shareCount = count; });
  }
  Task<void> loadDevices() override {
    // Counted before the load is awaited, so a load that fails is counted as well.
    ++listLoads;
    co_await state_.phones().loadDevices();
  }
  // Returns before the sync has run. A test that depends on its outcome has to run the loop until
  // the change shows.
  void syncDeviceSoon(const std::string& id, bool handedOver) override {
    spawn("test", "sync", state_.phones().syncDevice(id, handedOver));
  }
  // Records the match without marking anything as read. The tests try the kept matches on rows of
  // their own later, when the store's call is already over.
  void settleNotifications(NotificationMatch match) override { settled.push_back(std::move(match)); }

  // Whether some settlement so far took `row`.
  bool settles(const AppNotification& row) const {
    return std::any_of(settled.begin(), settled.end(), [&row](const NotificationMatch& match) { return match(row); });
  }

  std::vector<NotificationMatch> settled;
  int listLoads = 0;

 private:
  AppState& state_;
};

// Builds a row with only the fields that the tests' matches are tried on. A nullopt stands for a
// notification that does not carry that id, which is a case of its own in the matching.
AppNotification rowOf(std::string kind, std::optional<std::string> phone, std::optional<std::string> share,
                      std::optional<std::string> transfer = std::nullopt) {
  AppNotification row;
  row.kind = std::move(kind);
  row.deviceId = std::move(phone);
  row.shareId = std::move(share);
  row.transferId = std::move(transfer);
  return row;
}

// Puts two accounts on one service double: the demo account with the app state, and the second
// account with a bare client. The store under test is a separate one beside the app state's own.
// Both work on the same phone list, session scope and realtime streams, but each keeps its own
// invitations, offers and share lists, and only the test's store reports to the recording host.
class AppStateSharing : public test::SignedInState {
 protected:
  // The member initialisers below have already run, so the store exists before the phones are
  // loaded. They use the client and the state, which the base class must therefore have set up in
  // its constructor.
  AppStateSharing() {
    api::CloudPhoneApi::Options options;
    // The same origin as the demo account's client, so what one account sends the other can read
    // back.
    options.baseUrl = cloud.origin();
    sam = std::make_unique<api::CloudPhoneApi>(std::move(options));
    auto issued = cloud.accounts().signIn(std::string(fakecloud::kSecondAccountId));
    // Takes over a session issued by the double directly, so this account needs no password and
    // sends no sign-in request.
    runTask(sam->adopt({issued.accessToken, issued.refreshToken, issued.accountId}));
    // Goes to the phone list directly and not through the host, so it is not counted in listLoads.
    runTask(state->phones().loadDevices());
    // The list's detail and picture reads finish first: a detail read answered between a share's arrival and its
    // answer would already count that share when the store raises the count.
    settleWork();
  }
  // The test's own store goes before the state. As the app state does before its stores go, the session's flows
  // are cancelled first: a read still on its way would otherwise come back into the freed store.
  void TearDown() override {
    state->dispose();
    state->scope().close();
    // Lets the cancelled flows run to their end while the store they return into still exists.
    settleWork();
    store.reset();
    // Comes last, as the store was built on the state and client that the base class looks after.
    SignedInState::TearDown();
  }

  // The test's own store. The app state's is reached as state->sharing(), and a change made
  // through one is not at once visible in the other's lists.
  SharingStore& sharing() { return *store; }
  // Look the phone up again after each call rather than keep the pointer, since a reload or a sync
  // may replace or remove the entry.
  const models::CloudPhone* phone(const std::string& id) { return state->phones().deviceOrNull(id); }
  // Sam offers his phone to the demo account; the offer's id.
  std::string samOffers(std::string message = "") {
    // The offer carries the proxy along, which gives the receiving side a carry value to check.
    return runTask(sam->offerTransfer(kSamPhone, {kDemoEmail, std::nullopt}, json{{"proxy", true}}, message)).id();
  }
  std::string samShares() {
    return runTask(sam->createShare(kSamPhone, {kDemoEmail, std::nullopt}, {{}, 7})).id();
  }

  std::unique_ptr<api::CloudPhoneApi> sam;
  ClientRoles roles{*client};
  SharingTestHost host{*state};
  // Declared last because it is built from the roles and the host, and members are made in the
  // order of their declaration.
  std::unique_ptr<SharingStore> store =
      std::make_unique<SharingStore>(state->scope(), roles, host, state->realtimeStreams());
};

TEST_F(AppStateSharing, TheRecipientRuleSendsAnAccountNumberOrATidiedAddress) {
  struct Case {
    std::string typed;
    json sent;
  };
  const std::vector<Case> cases = {
      {"4028 1593 7477", {{"account_number", fakecloud::kSecondAccountNumber}}},
      {"  Sam@Zelvo.TEST ", {{"email", "sam@zelvo.test"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    cloud.clearRequests();
    runTask(sharing().shareDevice("ph_test", c.typed, std::nullopt, 3));
    // The pattern stands for any phone id. at(0) throws if nothing was sent, so a missing request
    // cannot pass unnoticed.
    json body = cloud.requestsTo("POST", "/v1/devices/{phone}/shares").at(0).json();
    // Only the recipient is compared, so the expiry that travels in the same body is taken out
    // first.
    body.erase("expires_in_days");
    EXPECT_EQ(body, c.sent);
  }
  // Both recognisable forms reach the second account.
  EXPECT_EQ(runTask(sam->incomingShares()).size(), 2u);
  // Each successful share adds one to the listed phone's count without a reload: 0, then 1, then
  // 2.
  EXPECT_EQ(phone("ph_test")->shareCount, 2);
}

TEST_F(AppStateSharing, TextThatLooksLikeAnAccountNumberButIsNotOneIsRefusedUnsent) {
  // Each entry looks enough like a number not to be tried as an address. The first differs from
  // the valid 4028 1593 7477 only in its last digit; "# 12" is far too short, but the leading sign
  // alone marks it as a number.
  const std::vector<std::string> nearMisses = {
      "402815937478",     // the check digit fails
      "4028 1593 747",    // one digit short
      "4028 1593 74770",  // one too many
      "#0402-8159-3747",  // a leading zero
      "# 12",
  };
  // Takes a function that makes the task, so a refusal is caught whether it is thrown on the call
  // or while the task runs. The result is discarded, which lets one helper serve three calls with
  // different result types. False means that nothing was thrown.
  const auto refused = [](auto run) {
    try {
      (void)runTask(run());
    } catch (const api::ApiException& error) {
      EXPECT_EQ(error.code(), "invalid_account_number");
      EXPECT_EQ(error.message(), "That account number isn't right. Check its 12 digits and try again.");
      return true;
    }
    return false;
  };
  cloud.clearRequests();
  for (const std::string& typed : nearMisses) {
    SCOPED_TRACE(typed);
    EXPECT_TRUE(refused([&] { return sharing().shareDevice("ph_test", typed, std::nullopt, 3); }));
    EXPECT_TRUE(refused([&] { return sharing().offerTransfer("ph_test", models::TransferCarry{}, typed, ""); }));
    // One bad recipient refuses the whole batch, even after a good one, so no share is sent for
    // part of the list.
    EXPECT_TRUE(refused([&] {
      return sharing().bulkShare({"ph_test", "ph_work"}, {"sam@zelvo.test", typed}, std::nullopt, 3);
    }));
  }
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/devices/{phone}/shares").empty());
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/devices/{phone}/transfer").empty());
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/devices/bulk/shares").empty());
}

TEST_F(AppStateSharing, AnInvitationIsAcceptedOrDeclinedWithItsNotificationsSettled) {
  const std::string accepted = samShares();
  runTask(sharing().loadInvitations());
  ASSERT_EQ(sharing().pendingInvitations().size(), 1u);
  EXPECT_EQ(sharing().pendingInvitations()[0].deviceName, "Sam's phone");

  EXPECT_EQ(runTask(sharing().acceptInvitation(accepted)), kSamPhone);
  // Accepting reloads the phone list once through the host; that reload is what brings in the
  // phone checked below.
  EXPECT_EQ(host.listLoads, 1);
  ASSERT_NE(phone(kSamPhone), nullptr);
  ASSERT_TRUE(phone(kSamPhone)->sharedFrom);
  EXPECT_EQ(phone(kSamPhone)->sharedFrom->id, accepted);
  EXPECT_TRUE(sharing().pendingInvitations().empty());
  // The rule of the match, row by row: the kind must be "share.received", and a share id must be
  // the answered one. A row without a share id is taken by its phone, but a different share id
  // rules it out even for the same phone.
  EXPECT_TRUE(host.settles(rowOf("share.received", kSamPhone, accepted)));
  EXPECT_TRUE(host.settles(rowOf("share.received", kSamPhone, std::nullopt)));
  EXPECT_FALSE(host.settles(rowOf("share.received", kSamPhone, "sh_other")));
  EXPECT_FALSE(host.settles(rowOf("share.revoked", kSamPhone, accepted)));

  const std::string declined = samShares();
  runTask(sharing().loadInvitations());
  ASSERT_EQ(sharing().pendingInvitations().size(), 1u);
  // Drops the first answer's matches. They would still take the accepted share's row and fail the
  // last check.
  host.settled.clear();
  runTask(sharing().declineInvitation(declined));
  EXPECT_TRUE(sharing().pendingInvitations().empty());
  // The share id is enough by itself: this row names no phone.
  EXPECT_TRUE(host.settles(rowOf("share.received", std::nullopt, declined)));
  EXPECT_FALSE(host.settles(rowOf("share.received", std::nullopt, accepted)));
}

TEST_F(AppStateSharing, AnOwnershipOfferIsDeclinedThenOfferedAgainAndAccepted) {
  const std::string first = samOffers();
  runTask(sharing().loadOwnershipOffers());
  ASSERT_EQ(sharing().pendingOwnershipOffers().size(), 1u);
  const models::OwnershipTransfer offer = sharing().pendingOwnershipOffers()[0];
  EXPECT_EQ(offer.deviceName, "Sam's phone");
  // The sender is shown by account number, with its twelve digits in groups of four.
  EXPECT_EQ(offer.fromWho(), "Account 4028 1593 7477");
  ASSERT_TRUE(offer.carry);
  EXPECT_TRUE(offer.carry->proxy);

  runTask(sharing().declineOwnership(first));
  EXPECT_TRUE(sharing().pendingOwnershipOffers().empty());
  EXPECT_TRUE(host.settles(rowOf("device.transfer.offered", kSamPhone, std::nullopt, first)));
  // Only the row that asked for an answer is settled. A row reporting a decline is a different
  // kind and stays.
  EXPECT_FALSE(host.settles(rowOf("device.transfer.declined", kSamPhone, std::nullopt, first)));
  // Declining leaves the phone list as it was; the phone appears only after the acceptance below.
  EXPECT_EQ(phone(kSamPhone), nullptr);

  const std::string second = samOffers("Yours now");
  runTask(sharing().loadOwnershipOffers());
  // The match for the first offer has to go, or it would take the first offer's row in the check
  // near the end.
  host.settled.clear();
  const SharingStore::AcceptedOffer accepted = runTask(sharing().acceptOwnershipOffer(second));
  EXPECT_EQ(accepted.phoneId, kSamPhone);
  // The sender's message comes back with the acceptance, so the caller has it although the offer
  // has left the list.
  EXPECT_EQ(accepted.note, "Yours now");
  // The phone is this account's own now, and the offer no longer waits.
  ASSERT_NE(phone(kSamPhone), nullptr);
  EXPECT_FALSE(phone(kSamPhone)->sharedFrom);
  EXPECT_TRUE(sharing().pendingOwnershipOffers().empty());
  EXPECT_TRUE(host.settles(rowOf("device.transfer.offered", std::nullopt, std::nullopt, second)));
  // Same phone and same kind, but an earlier transfer: the transfer id decides when a row has one.
  EXPECT_FALSE(host.settles(rowOf("device.transfer.offered", kSamPhone, std::nullopt, first)));
  EXPECT_TRUE(runTask(sam->devices(std::nullopt)).items.empty());
}

TEST_F(AppStateSharing, AnOfferWithdrawnAfterTheOtherSideAcceptedLeavesThePhoneHandedOver) {
  const models::OwnershipTransfer made =
      runTask(sharing().offerTransfer("ph_work", models::TransferCarry{}, "sam@zelvo.test", "Enjoy"));
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/transfer").at(0).json().value("message", ""), "Enjoy");
  // The offer is known from the answer to the call itself, with no list read in between.
  ASSERT_TRUE(sharing().outgoingOffer("ph_work"));
  EXPECT_EQ(sharing().outgoingOffer("ph_work")->id, made.id);

  // The acceptance goes straight to the service, so this side's store still believes the offer is
  // open when it tries to withdraw it.
  runTask(sam->acceptTransfer(made.id));
  try {
    runTask(sharing().cancelOwnershipOffer("ph_work"));
    // Records a failure without throwing, so the checks after the try block still run.
    ADD_FAILURE() << "the withdrawal went through";
  } catch (const api::ApiException& error) {
    EXPECT_TRUE(error.isNotFound());
  }
  // The offer is forgotten even though the withdrawal threw, since "not found" shows that it is no
  // longer open.
  EXPECT_FALSE(sharing().outgoingOffer("ph_work"));
  // The phone leaves through a sync that the failed withdrawal started but did not wait for, so
  // the loop has to run until it is gone.
  ASSERT_TRUE(test::runLoopUntil([&] { return phone("ph_work") == nullptr; }));
  // The phone is remembered as handed over and not merely missing from the list.
  EXPECT_TRUE(state->phones().handedOverDevices().contains("ph_work"));
}

TEST_F(AppStateSharing, AnOpenOfferFollowsThePhoneListAndIsWithdrawn) {
  runTask(sharing().offerTransfer("ph_test", models::TransferCarry{}, "sam@zelvo.test", ""));
  // The app state's own sharing reads the offer from the list's "pending_transfer".
  runTask(state->phones().loadDevices());
  EXPECT_TRUE(state->sharing().outgoingOffer("ph_test"));
  EXPECT_FALSE(state->sharing().outgoingOffer("ph_work"));

  runTask(sharing().cancelOwnershipOffer("ph_test"));
  EXPECT_FALSE(sharing().outgoingOffer("ph_test"));
  // The withdrawal went through the test's store, so the app state's own is checked only after
  // another list read, now without a pending transfer.
  runTask(state->phones().loadDevices());
  EXPECT_FALSE(state->sharing().outgoingOffer("ph_test"));
  EXPECT_TRUE(runTask(sam->incomingTransfers()).empty());
}

TEST_F(AppStateSharing, MissingRoutesSwitchEachPartOffWithoutAnError) {
  // One answer serves all three routes, and each is scripted only when its turn comes, so the
  // effect on each switch is seen separately.
  const Answer missing = Answer::error(404, "unknown", "Not found.");
  cloud.script("GET", "/v1/transfers", missing);
  runTask(sharing().loadOwnershipOffers());
  // A missing transfers route turns off handovers only; sharing has its own switch.
  EXPECT_FALSE(sharing().transfersOffered());
  EXPECT_TRUE(sharing().sharingOffered());

  cloud.script("POST", "/v1/devices/bulk/shares", missing);
  // An action that was asked for still throws, so the caller learns that nothing was shared. The
  // background reads before and after it end quietly.
  EXPECT_THROW(runTask(sharing().bulkShare({"ph_work"}, {"sam@zelvo.test"}, std::nullopt, 7)), api::ApiException);
  // Only the bulk form is given up. Sharing as a whole stays on until the shares route itself is
  // missing.
  EXPECT_FALSE(sharing().usesBulkShare());
  EXPECT_TRUE(sharing().sharingOffered());

  cloud.script("GET", "/v1/shares", missing);
  runTask(sharing().loadInvitations());
  EXPECT_FALSE(sharing().sharingOffered());

  // Off for the life of the store: nothing more is asked.
  cloud.clearScripts();
  // The routes work again from here, so an empty request log means that the store did not ask, not
  // that the asking failed.
  cloud.clearRequests();
  // With a share and an offer waiting at the service, the store's lists would fill if it read
  // them.
  samShares();
  samOffers();
  runTask(sharing().loadInvitations());
  runTask(sharing().loadOwnershipOffers());
  // The route for one phone's shares never failed, yet it is not asked either: it follows the
  // general sharing switch. The result is an empty optional, not an empty list.
  EXPECT_FALSE(runTask(sharing().loadShares("ph_work")));
  EXPECT_TRUE(sharing().invitations().empty());
  EXPECT_TRUE(sharing().ownershipOffers().empty());
  EXPECT_TRUE(cloud.requestsTo("GET", "/v1/shares").empty());
  EXPECT_TRUE(cloud.requestsTo("GET", "/v1/transfers").empty());
  EXPECT_TRUE(cloud.requestsTo("GET", "/v1/devices/{phone}/shares").empty());
}

TEST_F(AppStateSharing, SharesAreEnsuredOnceAndOnlyForAPhoneSharedWithOnePerson) {
  // The starting counts are the point of the three calls below: 2 is too many, 0 has nothing to
  // read, and the third phone is not listed at all.
  ASSERT_EQ(phone("ph_games_2")->shareCount, 2);
  ASSERT_EQ(phone("ph_work")->shareCount, 0);
  sharing().ensureShares("ph_games_2");
  sharing().ensureShares("ph_work");
  sharing().ensureShares("ph_unknown");
  // Lets a read that was started by mistake reach the double before the log is checked.
  test::drainLoop();
  EXPECT_TRUE(cloud.requestsTo("GET", "/v1/devices/{phone}/shares").empty());

  // Raises the count from 0 to 1, the one value for which the shares are fetched.
  runTask(sharing().shareDevice("ph_work", "sam@zelvo.test", std::nullopt, std::nullopt));
  ASSERT_EQ(phone("ph_work")->shareCount, 1);
  sharing().ensureShares("ph_work");
  // Asked again while the first read is still on its way, and once more below when the list is
  // held. Neither may send a second request.
  sharing().ensureShares("ph_work");
  ASSERT_TRUE(test::runLoopUntil([&] { return sharing().phoneShares("ph_work") != nullptr; }));
  sharing().ensureShares("ph_work");
  test::drainLoop();
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/devices/{phone}/shares").size(), 1u);
  ASSERT_EQ(sharing().phoneShares("ph_work")->size(), 1u);
  EXPECT_EQ(sharing().phoneShares("ph_work")->at(0).email, "sam@zelvo.test");

  // A failed read may be tried again.
  runTask(sharing().shareDevice("ph_test", "sam@zelvo.test", std::nullopt, std::nullopt));
  cloud.script("GET", "/v1/devices/{phone}/shares", Answer::error(500, "internal", "Broken."), 1);
  sharing().ensureShares("ph_test");
  // The log was not cleared and the pattern covers every phone, so the 2 is the earlier read for
  // ph_work plus the failing one for ph_test.
  ASSERT_TRUE(test::runLoopUntil([&] { return cloud.requestsTo("GET", "/v1/devices/{phone}/shares").size() == 2; }));
  // The failure has to reach the store before the next call, which would otherwise find the read
  // still under way and do nothing.
  test::drainLoop();
  EXPECT_EQ(sharing().phoneShares("ph_test"), nullptr);
  sharing().ensureShares("ph_test");
  ASSERT_TRUE(test::runLoopUntil([&] { return sharing().phoneShares("ph_test") != nullptr; }));
}

TEST_F(AppStateSharing, ShareCountsFollowRevokingAndReading) {
  // Shared behind this client's back: the count read earlier still says 0, and revoking leaves it there.
  const std::string id = runTask(client->createShare("ph_work", {"sam@zelvo.test", std::nullopt}, {})).id();
  // The count must not go below zero: taking one off a stale 0 would give -1.
  runTask(sharing().revokeShare("ph_work", id));
  EXPECT_EQ(phone("ph_work")->shareCount, 0);

  runTask(client->createShare("ph_work", {"sam@zelvo.test", std::nullopt}, {}));
  runTask(client->createShare("ph_work", {"a@b.test", std::nullopt}, {}));
  // Reading sets the count to the number of shares found, so both shares made past the store are
  // picked up in one step, from 0 to 2.
  const auto shares = runTask(sharing().loadShares("ph_work"));
  ASSERT_TRUE(shares);
  EXPECT_EQ(shares->size(), 2u);
  EXPECT_EQ(phone("ph_work")->shareCount, 2);
  // With a true count, revoking takes off exactly one.
  runTask(sharing().revokeShare("ph_work", shares->at(0).id));
  EXPECT_EQ(phone("ph_work")->shareCount, 1);
}

TEST_F(AppStateSharing, ADeletedPhonesSharesAreForgotten) {
  runTask(state->sharing().shareDevice("ph_test", "sam@zelvo.test", std::nullopt, 7));
  ASSERT_TRUE(runTask(state->sharing().loadShares("ph_test")));
  ASSERT_NE(state->sharing().phoneShares("ph_test"), nullptr);
  runTask(state->phones().deleteDevice("ph_test"));
  // Asked for anew instead of reusing an earlier pointer, because the deletion drops the list that
  // it pointed into.
  EXPECT_EQ(state->sharing().phoneShares("ph_test"), nullptr);
}

TEST_F(AppStateSharing, ABulkShareCountsOnlyTheOkLinesOfListedPhones) {
  const auto lines = runTask(sharing().bulkShare({"ph_work", "ph_nobody", "ph_work", "ph_test"},
                                                 {"sam@zelvo.test", "4028 1593 7477"}, std::nullopt, 7, "key-1"));
  // The repeated ph_work is sent once, so three phones times two recipients give six lines. The
  // unknown phone keeps its lines in the result.
  EXPECT_EQ(lines.size(), 6u);
  const fakecloud::Request sent = cloud.requestsTo("POST", "/v1/devices/bulk/shares").at(0);
  // Duplicates are removed without sorting: each id stays where it first appeared.
  EXPECT_EQ(sent.json()["device_ids"], (json{"ph_work", "ph_nobody", "ph_test"}));
  // Recipients are recognised and tidied as for a single share, so one batch can mix addresses and
  // account numbers.
  EXPECT_EQ(sent.json()["recipients"],
            (json{{{"email", "sam@zelvo.test"}}, {{"account_number", fakecloud::kSecondAccountNumber}}}));
  // One for each ok line: two recipients took the phone from 0 to 2.
  EXPECT_EQ(phone("ph_work")->shareCount, 2);
  EXPECT_EQ(phone("ph_test")->shareCount, 2);

  // A line that went through for a phone this list does not hold, and one that failed, change nothing.
  cloud.script("POST", "/v1/devices/bulk/shares",
               Answer::json({{"results",
                              {{{"device_id", "ph_gone"}, {"ok", true}},
                               {{"device_id", "ph_work"}, {"ok", false}, {"code", "share_limit_reached"}}}}}));
  runTask(sharing().bulkShare({"ph_gone", "ph_work"}, {"sam@zelvo.test"}, std::nullopt, std::nullopt));
  // Still 2, as the only line for this phone was not ok.
  EXPECT_EQ(phone("ph_work")->shareCount, 2);
  EXPECT_EQ(phone("ph_gone"), nullptr);
}

TEST_F(AppStateSharing, AccountEventsReloadTheListsAndSettleWhatTheyMakeMoot) {
  runTask(sharing().offerTransfer("ph_test", models::TransferCarry{}, "sam@zelvo.test", ""));
  // The share has to be at the service before the event is handled, because the event only prompts
  // a read of the list and brings no invitation itself.
  const std::string share = samShares();
  // Handed to the app state, the event still reaches the test's store, which was built over the
  // same realtime streams.
  state->handleRealtimeEvent(api::NotificationEvent{1, "n1", "share.received", {{"device_id", kSamPhone}}});
  ASSERT_TRUE(test::runLoopUntil([&] { return sharing().pendingInvitations().size() == 1; }));
  EXPECT_TRUE(host.settled.empty()) << "a new invitation settles nothing";

  state->handleRealtimeEvent(
      api::NotificationEvent{2, "n2", "device.transfer.declined", {{"device_id", "ph_test"}, {"transfer_id", "tr_x"}}});
  // No loop has run since the event, so the store acts within the call. The transfer id in the
  // event is made up: the phone id ends the outgoing offer, while the match below goes by transfer
  // id.
  EXPECT_FALSE(sharing().outgoingOffer("ph_test"));
  EXPECT_TRUE(host.settles(rowOf("device.transfer.offered", std::nullopt, std::nullopt, "tr_x")));
  EXPECT_FALSE(host.settles(rowOf("device.transfer.offered", "ph_test", std::nullopt, "tr_other")));

  // A revoked share leaves its invitation with nothing to answer, so the "share.received" row is
  // settled by its share id.
  state->handleRealtimeEvent(
      api::NotificationEvent{3, "n3", "share.revoked", {{"device_id", kSamPhone}, {"share_id", share}}});
  EXPECT_TRUE(host.settles(rowOf("share.received", std::nullopt, share)));
}

// The app state's own sharing settles the rows of its notification list, there and on the service.
TEST_F(AppStateSharing, AnswersSettleTheAppStatesNotificationRows) {
  const std::string demo(fakecloud::kDemoAccountId);
  const std::string share = samShares();
  const std::string offer = samOffers();
  fakecloud::NotificationBook& book = cloud.notifications();
  const std::string shareRow =
      book.keep(demo, "share.received", {{"device_id", kSamPhone}, {"share_id", share}}, 30, false);
  // A row for an unrelated share, which must stay unread through both answers.
  const std::string otherShareRow =
      book.keep(demo, "share.received", {{"device_id", "ph_else"}, {"share_id", "sh_else"}}, 40, false);
  const std::string offerRow =
      book.keep(demo, "device.transfer.offered", {{"device_id", kSamPhone}, {"transfer_id", offer}}, 50, false);
  // The rows, the invitation and the offer are loaded first, so that the answers below have unread
  // rows to settle in the app state.
  runTask(state->notifications().loadNotifications());
  runTask(state->sharing().loadInvitations());
  runTask(state->sharing().loadOwnershipOffers());

  // Reads the app state's copy. A row that is missing is reported as a failure, so it cannot pass
  // for one that has been read.
  auto unreadHere = [&](const std::string& id) {
    for (const AppNotification& row : state->notifications().notifications())
      if (row.id == id) return row.unread;
    ADD_FAILURE() << id << " is not listed";
    return false;
  };
  // Reads the double's copy, where a row is unread for as long as its "read_at" is null.
  auto unreadThere = [&](const std::string& id) {
    for (const json& row : book.rows(demo))
      if (row["id"] == id) return row["read_at"].is_null();
    return false;
  };
  runTask(state->sharing().acceptInvitation(share));
  // The local row changes by the time the answer returns. The service hears of it separately,
  // which is why its copy is waited for below.
  EXPECT_FALSE(unreadHere(shareRow));
  EXPECT_TRUE(unreadHere(otherShareRow));
  EXPECT_TRUE(unreadHere(offerRow));
  ASSERT_TRUE(test::runLoopUntil([&] { return !unreadThere(shareRow); }));

  // Declining settles just as accepting does, and again only the row with the answered id.
  runTask(state->sharing().declineOwnership(offer));
  EXPECT_FALSE(unreadHere(offerRow));
  EXPECT_TRUE(unreadHere(otherShareRow));
  ASSERT_TRUE(test::runLoopUntil([&] { return !unreadThere(offerRow); }));
  EXPECT_TRUE(unreadThere(otherShareRow));
}

TEST_F(AppStateSharing, AnswersAfterTheSessionEndedAreDropped) {
  samShares();
  samOffers();
  // Both reads are under way before the session ends. An answer that was still applied would leave
  // one entry in each list.
  Future<void> invitations = started("test", sharing().loadInvitations());
  Future<void> offers = started("test", sharing().loadOwnershipOffers());
  runTask(state->endSession(false));
  // The futures come in as parameters and not as captures: a coroutine copies its parameters into
  // its own frame, while captures live only as long as the lambda object.
  runTask([](Future<void> a, Future<void> b) -> Task<void> {
    co_await a;
    co_await b;
  }(invitations, offers));
  EXPECT_TRUE(sharing().invitations().empty());
  EXPECT_TRUE(sharing().ownershipOffers().empty());
}

TEST_F(AppStateSharing, TheAppStateLoadsOnRefreshAndEmptiesAtTheSessionsEnd) {
  samShares();
  samOffers();
  // Refreshing the phone list also loads the invitations and offers, and waits for them: both are
  // checked with no further loop run.
  runTask(state->phones().refresh());
  EXPECT_EQ(state->sharing().pendingInvitations().size(), 1u);
  EXPECT_EQ(state->sharing().pendingOwnershipOffers().size(), 1u);

  // Counting starts after the refresh, so the notices counted come from the end of the session.
  int* notices = countNotifications(state->sharing().changes());
  runTask(state->endSession(false));
  EXPECT_TRUE(state->sharing().invitations().empty());
  EXPECT_TRUE(state->sharing().ownershipOffers().empty());
  // Listeners must hear that the lists were emptied; how many notices that takes is left open.
  EXPECT_GT(*notices, 0);
}

}  // namespace
}  // namespace zelvo
