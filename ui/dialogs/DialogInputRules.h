// The input rules of the dialogs' edit controls (upper case, digits only) and the
// way the dialogs read a number from a text. Interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

class QLineEdit;

// Letters typed or pasted into the edit become capitals.
void MakeUpperCase(QLineEdit& edit);
// The edit takes the digits 0 to 9 only.
void MakeDigitsOnly(QLineEdit& edit);

// A text read as a decimal number the way the C runtime reads it: leading blanks
// and a sign, then digits up to the first other character; no digits give 0. A
// number beyond 32 bits is held at the nearest bound, so it cannot wrap into range.
std::int32_t DecimalValue(std::string_view text);
std::int32_t DecimalValue(const QString& text);
