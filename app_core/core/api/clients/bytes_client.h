#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/api/api_transport.h"
#include "core/api/clients/client_forward.h"
#include "core/api/kept_images.h"
#include "core/api/transfer_control.h"
#include "core/util/async/task.h"

namespace zelvo::api {

// Bytes through the service client: pictures kept by their ETag, streamed uploads, downloads and invoice PDFs.
class BytesClient {
 public:
  explicit BytesClient(ApiCore& core) : core_(core) {}
  BytesClient(const BytesClient&) = delete;
  BytesClient& operator=(const BytesClient&) = delete;

  struct ImageFetch {
    std::string accept = "image/jpeg";
    bool needsBytes = false;  // an empty picture is then the "empty_image" error
    std::size_t maxBytes = kMaxPictureBytes;  // a longer body stops reading: "picture_too_large"
    bool secureHops = false;  // every hop https, or plain http to this machine; else a network failure
  };
  [[nodiscard]] Task<std::optional<Bytes>> fetchImage(std::string key, std::string address, ImageFetch how);
  struct UploadOptions {
    std::string contentType = "application/octet-stream";
    std::shared_ptr<TransferControl> control;
    std::vector<std::pair<std::string, std::string>> fields;  // text parts, in order
  };
  // Multipart POST to the base address + `path`, streamed chunk by chunk; the answer's JSON object.
  [[nodiscard]] Task<nlohmann::json> upload(std::string path, std::string fileField, UploadSource source,
                                            UploadOptions options);
  // GET of the base address + `path`, the body written to `sink` as it arrives.
  [[nodiscard]] Task<void> download(std::string path, std::map<std::string, std::string> query,
                                    std::shared_ptr<TransferControl> control, ByteSink& sink);
  [[nodiscard]] Task<Bytes> invoicePdfBytes(std::string invoiceId);
  // An image MIME type from the leading bytes, or none.
  static std::optional<std::string> imageTypeOf(const Bytes& bytes);
  // Double quotes as "%22", CR and LF removed.
  static std::string headerSafe(std::string_view text);

 private:
  // The areas whose pictures live in the kept pictures below.
  friend class AccountClient;
  friend class PhonesClient;
  friend class SupportClient;

  [[nodiscard]] Task<std::optional<Bytes>> fetchImageOnce(std::string key, std::string address, ImageFetch how);
  [[nodiscard]] Task<nlohmann::json> uploadOnce(std::string address, std::string fileField, UploadSource source,
                                                UploadOptions options, std::string boundary);
  [[nodiscard]] Task<void> downloadOnce(std::string address, std::shared_ptr<TransferControl> control, ByteSink* sink);
  [[nodiscard]] Task<Bytes> invoicePdfOnce(std::string address);
  // The bearer for `address`: the session's access token, only towards the API origin.
  std::optional<std::string> bearerFor(std::string_view address) const;

  ApiCore& core_;
  KeptImages images_;
};

}  // namespace zelvo::api
