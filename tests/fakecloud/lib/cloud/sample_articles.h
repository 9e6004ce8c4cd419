#pragma once

#include <string>

// Article bodies the double serves for guides and news posts: headings, lists, a table, a screenshot for each theme on
// the double's picture route, a link to another article, a mail link, and what the app must never fetch or run (a
// script, a stylesheet link, an import, a frame).
namespace zelvo::fakecloud::articles {

inline std::string guideBody(const std::string& pictures) {
  return "<link rel=\"stylesheet\" href=\"" + pictures + "../styles/site.css\">"
         "<style>@import url(\"" + pictures + "../styles/more.css\");</style>"
         "<script>document.title = 'ran';</script>"
         "<p>Your phone runs in one of our regions. Here is how to pick one and what it means for you.</p>"
         "<h2>Pick a region</h2>"
         "<p>Choose the region <strong>closest to you</strong>: the picture arrives sooner.</p>"
         "<img class=\"shot-light\" src=\"" + pictures + "wide.png\" alt=\"The region list, light\">"
         "<img class=\"shot-dark\" src=\"" + pictures + "photo.jpg\" alt=\"The region list, dark\">"
         "<h3>What stays with the region</h3>"
         "<ul><li>The phone's data</li><li>Its address on the internet</li><li>Its price</li></ul>"
         "<ol><li>Open the store</li><li>Pick a plan</li></ol>"
         "<table><tr><th>Region</th><th>Latency</th></tr><tr><td>Frankfurt</td><td>18 ms</td></tr>"
         "<tr><td>Virginia</td><td>92 ms</td></tr></table>"
         "<iframe src=\"" + pictures + "../frame.html\"></iframe>"
         "<p>Read also <a href=\"https://zelvo.cloud/kb/open-a-phone\">Open a phone</a>, or "
         "<a href=\"mailto:help@zelvo.cloud?subject=Regions&amp;attach=/etc/passwd\">write to us</a>.</p>";
}

inline std::string newsBody(const std::string& pictures) {
  return "<p>Phones now start in half the time.</p>"
         "<h2>What changed</h2>"
         "<ul><li>Faster start</li><li>Quicker first picture</li></ul>"
         "<img class=\"shot-light\" src=\"" + pictures + "wide.png\" alt=\"Start times\">"
         "<img class=\"shot-dark\" src=\"" + pictures + "photo.jpg\" alt=\"Start times\">"
         "<p>See <a href=\"/news/phone-groups\">phone groups</a> too.</p>";
}

}  // namespace zelvo::fakecloud::articles
