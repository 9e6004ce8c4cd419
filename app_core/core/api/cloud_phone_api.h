#pragma once

#include "core/api/api_core.h"
#include "core/api/clients/account_client.h"
#include "core/api/clients/billing_client.h"
#include "core/api/clients/bytes_client.h"
#include "core/api/clients/files_client.h"
#include "core/api/clients/notices_client.h"
#include "core/api/clients/phones_client.h"
#include "core/api/clients/proxies_client.h"
#include "core/api/clients/sharing_client.h"
#include "core/api/clients/sign_in_client.h"
#include "core/api/clients/stream_sessions_client.h"
#include "core/api/clients/support_client.h"
#include "core/api/endpoint_types.h"
#include "core/api/path_segment.h"

namespace zelvo::api {

// The one client of the service's HTTP API the app makes: the shared request road and every area's endpoints over
// it. Code that needs one area takes that area's client (core/api/clients/) instead.
class CloudPhoneApi : public ApiCore,
                      public BytesClient,
                      public SignInClient,
                      public StreamSessionsClient,
                      public PhonesClient,
                      public FilesClient,
                      public AccountClient,
                      public BillingClient,
                      public SharingClient,
                      public ProxiesClient,
                      public SupportClient,
                      public NoticesClient {
 public:
  using Options = ApiCore::Options;
  CloudPhoneApi();
  explicit CloudPhoneApi(Options options);
  ~CloudPhoneApi();
};

}  // namespace zelvo::api
