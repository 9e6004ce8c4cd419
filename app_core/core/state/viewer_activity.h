#pragma once

namespace zelvo {

// Whether phones are being viewed: their streams need the network more than background loads do.
class ViewerActivity {
 public:
  virtual ~ViewerActivity() = default;
  virtual int openViewers() const = 0;
};

}  // namespace zelvo
