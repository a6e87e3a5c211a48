/*
 * Shows an IPv4 address as four text fields and converts between them and a 32-bit value or four
 * octets.
 */
#include "ui/dialogs/CIPAddressEdit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

CIPAddressEdit::CIPAddressEdit(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);  // owned by this widget
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (std::size_t index = 0; index < m_apcFields.size(); ++index) {
    if (index > 0) row->addWidget(new QLabel(QStringLiteral("."), this));
    auto* field = new QLineEdit(this);
    field->setMaxLength(3);
    field->setAlignment(Qt::AlignCenter);
    field->setValidator(new QIntValidator(0, 255, field));
    row->addWidget(field, 1);
    m_apcFields[index] = field;
  }
}

void CIPAddressEdit::SetAddress(std::uint32_t address) {
  for (std::size_t index = 0; index < m_apcFields.size(); ++index) {
    // The first field takes the highest byte: for 0x01020304, index 0 shifts by 24 and gives 1,
    // index 3 shifts by 0 and gives 4.
    const unsigned octet = (address >> (8 * (3 - index))) & 0xFFu;
    m_apcFields[index]->setText(QString::number(octet));
  }
}

void CIPAddressEdit::ClearAddress() {
  for (QLineEdit* field : m_apcFields) field->clear();
}

bool CIPAddressEdit::IsBlank() const {
  for (const QLineEdit* field : m_apcFields) {
    if (!field->text().isEmpty()) return false;
  }
  return true;
}

std::array<std::uint8_t, 4> CIPAddressEdit::GetAddress() const {
  std::array<std::uint8_t, 4> octets{};
  for (std::size_t index = 0; index < m_apcFields.size(); ++index) {
    // Blank text converts to 0, so a caller that must tell a blank address from zeros asks IsBlank
    // first.
    const int value = m_apcFields[index]->text().toInt();
    // setText bypasses the validator, so the value is clamped before it is narrowed: 300 becomes
    // 255 instead of wrapping to 44.
    octets[index] = static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
  }
  return octets;
}
