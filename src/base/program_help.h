#pragma once
// --help and --version of every program of the project: answered on standard output before the
// program does anything else (no application object, no display, no file touched).

namespace ruvo {

// True when the arguments ask for the usage (--help, -h) or the version (--version) and it was
// printed; the program then ends with 0. `usage` is the text after "用法: ".
bool AnswerHelpOrVersion(int argc, char** argv, const char* program, const char* usage);

} // namespace ruvo
