#pragma once

// What an area client's header needs of the shared request road: names only.
namespace zelvo::api {

class ApiCore;
class BytesClient;

}  // namespace zelvo::api
