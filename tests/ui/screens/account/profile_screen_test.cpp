// The personal details page over the service double in a real window: the name, the picture and the chains of an
// address change (plain, with a code sent to the current address, with an authenticator's code, a change the
// service no longer holds, a lapsed challenge, and a prompt of an earlier run). No password or code typed here
// reaches the log.
#include <gtest/gtest.h>

#include <fstream>

#include "../auth/auth_ui_support.h"
#include "drawn_screenshot.h"
#include "core/state/app_state.h"
#include "support/fake_file_chooser.h"
#include "support/run_task.h"
#include "support/temp_folder.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/widget_find.h"
#include "ui/screens/account/profile_screen.h"
#include "ui/screens/account/profile_sheets.h"
#include "ui/screens/auth/two_factor_code_sheet.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/toast.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using Json = nlohmann::json;

// The first path starts a change and is also used for a resend or for handing in a proof; the
// second takes the code sent to the new address.
constexpr const char* kChangePath = "/v1/account/email/change";
constexpr const char* kConfirmPath = "/v1/account/email/change/confirm";
constexpr const char* kProfilePassword = "demo-password";

// The smallest PNG: one transparent pixel.
const std::vector<std::uint8_t> kOnePixelPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D,
    0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A test signs in, opens the page and follows the sheets it puts up. Changes of picture or address
// run as a RunningTask, because they wait for answers that the test itself has to give in the
// sheets; done() then tells that the whole chain has ended.
class ProfileScreenTest : public AppWindowFixture {
 protected:
  // The toast is reached through static calls, so one left showing could be read by the next test.
  ~ProfileScreenTest() override { ui::Toast::dismiss(); }

  ui::ProfileScreen& open(std::optional<api::PendingPrompt> prompt = std::nullopt) {
    auto page = std::make_unique<ui::ProfileScreen>(std::move(prompt));
    // Taken before the pointer is moved into openPage. The page belongs to the window's pages from
    // then on, and the reference lasts only as long as it does.
    ui::ProfileScreen& made = *page;
    openPage(std::move(page));
    return made;
  }
  // Empty when there is no toast, which is how the tables below express that nothing is said.
  std::string toastText() {
    Gtk::Widget* toast = ui::Toast::current();
    auto* label = toast ? findWidget<Gtk::Label>(*toast) : nullptr;
    return label ? std::string(label->get_text()) : std::string();
  }
  // Returned by reference, so a test can change the account on the service's side, for instance
  // how an address change has to be proved.
  fakecloud::Account& demo() { return *cloud.accounts().find(fakecloud::kDemoAccountId); }
  // The new-address sheet filled and sent; the code sheet that follows, if any.
  void sendNewAddress(const std::string& address, const std::string& password) {
    auto* sheet = waitForSheet<ui::NewEmailSheet>(navigator);
    ASSERT_NE(sheet, nullptr);
    sheet->address().setText(address);
    sheet->password().setText(password);
    // Returns right after submitting; the caller waits for the code sheet or for the end of the
    // change.
    sheet->submit();
  }
  ui::TwoFactorCodeSheet* codeSheetTitled(const std::string& title) {
    ui::TwoFactorCodeSheet* sheet = nullptr;
    runLoopUntil([&] {
      sheet = topSheetOf<ui::TwoFactorCodeSheet>(navigator);
      // The title is part of the condition because the proof and the new address are asked for
      // with the same type of sheet. Without it the first sheet could be taken for the second
      // while it is still up.
      return sheet && navigator.current()->isShown() && drawsText(*sheet, title);
    });
    return sheet;
  }
  // Reads the latest request, so at least one must have been sent before.
  Json lastChangeBody() { return cloud.requestsTo("POST", kChangePath).back().json(); }

  // A member, so it is in place before the test body runs and takes in the whole chain.
  LogRecorder log;
};

TEST_F(ProfileScreenTest, TheNameIsCheckedThenSaved) {
  signInDemo();
  auto& page = open();
  EXPECT_EQ(page.name().text(), "Demo User");
  EXPECT_FALSE(page.showsSaveButton());
  EXPECT_TRUE(page.showsHeader());
  EXPECT_TRUE(drawsText(page, "Personal details"));
  drawnScreenshot(window, "profile_page");

  // Typing and taking it back hides the button again; blanks added change nothing.
  page.name().setText("Ada");
  drainLoop();
  EXPECT_TRUE(page.showsSaveButton());
  page.name().setText("Demo User  ");
  drainLoop();
  EXPECT_FALSE(page.showsSaveButton());
  // Called although the button is hidden, which shows that the save compares the names itself and
  // does not rely on the button.
  runTask(page.saveName());
  EXPECT_TRUE(cloud.requestsTo("PATCH", "/v1/account").empty()) << "an unchanged name is not sent";

  // A row with an answer scripts what the service replies; the others leave it to its normal
  // behaviour. The 61 characters are one over the limit. The order matters at the end: the last
  // row has to be the successful save, since the checks after the loop expect its name.
  const struct {
    const char* name;
    std::string typed;
    std::optional<Answer> answer;
    std::optional<std::string> error;
    std::string toast;
  } cases[] = {
      {"blank", "   ", std::nullopt, "Enter your name.", ""},
      {"over the limit", std::string(61, 'x'), std::nullopt, "Keep it under 60 characters.", ""},
      {"refused as a name", "Ada", Answer::error(422, "invalid_name", "Bad name."),
       "That name won't work: 1 to 60 characters.", ""},
      {"another refusal", "Ada", Answer::error(500, "server_error", "Try later."), "Try later.", ""},
      {"no such route", "Ada Local", Answer::error(404, "unknown", "Not found."), std::nullopt,
       "Name saved on this device. The server keeps names once it is updated"},
      {"saved", "  Ada Lovelace ", std::nullopt, std::nullopt, "Name saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a text from the row before could still be showing where a row expects none.
    ui::Toast::dismiss();
    if (c.answer) cloud.script("PATCH", "/v1/account", *c.answer, 1);
    page.name().setText(c.typed);
    drainLoop();
    runTask(page.saveName());
    drainLoop();
    EXPECT_EQ(page.nameError(), c.error);
    // The page's error and the one on the field are read separately, so an error that is kept but
    // not drawn is noticed.
    EXPECT_EQ(page.nameField().options().error, c.error);
    EXPECT_EQ(toastText(), c.toast);
    EXPECT_FALSE(page.saving());
    // A refused name stays unsaved and keeps the button. A save hides it, and so does the 404
    // case, where the name is kept on this device.
    EXPECT_EQ(page.showsSaveButton(), c.error.has_value());
  }
  // Typed with blanks on both sides; the service and the app state must both hold the trimmed
  // name.
  EXPECT_EQ(demo().name, "Ada Lovelace");
  EXPECT_EQ(state->account().accountName(), "Ada Lovelace");

  // Typing clears a shown error.
  page.name().setText("");
  // An empty name is refused, which provides the error that the next edit has to clear.
  runTask(page.saveName());
  ASSERT_TRUE(page.nameError());
  page.name().setText("A");
  drainLoop();
  EXPECT_FALSE(page.nameError());
  EXPECT_FALSE(page.nameField().options().error);
}

TEST_F(ProfileScreenTest, APictureIsAddedRefusedAndRemoved) {
  signInDemo();
  auto& page = open();
  EXPECT_EQ(page.photoButtonLabel(), "Add a photo");
  FakeFileChooser chooser;
  TempFolder folder;
  // Puts the bytes in a file and has the chooser hand out its path. The first pick below runs
  // before any call of this, so the chooser has no path yet and that attempt counts as cancelled.
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the page reads it.
    std::ofstream(folder.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    chooser.choosePath(folder.path() / name);
  };
  // Runs one whole picture change: the page's task waits for the sheet, the lambda answers it with
  // the file choice, and the wait ends when the task does. Removal is on offer only when there is
  // a picture, hence the default of false.
  auto pick = [&](bool expectRemoval = false) {
    RunningTask change(page.changeAvatar());
    auto* sheet = waitForSheet<ui::AvatarActionSheet>(navigator);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->offersRemoval(), expectRemoval);
    sheet->choose(ui::AvatarAction::pick);
    runLoopUntil([&] { return change.done(); });
    drainLoop();
    EXPECT_FALSE(page.pictureBusy());
  };

  // Cancelled: nothing is said.
  pick();
  EXPECT_EQ(ui::Toast::current(), nullptr);
  EXPECT_TRUE(cloud.requestsTo("POST", "/v1/account/avatar").empty());

  // The empty file needs no scripted answer. The other rows send the same tiny picture and differ
  // only in the service's reply, so the size and type messages come from the error code and not
  // from the file. An unlisted code shows the service's own text.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<Answer> answer;
    std::string toast;
  } refusals[] = {
      {"an empty file", {}, std::nullopt, "That file is empty."},
      {"too large for the service", kOnePixelPng, Answer::error(413, "image_too_large", "Too big."),
       "That photo is over 8 MB. Pick a smaller one."},
      {"not a type the service takes", kOnePixelPng, Answer::error(415, "unsupported_image", "No."),
       "Choose a PNG or JPEG photo."},
      {"no such route", kOnePixelPng, Answer::error(404, "unknown", "Not found."),
       "Profile pictures aren't available on this server yet"},
      {"another refusal", kOnePixelPng, Answer::error(500, "server_error", "Try later."), "Try later."},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name);
    ui::Toast::dismiss();
    if (c.answer) cloud.script("POST", "/v1/account/avatar", *c.answer, 1);
    write("me.png", c.bytes);
    pick();
    EXPECT_EQ(toastText(), c.toast);
    // A refusal must leave no picture behind; the next pick relies on that too, as it expects no
    // offer of removal.
    EXPECT_FALSE(state->account().avatar());
  }

  // The same bytes as in the refused rows, now without a scripted answer, so the service takes
  // them.
  write("me.png", kOnePixelPng);
  pick();
  EXPECT_EQ(toastText(), "Picture updated");
  EXPECT_EQ(state->account().avatar(), kOnePixelPng);
  EXPECT_EQ(page.photoButtonLabel(), "Change photo");
  drawnScreenshot(window, "profile_page_with_picture");

  // Written out instead of using pick, because this sheet has to offer removal and is answered
  // with it.
  RunningTask removal(page.changeAvatar());
  auto* sheet = waitForSheet<ui::AvatarActionSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->offersRemoval());
  drawnScreenshot(window, "profile_picture_sheet");
  sheet->choose(ui::AvatarAction::remove);
  runLoopUntil([&] { return removal.done(); });
  drainLoop();
  EXPECT_EQ(toastText(), "Picture removed");
  EXPECT_FALSE(state->account().avatar());
  EXPECT_EQ(page.photoButtonLabel(), "Add a photo");
}

TEST_F(ProfileScreenTest, TheNewAddressSheetChecksBeforeAnythingIsSent) {
  signInDemo();
  auto& page = open();
  EXPECT_EQ(page.noteShown(),
            "To change it we send a code to the new address and ask for your password. Your phones and everything on "
            "them stay exactly as they are.");
  // Stays under way through all the cases below, since a failed check leaves the sheet open for
  // the next try.
  RunningTask change(page.changeEmail());
  auto* sheet = waitForSheet<ui::NewEmailSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->passwordField(), nullptr);
  drawnScreenshot(window, "profile_new_email_sheet");
  // The address is checked before the password: with both empty the address error shows. An
  // address whose domain has no dot is refused, and the comparison with the current one ignores
  // blanks and letter case, as the third row shows.
  const struct {
    const char* address;
    const char* password;
    const char* error;
  } cases[] = {
      {"", "", "Enter an email address."},
      {"ada@new", kProfilePassword, "Enter an email address."},
      {" DEMO@zelvo.TEST ", kProfilePassword, "That's already your address."},
      {"ada@new.test", "", "Enter your password."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    sheet->address().setText(c.address);
    sheet->password().setText(c.password);
    sheet->submit();
    EXPECT_EQ(sheet->error(), c.error);
    EXPECT_EQ(sheet->passwordField()->options().error, c.error) << "under the password field";
  }
  sheet->password().setText("x");
  drainLoop();
  EXPECT_FALSE(sheet->error()) << "editing clears the error";
  EXPECT_TRUE(cloud.requestsTo("POST", kChangePath).empty());
  // Closing the sheet gives the change up, which lets the waiting task end.
  navigator.maybePop();
  runLoopUntil([&] { return change.done(); });

  // Without a password: no password field, the error under the address, Enter in it submits, none is sent.
  demo().extra["has_password"] = false;
  // The flag was changed on the service's side only; loading the account brings it to the app, and
  // the open page has to change its note without being opened again.
  runTask(state->account().loadAccount());
  drainLoop();
  EXPECT_EQ(page.noteShown(),
            "To change it we send a code to the new address. Your phones and everything on them stay exactly as they "
            "are.");
  RunningTask plain(page.changeEmail());
  sheet = waitForSheet<ui::NewEmailSheet>(navigator);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->passwordField(), nullptr);
  sheet->address().setText("ada");
  sheet->submit();
  EXPECT_EQ(sheet->addressField().options().error, "Enter an email address.");
  sheet->address().setText("ada@new.test");
  // The handler is called by hand in place of the Enter key, so it has to be set first.
  ASSERT_TRUE(sheet->addressField().options().onSubmitted);
  sheet->addressField().options().onSubmitted("ada@new.test");
  auto* code = codeSheetTitled("Confirm your new email");
  ASSERT_NE(code, nullptr);
  // Compares the whole body, so even an empty password entry would fail the test.
  EXPECT_EQ(lastChangeBody(), (Json{{"new_email", "ada@new.test"}}));
  navigator.maybePop();
  runLoopUntil([&] { return plain.done(); });
}

TEST_F(ProfileScreenTest, APlainChangeIsConfirmedByTheNewAddressesCode) {
  signInDemo();
  auto& page = open();
  // The refusal comes for the change request itself, so this first attempt ends with a toast and
  // no code sheet.
  cloud.script("POST", kChangePath, Answer::error(409, "email_taken", "Taken."), 1);
  RunningTask taken(page.changeEmail());
  sendNewAddress("bo@x.test", kProfilePassword);
  runLoopUntil([&] { return taken.done(); });
  EXPECT_EQ(toastText(), "That address already has an account");

  RunningTask change(page.changeEmail());
  sendNewAddress(" ada@new.test ", kProfilePassword);
  auto* code = codeSheetTitled("Confirm your new email");
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(drawsText(*code, "We sent a 6-digit code to ada@new.test."));
  EXPECT_NE(code->resendButton(), nullptr);
  // The address was typed with blanks around it and is sent without them; the password goes along
  // in the same request.
  EXPECT_EQ(lastChangeBody(), (Json{{"new_email", "ada@new.test"}, {"password", kProfilePassword}}));
  drawnScreenshot(window, "profile_new_address_code");
  // Two digits are refused on the spot, with no wait before the error is read, and the sheet stays
  // open for the full code.
  code->code().setText("12");
  code->submit();
  EXPECT_EQ(code->error(), "Enter the 6-digit code");
  code->code().setText("482913");
  code->submit();
  runLoopUntil([&] { return change.done(); });
  drainLoop();
  EXPECT_EQ(toastText(), "Your email is now ada@new.test");
  EXPECT_EQ(state->account().accountEmail(), "ada@new.test");
  // The code has proved the new address, so it counts as verified with no further step.
  EXPECT_TRUE(state->account().emailVerified());
  EXPECT_NE(page.emailRow(), nullptr);
  EXPECT_TRUE(drawsText(page, "ada@new.test"));
  EXPECT_TRUE(drawsText(page, "Confirmed · used to sign in"));
  // Checked last, when the password and the code have been typed, sent and accepted, so the log of
  // the whole chain is searched.
  EXPECT_FALSE(log.mentions(kProfilePassword));
  EXPECT_FALSE(log.mentions("482913"));
}

TEST_F(ProfileScreenTest, ACodeToTheCurrentAddressComesFirstAndItsResendIsNoError) {
  signInDemo();
  // Makes the service ask for a code from the current address before it writes to the new one, so
  // two code sheets follow each other.
  demo().extra["email_change_proof"] = "current_email_code";
  auto& page = open();
  RunningTask change(page.changeEmail());
  sendNewAddress("ada@new.test", kProfilePassword);
  auto* first = codeSheetTitled("Confirm your current email");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(drawsText(*first, "We sent a 6-digit code to demo@zelvo.test, the address you're changing from."));
  drawnScreenshot(window, "profile_current_address_code");

  // A resend repeats the change request without a proof. The service replies by asking for the
  // current address's code again, and the sheet has to read that reply as success.
  first->resend();
  runLoopUntil([&] { return !first->sending(); });
  EXPECT_FALSE(first->error()) << "the service asks for the code again: that is the resend";
  EXPECT_EQ(toastText(), "New code sent");
  EXPECT_FALSE(lastChangeBody().contains("current_email_code"));
  // One request from the address sheet and one from the resend.
  EXPECT_EQ(cloud.requestsTo("POST", kChangePath).size(), 2u);

  // The second text replaces the first. It has five digits and a letter, one digit short of a
  // code, and the sheet must still accept the real code afterwards.
  first->code().setText("123");
  first->code().setText("55555x");
  first->submit();
  runLoopUntil([&] { return !first->busy(); });
  first->code().setText("551177");
  first->submit();
  auto* second = codeSheetTitled("Confirm your new email");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(lastChangeBody()["current_email_code"], "551177");

  // A resend here carries the proof given.
  second->resend();
  runLoopUntil([&] { return !second->sending(); });
  // The first code goes along once more because a change request without it only gets the question
  // for the current address's code again.
  EXPECT_EQ(lastChangeBody()["current_email_code"], "551177");
  second->code().setText("661188");
  second->submit();
  runLoopUntil([&] { return change.done(); });
  EXPECT_EQ(state->account().accountEmail(), "ada@new.test");
  for (const char* secret : {"551177", "661188", kProfilePassword}) EXPECT_FALSE(log.mentions(secret)) << secret;
}

TEST_F(ProfileScreenTest, AnAuthenticatorsCodeIsAskedWithoutResend) {
  signInDemo();
  // The proof now comes from the person's app. No message was sent for it, so the first sheet has
  // nothing to send again and shows no resend button.
  demo().extra["email_change_proof"] = "authenticator";
  auto& page = open();
  RunningTask change(page.changeEmail());
  sendNewAddress("ada@new.test", kProfilePassword);
  auto* first = codeSheetTitled("Enter your code");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->resendButton(), nullptr);
  EXPECT_TRUE(drawsText(*first, "The 6-digit code from your authenticator app."));
  first->code().setText("314159");
  first->submit();
  auto* second = codeSheetTitled("Confirm your new email");
  ASSERT_NE(second, nullptr);
  // An authenticator's code travels under a key of its own, not under the one used for the current
  // address's code.
  EXPECT_EQ(lastChangeBody()["code"], "314159");

  // The service no longer holds the change: the sheet reads it as an expired code.
  cloud.script("POST", kConfirmPath, Answer::error(409, "no_pending_change", "Nothing waits."), 1);
  second->code().setText("271828");
  second->submit();
  runLoopUntil([&] { return !second->busy(); });
  EXPECT_EQ(second->error(), "That code expired. Send a new one");
  // The failed confirmation must leave the old address in place.
  EXPECT_EQ(state->account().accountEmail(), std::string(fakecloud::kDemoEmail));

  // A lapsed challenge ends the sheet with the advice to start again.
  cloud.script("POST", kConfirmPath, Answer::error(400, "invalid_challenge", "Gone."), 1);
  // Submitted again without typing, so the sheet has to keep the code after the error before.
  second->submit();
  runLoopUntil([&] { return change.done(); });
  drainLoop();
  EXPECT_EQ(toastText(), "Start the email change again.");
  for (const char* secret : {"314159", "271828"}) EXPECT_FALSE(log.mentions(secret)) << secret;
}

TEST_F(ProfileScreenTest, AnEarlierRunsPromptAsksForTheCodeWithoutResend) {
  signInDemo();
  // Leaves a change waiting at the service, as an earlier run would have done, without using the
  // page.
  runTask(state->account().beginEmailChange("ada@new.test", kProfilePassword, std::nullopt, std::nullopt));
  // Counted after that request, so the comparison at the end shows whether the prompt caused
  // another one.
  const std::size_t sent = cloud.requestsTo("POST", kChangePath).size();

  // Another kind, or one without an address, is left alone.
  open(api::PendingPrompt{.kind = "verify_email", .issuedAt = time.clock.now(), .email = "ada@new.test"});
  // No sheet is expected, so the loop is drained before looking instead of waiting for something
  // to appear.
  drainLoop();
  EXPECT_EQ(topSheetOf<ui::TwoFactorCodeSheet>(navigator), nullptr);

  // The prompt brings a kind, a time and an address but no password, and the sheet it leads to
  // offers no resend.
  auto& page = open(api::PendingPrompt{.kind = "email_change", .issuedAt = time.clock.now(), .email = "ada@new.test"});
  auto* code = codeSheetTitled("Confirm your new email");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->resendButton(), nullptr);
  EXPECT_TRUE(drawsText(*code, "We sent a 6-digit code to ada@new.test."));
  code->code().setText("123456");
  code->submit();
  // The page started this chain itself, so there is no task to ask; the code sheet going away is
  // the sign that the code was accepted.
  runLoopUntil([&] { return !topSheetOf<ui::TwoFactorCodeSheet>(navigator); });
  drainLoop();
  EXPECT_EQ(toastText(), "Your email is now ada@new.test");
  EXPECT_EQ(cloud.requestsTo("POST", kChangePath).size(), sent) << "no new code is asked for";
  EXPECT_EQ(state->account().accountEmail(), "ada@new.test");
  (void)page;
}

}  // namespace
}  // namespace zelvo::test
