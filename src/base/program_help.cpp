/*
 * Scans the arguments after the program name from left to right and stops at the first match, so
 * "--version -h" prints the version and not the usage.
 */
#include "program_help.h"

#include <cstdio>
#include <cstring>

namespace ruvo {

bool AnswerHelpOrVersion(int argc, char** argv, const char* program, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("用法: %s\n", usage);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", program, RUVO_VERSION);
            return true;
        }
    }
    return false;
}

} // namespace ruvo
