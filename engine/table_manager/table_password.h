// Asking the user for the password of an encrypted table. The engine has no
// windows of its own: the program installs the question (its password
// dialog, titled with the table's name in double quotes), which stores the
// typed password, cut to 255 characters, in the table manager and answers
// true for OK. While none is installed every question is cancelled.
#pragma once

#include <functional>
#include <string>

namespace engine {

class TSoloDataManager;

using TAskTablePassword = std::function<bool(TSoloDataManager& manager, const std::string& title)>;

// Replaces the installed question (nullptr removes it).
void SetAskTablePassword(TAskTablePassword ask);
// False when cancelled or when no question is installed.
bool AskTablePassword(TSoloDataManager& manager, const std::string& title);

}  // namespace engine
