#include "form/form_screen.h"

// The form screen comes in a later change.
void PaintFormFrame() {}
void PaintFormPage(int, int, const FormModel&) {}
void PaintFieldBox(int, int, int, std::string_view) {}
