#pragma once

namespace zelvo::fakecloud {

// How the double's proxy routes behave where services differ.
struct ProxyRules {
  // A phone's proxy carries "enabled" (the service can switch it off and on).
  bool reportEnabled = true;
  // PATCH of a phone's proxy: kept, missing (404 "unknown") or refused with 405.
  enum class Switch { kept, missing, refused } proxySwitch = Switch::kept;
  // The import request with this number (counted from 1) fails with 503, keeping nothing of its batch.
  int failImport = 0;
  int imports = 0;  // import requests received
};

}  // namespace zelvo::fakecloud
