// The one way the runner and the golden engine name a system error's
// number in a text: "(os error N)", or "(os error N, KIND)" with a kind.
#pragma once

#include <string>
#include <string_view>

namespace common {

std::string os_error_note(int code, std::string_view kind = {});

}  // namespace common
