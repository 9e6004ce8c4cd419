/*
 * Tracks the address and title of what the window shows, in one process-wide state. frame() sets
 * the shell's page only while the cover stack is empty; otherwise the top cover decides. Changes
 * go through applyPage(), which updates current() at once and the title either now or after the
 * frame being built. When no cover is left, the uncovered signal lets the shell apply its own page
 * again.
 */
#include "core/platform/web_address.h"

#include <sigc++/signal.h>

#include <utility>
#include <vector>

#include "core/app_info.h"

namespace zelvo {
namespace {

struct Covers {
  std::vector<std::pair<std::string, std::string>> stack;
  std::optional<WebAddress::Page> current;
  ValueNotifier<std::string> pageTitle{std::string(kAppName)};
  bool titleWaiting = false;
  WebAddress::FrameDeferral deferral;
  sigc::signal<void()> uncovered;
};

Covers& state() {
  static Covers covers;
  return covers;
}

void publishTitle() {
  auto& s = state();
  s.pageTitle.set(s.current ? s.current->fullTitle : std::string(kAppName));
}

void applyPage(std::string address, std::string_view title) {
  auto& s = state();
  s.current = WebAddress::Page{std::move(address), WebAddress::fullTitle(title)};
  // An update already waits for the end of the frame and will read `current` then, so a later page
  // in the same frame needs no second callback.
  if (s.titleWaiting) {
    return;
  }
  if (s.deferral && s.deferral([] {
        state().titleWaiting = false;
        publishTitle();
      })) {
    // Set after the deferral has answered: a callback run before that would clear the flag too
    // early and leave it stuck at true, holding back later titles.
    s.titleWaiting = true;
    return;
  }
  publishTitle();
}

}  // namespace

std::string WebAddress::fullTitle(std::string_view title) {
  if (title.empty()) {
    return std::string(kAppName);
  }
  std::string full(title);
  full.append(" · ").append(kAppName);
  return full;
}

void WebAddress::frame(std::string address, std::string title) {
  if (state().stack.empty()) {
    applyPage(std::move(address), title);
  }
}

void WebAddress::cover(std::string address, std::string title) {
  state().stack.emplace_back(address, title);
  applyPage(std::move(address), title);
}

void WebAddress::swap(std::string address, std::string title) {
  auto& stack = state().stack;
  if (stack.empty()) {
    return;
  }
  stack.back() = {address, title};
  applyPage(std::move(address), title);
}

void WebAddress::uncover() {
  auto& s = state();
  if (!s.stack.empty()) {
    s.stack.pop_back();
  }
  if (!s.stack.empty()) {
    // A copy, not a reference: applyPage() takes the address by move, and the entry must stay
    // whole in the stack for a later uncover().
    auto [address, title] = s.stack.back();
    applyPage(std::move(address), title);
  } else {
    s.uncovered.emit();
  }
}

void WebAddress::reset() {
  // Clears without emitting `uncovered`, so the shell is not asked to put its own page over "/".
  state().stack.clear();
  applyPage("/", "");
}

const std::optional<WebAddress::Page>& WebAddress::current() { return state().current; }

std::size_t WebAddress::coverCount() { return state().stack.size(); }

ValueNotifier<std::string>& WebAddress::pageTitle() { return state().pageTitle; }

ScopedConnection WebAddress::onUncovered(std::function<void()> reapply) {
  return sigc::connection(state().uncovered.connect(std::move(reapply)));
}

void WebAddress::setFrameDeferral(FrameDeferral deferral) { state().deferral = std::move(deferral); }

}  // namespace zelvo
