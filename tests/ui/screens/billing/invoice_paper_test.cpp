/*
 * Draws two invoice papers side by side in a window and checks the screenshots pixel by pixel. The
 * fixture builds both papers from the JSON constants before a test starts; the test then colours
 * the page with groundIn, waits for the first draw, measures where the papers lie and takes its
 * pictures. One test switches the palette between two pictures and expects the papers unchanged
 * while the page around them changes. The other counts pixels in the status colours and looks the
 * papers up by accessible name. The palette outlives the fixture, so the destructor sets it back
 * to dark.
 */
#include "ui/screens/billing/invoice_paper.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../account/drawn_screenshot.h"
#include "core/api/dto/wallet_views.h"
#include "core/theme/app_palette.h"
#include "core/util/virtual_clock.h"
#include "support/main_loop.h"
#include "support/ui/accessible_find.h"
#include "support/ui/gtk_test.h"
#include "support/ui/widget_find.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette_runtime.h"

namespace zelvo::ui {
namespace {

using nlohmann::json;

const json kReceipt = {{"id", "inv_r1"},       {"number", "R-0042"},           {"kind", "topup"},
                       {"status", "paid"},     {"provider", "stripe"},         {"card_brand", "visa"},
                       {"card_last4", "4242"}, {"at", "2026-03-08T03:00:00Z"}, {"amount_cents", 2000}};

// Discounted and partly refunded, with texts that would be markup if they were read as such.
const json kInvoice = {{"id", "inv_i7"},
                       {"number", "INV-2026-0107"},
                       {"kind", "purchase"},
                       {"status", "failed"},
                       {"at", "2026-03-08T03:00:00Z"},
                       {"period_start", "2026-03-08T03:00:00Z"},
                       {"period_end", "2026-06-08T03:00:00Z"},
                       {"device_name", "Work <b>phone</b> & more"},
                       {"plan", "pro"},
                       {"term", "quarter"},
                       {"amount_cents", 2697},
                       {"discount_cents", 300},
                       {"coupon_code", "SPRING<i>"},
                       {"amount_refunded_cents", 1000}};

class InvoicePaperTest : public testing::Test {
 protected:
  // Runs once before the first test of the suite, so the fonts and styles are in place before a
  // fixture builds its window.
  static void SetUpTestSuite() {
    registerBundledFonts();
    installPaletteStyles();
  }

  InvoicePaperTest() {
    window.set_default_size(1280, 760);
    // A provider added to one style context styles that widget alone, so the "*" rule in groundIn
    // colours the window and not the papers. It is still empty here; groundIn fills it later.
    window.get_style_context()->add_provider(ground, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    row.set_spacing(64);
    row.set_margin_top(48);
    row.set_margin_start(48);
    row.set_margin_end(48);
    receipt = std::make_unique<InvoicePaper>(api::ApiInvoice(kReceipt), "ana@example.com", clock);
    invoice = std::make_unique<InvoicePaper>(api::ApiInvoice(kInvoice), "", clock);
    // A horizontal box would otherwise stretch both papers to the row's full height, and their
    // boxes would no longer end where the paper does.
    receipt->set_valign(Gtk::ALIGN_START);
    invoice->set_valign(Gtk::ALIGN_START);
    row.pack_start(*receipt, true, true);
    row.pack_start(*invoice, true, true);
    window.add(row);
    row.show_all();
  }

  ~InvoicePaperTest() override { applyPalette(theme::AppPalette::dark()); }

  // The page around the papers in the palette's page colour, as the app's pages have it.
  void groundIn(const theme::AppPalette& palette) {
    // Channels run from 0 to 1; adding 0.5 before the cast rounds to the nearest step, so 0.5
    // gives 127.5 + 0.5 = 128.
    const auto byte = [](double v) { return std::to_string(static_cast<int>(v * 255 + 0.5)); };
    // Loading replaces what the provider held before, so a second call leaves no rule of the
    // earlier palette.
    ground->load_from_data("* { background-color: rgb(" + byte(palette.bg.red) + "," + byte(palette.bg.green) + "," +
                           byte(palette.bg.blue) + "); }");
  }

  // The paper's pixels inside its rounded corners.
  static Glib::RefPtr<Gdk::Pixbuf> paperIn(const Glib::RefPtr<Gdk::Pixbuf>& picture, const Gdk::Rectangle& box) {
    // The page shows through outside the rounded corners and changes with the palette, so 6 pixels
    // are cut from each side: a 400 x 500 box is compared as 388 x 488. The box must lie inside
    // the picture.
    constexpr int kCorner = 6;
    return Gdk::Pixbuf::create_subpixbuf(picture, box.get_x() + kCorner, box.get_y() + kCorner,
                                         box.get_width() - 2 * kCorner, box.get_height() - 2 * kCorner);
  }

  static bool samePixels(const Glib::RefPtr<Gdk::Pixbuf>& a, const Glib::RefPtr<Gdk::Pixbuf>& b) {
    // Unequal sizes end it here, as the loops below take their bounds from `a` and would read
    // outside a smaller `b`.
    if (a->get_width() != b->get_width() || a->get_height() != b->get_height()) return false;
    for (int y = 0; y < a->get_height(); ++y) {
      for (int x = 0; x < a->get_width(); ++x) {
        if (test::pixelAt(a, x, y) != test::pixelAt(b, x, y)) return false;
      }
    }
    return true;
  }

  // How many pixels of `box` are within a small distance of `rgb`.
  static int pixelsNear(const Glib::RefPtr<Gdk::Pixbuf>& picture, const Gdk::Rectangle& box, std::uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    int count = 0;
    for (int y = box.get_y(); y < box.get_y() + box.get_height(); ++y) {
      for (int x = box.get_x(); x < box.get_x() + box.get_width(); ++x) {
        const test::Rgb p = test::pixelAt(picture, x, y);
        // The three channel differences are summed: against 0x2E6B2F (46, 107, 47) a pixel of (56,
        // 117, 51) is 10 + 10 + 4 = 24 away and still counts. The green and the red used below are
        // 219 apart, so no pixel can count for both.
        if (std::abs(p.r - r) + std::abs(p.g - g) + std::abs(p.b - b) <= 24) ++count;
      }
    }
    return count;
  }

  VirtualClock clock{VirtualClock::defaultStart(), -300};
  Glib::RefPtr<Gtk::CssProvider> ground = Gtk::CssProvider::create();
  Gtk::Window window;
  // Members are destroyed in reverse order: the papers leave the row before it goes, and the row
  // leaves the window before that goes.
  Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL};
  std::unique_ptr<InvoicePaper> receipt;
  std::unique_ptr<InvoicePaper> invoice;
};

TEST_F(InvoicePaperTest, LooksTheSameOnTheDarkAndTheLightPage) {
  groundIn(theme::AppPalette::dark());
  test::showAndWaitForDraw(window);
  // Measured once and used for both pictures, so a palette that moved or resized a paper would
  // also fail the comparison.
  const Gdk::Rectangle receiptBox = test::boxIn(window, *receipt);
  const Gdk::Rectangle invoiceBox = test::boxIn(window, *invoice);
  ASSERT_GT(receiptBox.get_width(), 320);
  ASSERT_GT(receiptBox.get_height(), 300);
  const auto dark = test::drawnScreenshot(window, "invoice_paper_dark");

  ASSERT_TRUE(applyPalette(theme::AppPalette::light()));
  // The ground's CSS holds fixed numbers and doesn't follow applyPalette, so it has to be loaded
  // again.
  groundIn(theme::AppPalette::light());
  const auto light = test::drawnScreenshot(window, "invoice_paper_light");

  const auto paperGround = theme::Color::fromArgb(0xFFFAF8F2);
  for (const auto& picture : {dark, light}) {
    const test::Rgb corner = test::pixelAt(picture, receiptBox.get_x() + 10, receiptBox.get_y() + 10);
    EXPECT_EQ(corner,
              (test::Rgb{static_cast<int>(paperGround.red * 255 + 0.5), static_cast<int>(paperGround.green * 255 + 0.5),
                         static_cast<int>(paperGround.blue * 255 + 0.5)}));
  }
  // Eight pixels left of the receipt lies within the row's 48 pixel margin. A difference here
  // proves that the switch reached the picture; without it the equal papers below would prove
  // nothing.
  EXPECT_NE(test::pixelAt(dark, receiptBox.get_x() - 8, receiptBox.get_y() + 4),
            test::pixelAt(light, receiptBox.get_x() - 8, receiptBox.get_y() + 4))
      << "the page around the paper does follow the palette";
  EXPECT_TRUE(samePixels(paperIn(dark, receiptBox), paperIn(light, receiptBox))) << "the receipt";
  EXPECT_TRUE(samePixels(paperIn(dark, invoiceBox), paperIn(light, invoiceBox))) << "the invoice";
}

TEST_F(InvoicePaperTest, StatusIsDrawnInItsColourAndTheLabelNamesThePaper) {
  groundIn(theme::AppPalette::dark());
  test::showAndWaitForDraw(window);
  const auto picture = test::drawnScreenshot(window, "invoice_paper_status");
  // The right half of the paper's top 110 pixels: a paper 400 wide at x = 100 is searched from x =
  // 300 for 200 pixels.
  const auto header = [&](InvoicePaper& paper) {
    const Gdk::Rectangle box = test::boxIn(window, paper);
    return Gdk::Rectangle(box.get_x() + box.get_width() / 2, box.get_y(), box.get_width() / 2, 110);
  };
  EXPECT_GT(pixelsNear(picture, header(*receipt), 0x2E6B2F), 20) << "PAID in green";
  EXPECT_EQ(pixelsNear(picture, header(*receipt), 0xB3261E), 0);
  EXPECT_GT(pixelsNear(picture, header(*invoice), 0xB3261E), 20) << "FAILED in red";
  EXPECT_EQ(pixelsNear(picture, header(*invoice), 0x2E6B2F), 0);

  EXPECT_EQ(test::findAccessible(window, "Receipt R-0042, $20.00"), receipt.get());
  EXPECT_EQ(test::findAccessible(window, "Invoice INV-2026-0107, $26.97"), invoice.get());
}

}  // namespace
}  // namespace zelvo::ui
