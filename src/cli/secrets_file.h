#pragma once
// --secrets FILE: the secrets of a session kept off the command line, where every user of the
// machine could read them (ps, /proc).  An INI file that only its owner may read:
//
//   [Security]          the fields --security fills, by the same names
//   pnsa=...  pcsa=...  password=...  e16key=...  appkey=...  blpassword=...  ocdpassword=...
//   [Service]           what service= takes when its value leaves them out
//   code=...            the access code typed into the file-name edit
//   password=...        the service password
#include <string>

#include "cli/steps.h"

namespace tav::cli {

// Adds the file's secrets to the options.  Empty when taken; otherwise why not, naming the
// file (never a value from it).
std::string ReadSecretsFile(const std::string& file, CliOptions& options);

}  // namespace tav::cli
