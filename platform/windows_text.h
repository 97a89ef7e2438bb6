#pragma once

// UTF-8 and the UTF-16 of the Windows API, each way: what platform_win.cpp
// and http_win.cpp share. Internal to the platform layer.
#include <string>
#include <string_view>

namespace lookangle::platform::win {

std::string narrow(std::wstring_view utf16);
std::wstring wide(std::string_view utf8);

}  // namespace lookangle::platform::win
