#pragma once
// The first look a command-line tool takes at its arguments, before it reads or writes anything:
// --help (or -h) prints its usage and ends it successfully; an option it does not know prints the
// usage with the option named and ends it with a failure.
#include <initializer_list>

namespace platform {

// kToolGoesOn when the tool may go on; otherwise the exit status the tool returns at once.
// An argument is an option when it starts with '-' and a letter or a second '-' ("-1" and "-" are
// values); `options` are those the tool knows, the values they take are not looked at.
constexpr int kToolGoesOn = -1;
int AnswerHelpOrUnknownOption(int argc, const char* const* argv, const char* usage,
                              std::initializer_list<const char*> options);

// The number `text` given to `option`, read in full ("12", "0.5", "1e3"), finite and from `lowest`
// to `highest` (a whole number when `whole`); otherwise false, with a line on standard error
// naming the tool, the option, the text and what the option takes.
bool ToolNumber(const char* tool, const char* option, const char* text, double lowest, double highest, bool whole,
                double& value);

}  // namespace platform
