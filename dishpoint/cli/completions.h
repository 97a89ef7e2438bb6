#pragma once

#include <string>
#include <string_view>

namespace lookangle::dish {

// The completion script of `shell` ("bash", "zsh" or "fish") for dishpoint,
// made from the option table: every option, the values of those that take
// one of a few words, files for --elements, --horizon and --svg. The
// packages install each where its shell looks for it:
//   bash  /usr/share/bash-completion/completions/dishpoint
//   zsh   /usr/share/zsh/vendor-completions/_dishpoint
//   fish  /usr/share/fish/vendor_completions.d/dishpoint.fish
// Empty for another shell.
std::string completion_script(std::string_view shell);

}  // namespace lookangle::dish
