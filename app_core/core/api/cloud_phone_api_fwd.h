#pragma once

// For headers that only hold or pass the service client: its full header brings every area's endpoints and views.
namespace zelvo::api {
class CloudPhoneApi;
}  // namespace zelvo::api
