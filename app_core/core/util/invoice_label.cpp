#include "core/util/invoice_label.h"

#include <glib.h>

#include "core/util/fmt.h"

namespace zelvo {

std::string topUpSource(std::string_view provider, bool namesCard) {
  if (provider == "play") return "Google Play";
  if (provider == "msstore") return "Microsoft Store";
  if (provider == "stripe") return namesCard ? "Card" : "Stripe";
  if (provider == "dev") return "Test";
  return "Balance";
}

std::string withCapitalFirst(const std::string& text) {
  if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  const gunichar first = g_utf8_get_char(text.c_str());
  const std::size_t firstLength = static_cast<std::size_t>(g_utf8_next_char(text.c_str()) - text.c_str());
  char upper[6];
  const gint upperLength = g_unichar_to_utf8(g_unichar_toupper(first), upper);
  return std::string(upper, static_cast<std::size_t>(upperLength)) + text.substr(firstLength);
}

std::string invoiceLabel(const InvoiceFacts& invoice, const TimeZone& zone) {
  std::string line = invoice.number.empty() ? "" : invoice.number + " · ";
  if (invoice.kind == "topup") {
    line += "Wallet load · " + topUpSource(invoice.provider, invoice.namesCard);
  } else {
    std::string parts = withCapitalFirst(invoice.plan);
    if (!invoice.termLabel.empty()) parts += (parts.empty() ? "" : " · ") + invoice.termLabel;
    line += parts.empty() ? "Subscription" : parts;
  }
  line += " · " + Fmt::priceCents(invoice.amountCents);
  if (invoice.at) line += " on " + Fmt::date(*invoice.at, zone);
  return line;
}

std::string invoiceContext(const InvoiceFacts& invoice) {
  if (invoice.kind == "topup") return "Wallet load · " + topUpSource(invoice.provider, invoice.namesCard);
  std::string line;
  for (const std::string& part : {invoice.termLabel, invoice.deviceName, withCapitalFirst(invoice.plan)}) {
    if (part.empty()) continue;
    line += (line.empty() ? "" : " · ") + part;
  }
  return line.empty() ? "Subscription" : line;
}

}  // namespace zelvo
