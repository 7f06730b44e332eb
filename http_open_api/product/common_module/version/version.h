// Build information of zemp_api and its one command-line option.
#pragma once

namespace version {

extern const char* const Version;
extern const char* const Model;
extern const char* const Os;
extern const char* const Arch;
extern const char* const BuildTime;

// Parses the options after the program name. Returns -1 when the program goes
// on; otherwise the exit status: 0 after "-v" (build lines printed) or a help
// option, 2 after an unknown option (usage on standard error).
int PrintBuildInfo(int argc, char** argv);

}  // namespace version
