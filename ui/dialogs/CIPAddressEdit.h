// CIPAddressEdit: an IPv4 address control of four octet fields, each 0 to 255 or
// blank, separated by dots. Interface thread only.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QLineEdit;

class CIPAddressEdit : public QWidget {
  Q_OBJECT

 public:
  explicit CIPAddressEdit(QWidget* parent = nullptr);

  // Shows the address, its highest byte in the first field.
  void SetAddress(std::uint32_t address);
  // Empties the four fields.
  void ClearAddress();
  // True while every field is empty.
  bool IsBlank() const;
  // The four fields, first to last; an empty field reads 0.
  std::array<std::uint8_t, 4> GetAddress() const;
  // The field, 0 to 3, for tests and for focus.
  QLineEdit* Field(int index) const { return m_apcFields[static_cast<std::size_t>(index)]; }

 private:
  std::array<QLineEdit*, 4> m_apcFields{};  // owned by this widget
};
