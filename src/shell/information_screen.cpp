#include "shell/information_screen.h"

const std::array<std::string_view, kInformationLines> InformationText = {};

// The screen itself comes in a later change.
void ShowInformation() {}
