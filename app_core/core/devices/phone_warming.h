#pragma once

#include <string>

namespace zelvo {
class AppState;
enum class WarmStage;
}  // namespace zelvo

namespace zelvo::devices {

// The user pressed a phone of the list (`press`) or sees its page (`details`): warms it at that stage, a background
// stream session allowed when one may be asked early. True when it is then the warm phone; an unknown phone is not.
bool beginWarming(AppState& state, const std::string& id, WarmStage stage);

}  // namespace zelvo::devices
