#pragma once

#include <string>
#include <vector>

#include "core/api/api_exception.h"
#include "core/api/dto/json_view.h"

namespace zelvo::api {

// One phone's result line of an action on many phones (power, renewal, sharing).
class ApiBulkLine : public JsonView {
 public:
  using JsonView::JsonView;

  std::string deviceId() const { return readText("device_id"); }
  bool ok() const { return readTrueOnly("ok"); }
  std::string code() const { return readText("code"); }
  std::string message() const { return readText("message"); }
  bool retryable() const { return readTrueOnly("retryable"); }
  // The failure of this line; nothing was received for it on its own, so the status is 0.
  ApiException error() const;

  // The JSON objects of a "results" value; anything that is not an array gives none, other elements are skipped.
  static std::vector<JsonRef> _lines(const JsonRef& value);
  template <class Line>
  static std::vector<Line> _linesAs(const JsonRef& value) {
    std::vector<JsonRef> objects = _lines(value);
    return {std::make_move_iterator(objects.begin()), std::make_move_iterator(objects.end())};
  }
};

class ApiBulkPowerLine : public ApiBulkLine {
 public:
  using ApiBulkLine::ApiBulkLine;

  // The phone's new lifecycle word; applied only when not empty.
  std::string state() const { return readText("state"); }
};

class ApiBulkPower : public JsonView {
 public:
  using JsonView::JsonView;

  std::vector<ApiBulkPowerLine> results() const { return ApiBulkLine::_linesAs<ApiBulkPowerLine>(readRaw("results")); }
};

}  // namespace zelvo::api
