// The proxy form's rules: what a paste into the host field fills in, and the port field read as a port.
#include <gtest/gtest.h>

#include "core/proxies/proxy_form.h"

namespace zelvo::proxies {
namespace {

TEST(ProxyFormPaste, WholeProxiesAreSplitAndAnythingElseStaysAsTyped) {
  using Forms = PasteForms;
  struct Case {
    const char* text;
    Forms forms;
    std::optional<PastedProxy> pasted;
  };
  const Case cases[] = {
      // The four-part form fills everything but the protocol in the editor, numeric password or not.
      {"proxy.example.com:1080:ann:s3cret", Forms::addressesAndFourParts,
       PastedProxy{"proxy.example.com", std::nullopt, 1080, "ann", "s3cret"}},
      {" 10.0.0.1:8080:ann:4321 ", Forms::addressesAndFourParts, PastedProxy{"10.0.0.1", std::nullopt, 8080, "ann", "4321"}},
      // A phone's own page leaves it whole: a numeric password never becomes the port.
      {"10.0.0.1:8080:ann:4321", Forms::addressesOnly, std::nullopt},
      {"proxy.example.com:1080:ann:s3cret", Forms::addressesOnly, std::nullopt},
      // Addresses: a known scheme is taken, any other leaves the protocol alone.
      {"socks5://ann:pa%3Ass@proxy.example.com:1080", Forms::addressesOnly,
       PastedProxy{"proxy.example.com", "socks5", 1080, "ann", "pa:ss"}},
      {"HTTP://proxy.example.com:3128", Forms::addressesAndFourParts,
       PastedProxy{"proxy.example.com", "http", 3128, std::nullopt, std::nullopt}},
      {"https://proxy.example.com:443", Forms::addressesAndFourParts,
       PastedProxy{"proxy.example.com", std::nullopt, 443, std::nullopt, std::nullopt}},
      {"proxy.example.com:1080", Forms::addressesOnly,
       PastedProxy{"proxy.example.com", std::nullopt, 1080, std::nullopt, std::nullopt}},
      // Nothing to split: a host alone, blanks, or a user name with a bad escape (kept as typed).
      {"proxy.example.com", Forms::addressesAndFourParts, std::nullopt},
      {"   ", Forms::addressesAndFourParts, std::nullopt},
      {"socks5://a%zz:b@proxy.example.com:1080", Forms::addressesAndFourParts, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splitPastedProxy(c.text, c.forms), c.pasted);
  }
}

TEST(ProxyFormPort, ThePortFieldReadsWholeNumbersOnly) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"1080", 1080}, {" 8080 ", 8080}, {"0", 0}, {"-1", -1}, {"65536", 65536}, {"", std::nullopt},
      {"80a", std::nullopt}, {"1.5", std::nullopt},
  };
  for (const auto& [text, port] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(portOfText(text), port);
  }
  EXPECT_EQ(portFieldText(0), "");
  EXPECT_EQ(portFieldText(1080), "1080");
  EXPECT_EQ(formScheme("https"), "socks5");
  EXPECT_EQ(formScheme("http"), "http");
}

}  // namespace
}  // namespace zelvo::proxies
