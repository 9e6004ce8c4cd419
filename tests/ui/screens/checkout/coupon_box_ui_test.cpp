// The coupon box of a checkout over the service double: opening it, the code as sent, the applied card and its
// removal, the refusals' sentences, and late answers dropped after an edit or another plan or term.
#include "ui/screens/checkout/coupon_box.h"

#include <gtest/gtest.h>

#include "cloud/fake_cloud.h"
#include "cloud/seed.h"
#include "core/state/app_state.h"
#include "core/theme/app_palette.h"
#include "support/run_task.h"
#include "support/ui/app_window_fixture.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"

namespace zelvo::test {
namespace {

using fakecloud::Answer;
using models::BillingTerm;

constexpr const char* kPreview = "/v1/billing/coupons/preview";

// Plays the checkout around the box: it holds the plan, the term and the applied coupon, and
// counts in changes how often the box reported a new one.
class CouponBoxUiTest : public AppWindowFixture {
 protected:
  // The plan is copied out of the loaded catalogue. Without a "pro" plan there it would stay
  // default-made, and the request bodies compared below would not match.
  CouponBoxUiTest() {
    signInDemo();
    runTask(state->catalogue().loadCatalog());
    for (const models::Plan& known : state->catalogue().plans())
      if (known.id == "pro") plan = known;
  }
  // Puts the dark palette back even if an assertion ends a test while the light one is on.
  ~CouponBoxUiTest() override { ui::applyPalette(theme::AppPalette::dark()); }

  // A checkout reduced to the box: it keeps the applied coupon and rebuilds the box with it, as a checkout does.
  ui::CouponBox& openBox(std::optional<api::ApiCouponPreview> applied = std::nullopt) {
    this->applied = applied;
    auto page = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    page->set_border_width(24);
    // The fixture owns the box and the page merely packs it, so box stays usable through this
    // pointer. The handler receives a preview when a code is applied and nullopt when it is
    // removed; it stores that first, because update() is then given the stored value.
    box = std::make_unique<ui::CouponBox>(plan, term, applied, [this](std::optional<api::ApiCouponPreview> next) {
      ++changes;
      this->applied = next;
      box->update(plan, term, this->applied);
    });
    page->pack_start(*box, false, false);
    openPage(std::move(page));
    return *box;
  }
  void press(Gtk::Widget& widget) {
    clickMiddleOf(window, widget);
    drainLoop();
  }
  // A failed ASSERT in here leaves this helper but not the test that called it.
  void openField() {
    ASSERT_NE(box->link(), nullptr);
    press(*box->link());
    ASSERT_NE(box->field(), nullptr);
  }
  // Sets the text and applies it directly, without key presses or a click; the answer is still
  // outstanding when this returns.
  void typeAndApply(const std::string& code) {
    box->text().setText(code);
    box->apply();
  }
  // Gives nullopt both when the field is closed and when it is open without an error.
  std::optional<std::string> fieldError() {
    const ui::FieldError* line = box->field() ? box->field()->errorLine() : nullptr;
    return line ? std::optional<std::string>(line->text()) : std::nullopt;
  }
  std::size_t previews() { return cloud.requestsTo("POST", kPreview).size(); }

  models::Plan plan;
  BillingTerm term = BillingTerm::month;
  std::optional<api::ApiCouponPreview> applied;
  int changes = 0;
  std::unique_ptr<ui::CouponBox> box;
};

TEST_F(CouponBoxUiTest, ACodeIsCheckedAppliedAndRemoved) {
  openBox();
  EXPECT_EQ(box->field(), nullptr) << "only the link at first";
  openField();

  // Blanks alone count as no code: the box refuses them itself, and the count of 0 shows that
  // nothing was sent.
  typeAndApply("   ");
  EXPECT_EQ(fieldError(), std::optional<std::string>("Enter a code."));
  EXPECT_EQ(previews(), 0u);

  typeAndApply("  FOREVER ");
  // The loop has not run since the code was applied, so the check is still under way and the
  // button shows that. The blanks around the code are gone in the request compared below.
  EXPECT_EQ(box->buttonLabel(), "…");
  ASSERT_TRUE(runLoopUntil([&] { return changes == 1; }));
  EXPECT_EQ(cloud.requestsTo("POST", kPreview).back().json(),
            (nlohmann::json{{"code", "FOREVER"}, {"plan", "pro"}, {"term", "month"}}));
  ASSERT_TRUE(applied);
  EXPECT_TRUE(applied->isLifetime());
  EXPECT_EQ(box->appliedLine(), std::optional<std::string>("Coupon FOREVER applied"));
  EXPECT_EQ(box->descriptionLine(), std::optional<std::string>("20 % off every renewal"));
  test::settle(window);
  screenshot("coupon_box_applied_dark");
  ui::applyPalette(theme::AppPalette::light());
  test::settle(window);
  screenshot("coupon_box_applied_light");
  ui::applyPalette(theme::AppPalette::dark());

  // Removing it shows the field again, empty: the box stays open.
  ASSERT_NE(box->removeButton(), nullptr);
  press(*box->removeButton());
  EXPECT_FALSE(applied);
  ASSERT_NE(box->field(), nullptr);
  EXPECT_EQ(box->text().text(), "");

  // A preview without a description shows only its line.
  term = BillingTerm::year;
  // Changing the fixture's term does not reach the box; update() has to pass it on, or YEARLY
  // would be checked for a month.
  box->update(plan, term, applied);
  typeAndApply("YEARLY");
  // The third change: FOREVER applied, FOREVER removed, YEARLY applied.
  ASSERT_TRUE(runLoopUntil([&] { return changes == 3; }));
  EXPECT_EQ(box->appliedLine(), std::optional<std::string>("Coupon YEARLY applied"));
  EXPECT_EQ(box->descriptionLine(), std::nullopt);
}

TEST_F(CouponBoxUiTest, ABoxMadeWithACouponShowsTheLinkOnceItIsRemoved) {
  openBox(api::ApiCouponPreview(nlohmann::json{{"code", "SAVE10"}, {"description", ""}, {"total_cents", 899}}));
  ASSERT_NE(box->removeButton(), nullptr);
  EXPECT_EQ(box->descriptionLine(), std::nullopt);
  press(*box->removeButton());
  EXPECT_EQ(changes, 1);
  // This box was never opened by hand, so removing the coupon leads back to the link. In the test
  // above the field had been opened first, and there it returned.
  EXPECT_NE(box->link(), nullptr);
  EXPECT_EQ(box->field(), nullptr);
}

TEST_F(CouponBoxUiTest, RefusalsAreWordedUnderTheField) {
  openBox();
  openField();
  // Cases without a scripted answer rely on how the service double treats that code. A plain 404
  // is worded as coupons missing from the server, while the 503 shows the service's own sentence.
  const struct {
    const char* code;
    std::optional<Answer> scripted;
    std::string error;
  } cases[] = {
      {"NOPE", std::nullopt, "That code isn't valid."},
      {"EXPIRED", std::nullopt, "That code has expired."},
      {"USED", std::nullopt, "That code has already been used."},
      {"YEARLY", std::nullopt, "That code doesn't apply to this plan or term."},
      {"ANY", Answer::error(404, "unknown", "Not found."), "Coupons aren't available on this server yet."},
      {"ANY", Answer::error(503, "busy", "Try later."), "Try later."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    if (c.scripted) cloud.script("POST", kPreview, *c.scripted, 1);
    typeAndApply(c.code);
    // A refusal does not call the change handler, so the wait is for the end of the check and not
    // for changes.
    ASSERT_TRUE(runLoopUntil([&] { return !box->state().checking(); }));
    drainLoop();
    EXPECT_EQ(fieldError(), std::optional<std::string>(c.error));
    EXPECT_EQ(box->buttonLabel(), "Apply");
  }
  screenshot("coupon_box_error");
  EXPECT_EQ(changes, 0);
}

TEST_F(CouponBoxUiTest, ALateAnswerIsDroppedAfterAnEditOrAnotherTerm) {
  // A term without a service id is priced as a month.
  term = BillingTerm::twoMonths;
  openBox();
  openField();
  // Both passes use the same open box. The second works because the first left no coupon applied
  // and no check running.
  for (const bool edit : {true, false}) {
    SCOPED_TRACE(edit ? "an edit" : "another term");
    std::optional<fakecloud::Request> held;
    // The answer is worked out at once but held back for 60 seconds, so the edit or the new term
    // surely comes first. releaseHeld() then delivers it without the wait.
    cloud.script("POST", kPreview, [&](const fakecloud::Request& request) {
      held = request;
      Answer late = cloud.routedAnswer(request);
      late.withDelay(std::chrono::seconds(60));
      return late;
    }, 1);
    typeAndApply("SAVE10");
    // The request must have reached the service before the edit, or there would be no late answer
    // to drop.
    ASSERT_TRUE(runLoopUntil([&] { return held.has_value(); }));
    EXPECT_EQ(held->json().value("term", ""), "month");
    if (edit) {
      box->text().setText("SAVE1");
      EXPECT_EQ(box->buttonLabel(), "Apply") << "usable again at once";
    } else {
      term = BillingTerm::year;
      box->update(plan, term, applied);
    }
    cloud.releaseHeld();
    drainLoop();
    // SAVE10's late answer must not reach the handler: a single change here would mean that a
    // coupon was applied to a text or term it was not checked for.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(box->state().checking());
  }
}

}  // namespace
}  // namespace zelvo::test
