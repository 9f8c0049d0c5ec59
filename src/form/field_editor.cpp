#include "form/field_editor.h"

// The editor comes in a later change.
EditResult EditField(int, int, int, std::string&) { return Abort; }
