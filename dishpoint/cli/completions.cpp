/*
 * Writes the bash, zsh and fish completion scripts as strings, by walking option_table() anew for
 * each, so that an option added to the table appears in all three. values_of sorts an option by
 * what its value is completed from, and each script turns that sort into its own shell's syntax.
 * Text from the table passes through single_quoted where the shell would otherwise split or expand
 * it. completion_script picks the script by the shell's name and gives an empty string for a name
 * it does not know.
 */
#include "dishpoint/cli/completions.h"

#include "dishpoint/cli/options.h"

namespace lookangle::dish {

namespace {

// What an option's value is completed from.
enum class Values { none, files, words, typed };

// The kind is asked before the words, so words count only for an option that is neither a flag nor
// a file. --format has words and gets Values::words; --height has none and gets Values::typed, a
// value that the user must type unaided.
Values values_of(const OptionRule& rule) {
  if (rule.kind == OptionKind::flag) {
    return Values::none;
  }
  if (rule.kind == OptionKind::file) {
    return Values::files;
  }
  return rule.words.empty() ? Values::typed : Values::words;
}

// `text` inside single quotes for a POSIX shell, zsh or fish.
std::string single_quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so this closes them, adds an escaped quote
      // and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The option names of one kind of value, as a case pattern: "-e|--elements".
std::string case_pattern(Values kind) {
  // At least one option of the kind must exist, since a case branch with an empty pattern is a
  // syntax error in bash.
  std::string pattern;
  for (const auto& rule : option_table()) {
    if (values_of(rule) != kind) {
      continue;
    }
    if (!pattern.empty()) {
      pattern += '|';
    }
    if (rule.short_name != '\0') {
      pattern += std::string("-") + rule.short_name + "|";
    }
    pattern += "--" + std::string(rule.long_name);
  }
  return pattern;
}

std::string bash_script() {
  // With -s, _init_completion splits --svg=x at the equals sign and leaves --svg in prev, so the
  // branches below serve both ways of giving a value.
  std::string script =
      "# bash completion for dishpoint, made from its option table\n"
      "_dishpoint() {\n"
      "  local cur prev words cword split\n"
      "  _init_completion -s || return\n"
      "  case $prev in\n";
  script += "    " + case_pattern(Values::files) + ")\n      _filedir\n      return ;;\n";
  for (const auto& rule : option_table()) {
    if (values_of(rule) != Values::words) {
      continue;
    }
    script += "    ";
    if (rule.short_name != '\0') {
      script += std::string("-") + rule.short_name + "|";
    }
    script += "--" + std::string(rule.long_name) + ")\n      COMPREPLY=($(compgen -W " +
              single_quoted(rule.words) + " -- \"$cur\"))\n      return ;;\n";
  }
  script += "    " + case_pattern(Values::typed) + ")\n      return ;;\n";
  script +=
      "  esac\n"
      "  $split && return\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W ";
  std::string all;
  for (const auto& rule : option_table()) {
    if (!all.empty()) {
      all += ' ';
    }
    // The equals sign marks a name that takes a value. The script's compopt line looks for it, to
    // keep bash from adding a blank before the value.
    all += "--" + std::string(rule.long_name) + (rule.value.empty() ? "" : "=");
    if (rule.short_name != '\0') {
      all += std::string(" -") + rule.short_name;
    }
  }
  script += single_quoted(all) +
            " -- \"$cur\"))\n"
            "    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
            "  fi\n"
            "} &&\n"
            "  complete -F _dishpoint dishpoint\n";
  return script;
}

// A help line for zsh's _arguments, inside [ ]: brackets and colons escaped.
std::string zsh_help(std::string_view help) {
  std::string text;
  for (const char c : help) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') {
      text += '\\';
    }
    text += c;
  }
  return text;
}

// What zsh completes an option's value from: ":NAME:_files", ":NAME:(words)", ...
std::string zsh_action(const OptionRule& rule, Values kind) {
  switch (kind) {
    case Values::none:
      break;
    case Values::files:
      return std::string(":").append(rule.value).append(":_files");
    case Values::words:
      return std::string(":").append(rule.value).append(":(").append(rule.words).append(")");
    case Values::typed:
      return std::string(":").append(zsh_help(rule.value)).append(": ");
  }
  return {};
}

std::string zsh_script() {
  std::string script =
      "#compdef dishpoint\n"
      "# zsh completion for dishpoint, made from its option table\n"
      "_arguments -s -S \\\n";
  for (const auto& rule : option_table()) {
    const std::string long_name = "--" + std::string(rule.long_name);
    const Values kind = values_of(rule);
    const std::string help =
        std::string("[").append(zsh_help(rule.help)).append("]").append(zsh_action(rule, kind));
    std::string argument;
    if (rule.short_name != '\0') {
      const std::string short_name = std::string("-") + rule.short_name;
      // Here _arguments learns which options an option rules out: its own two names, or with the
      // star none, so that it may be repeated. The quotes leave the braces bare for zsh to expand
      // into two specs, as in '(-m --mask)'{-m+,--mask=}'[the lowest usable elevation]:ANGLE: '.
      std::string exclusion = "*";
      if (!rule.repeatable) {
        exclusion = "(" + short_name;
        exclusion += " ";
        exclusion += long_name;
        exclusion += ")";
      }
      argument = single_quoted(exclusion);
      argument += "{" + short_name;
      argument += kind == Values::none ? "" : "+";
      argument += ",";
      argument += long_name;
      argument += kind == Values::none ? "" : "=";
      argument += "}";
      argument += single_quoted(help);
    } else {
      std::string names = rule.repeatable ? "*" : "";
      names += long_name;
      names += kind == Values::none ? "" : "=";
      argument = single_quoted(names + help);
    }
    script += "  " + argument + " \\\n";
  }
  // The last argument has no trailing backslash, which ends the command that the lines above
  // continue.
  script += "  '*:operand: '\n";
  return script;
}

std::string fish_script() {
  std::string script =
      "# fish completion for dishpoint, made from its option table\n"
      "complete -c dishpoint -f\n";
  for (const auto& rule : option_table()) {
    std::string line = "complete -c dishpoint";
    if (rule.short_name != '\0') {
      line += std::string(" -s ") + rule.short_name;
    }
    line += " -l " + std::string(rule.long_name);
    switch (values_of(rule)) {
      case Values::none:
        break;
      case Values::files:
        // File names were turned off for the whole command by -f, and -F brings them back for this
        // option alone.
        line += " -r -F";
        break;
      case Values::words:
        line += " -x -a " + single_quoted(rule.words);
        break;
      case Values::typed:
        line += " -x";
        break;
    }
    script += line + " -d " + single_quoted(rule.help) + "\n";
  }
  return script;
}

}  // namespace

std::string completion_script(std::string_view shell) {
  if (shell == "bash") {
    return bash_script();
  }
  if (shell == "zsh") {
    return zsh_script();
  }
  return shell == "fish" ? fish_script() : std::string();
}

}  // namespace lookangle::dish
