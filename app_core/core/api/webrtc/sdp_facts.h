#pragma once

#include <string>
#include <string_view>

namespace zelvo::api {

// What the media session's log says about an offer or an answer; the SDP itself is never edited.

// The congestion feedback an SDP text carries: "transport-cc", "remb", "fir" and "nack" joined with "+", in that
// order, or "NONE". "transport-cc" needs both its "a=rtcp-fb" line and the transport-wide sequence number
// "a=extmap" line; with one of them alone it is named as "transport-cc(feedback only, no extension)" or
// "transport-cc(extension only, no feedback)", since neither works alone.
std::string congestionFeedbackSummary(std::string_view sdp);
// Whether the text mentions the playout-delay header extension (any letter case).
bool mentionsPlayoutDelay(std::string_view sdp);
// Whether the first "m=audio " line has a port other than 0.
bool hasAudio(std::string_view sdp);
// Lines that begin with "a=candidate:".
int candidateLines(std::string_view sdp);
// The word after " typ " of a candidate text ("host", "srflx", …), "?" when there is none.
std::string candidateType(std::string_view candidate);

}  // namespace zelvo::api
