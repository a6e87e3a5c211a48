// One pane of a status bar: an optional icon, then a line of text, in a sunken
// frame of a fixed width. A pane without a width of its own takes no room.
// Interface thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

class QImage;

class CFIXStatusBarPane : public QWidget {
  Q_OBJECT

 public:
  explicit CFIXStatusBarPane(QWidget* parent = nullptr);

  // Gives the pane its id and its width; a pane with width 0 is not shown.
  void SetInfo(std::uint32_t id, int width);
  std::uint32_t Id() const { return m_ulId; }
  void SetText(const QString& text);
  const QString& Text() const { return m_strText; }
  // The image is shared and outlives the pane; null takes the icon away.
  void SetIcon(const QImage* icon);
  const QImage* Icon() const { return m_pcIcon; }

  // Where the text is drawn: inside the frame, right of the icon.
  QRect TextRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect InsideRect() const;

  std::uint32_t m_ulId = 0;
  int m_nWidth = 0;
  QString m_strText;
  const QImage* m_pcIcon = nullptr;
};
