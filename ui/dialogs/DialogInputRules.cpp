/*
 * Attaches validators that turn an edit's text into capitals or limit it to digits, and converts
 * text to a 32-bit number without overflow.
 */
#include "ui/dialogs/DialogInputRules.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QValidator>
#include <limits>

namespace {

// Changes the text it checks to capitals; the edit takes the changed text.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*position*/) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

// setValidator takes no ownership; the edit as parent is what deletes the validator.
void MakeUpperCase(QLineEdit& edit) { edit.setValidator(new UpperCaseValidator(&edit)); }

void MakeDigitsOnly(QLineEdit& edit) {
  static const QRegularExpression kDigits(QStringLiteral("[0-9]*"));
  edit.setValidator(new QRegularExpressionValidator(kDigits, &edit));  // owned by the edit
}

std::int32_t DecimalValue(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    // Held one above the maximum, so that more digits cannot overflow and the lowest negative
    // still fits: "-9999999999" stops at 2147483648 and gives -2147483648, while the same digits
    // without the sign give 2147483647.
    if (value > kLimit + 1) value = kLimit + 1;
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(value > kLimit ? kLimit : value);
}

std::int32_t DecimalValue(const QString& text) { return DecimalValue(text.toStdString()); }
