// Every fixed text of the views, the status bars and the dialogs fits the room its
// column or control gives it, and the dialogs keep their layout: this program runs
// once per font resolution (QT_FONT_DPI), since the resolution is read when the
// application starts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/LogSite.h"
#include "ui/dialogs/CBcastServerReconnectDlg.h"
#include "ui/dialogs/CConnectionHistoryDlg.h"
#include "ui/dialogs/CDisconnectClient.h"
#include "ui/dialogs/CLogGeneratorInfo.h"
#include "ui/dialogs/CUserwiseThrottlingConfiguration.h"
#include "ui/models/DisplayTimeText.h"
#include "ui/statusbar/CFIXStatusBar.h"
#include "ui/statusbar/CFIXStatusBarPane.h"
#include "ui/statusbar/ComponentIcons.h"
#include "ui/views/CFIXConnectionLogView.h"
#include "ui/views/CFIXSequenceNumberLogView.h"
#include "ui/views/CFIXStatusView.h"

namespace {

// One text in its room, both in pixels.
struct Fit {
  // Names the list, pane or control, so that a failure says where the text stands.
  std::string where;
  QString text;
  int width;
  int room;
};

void ExpectAllFit(const std::vector<Fit>& fits) {
  // An empty list would pass without checking anything, for example if no control was found. The
  // loop uses EXPECT, so one run reports every text that is too wide; a text exactly as wide as
  // its room still fits.
  ASSERT_FALSE(fits.empty());
  for (const Fit& fit : fits) {
    EXPECT_LE(fit.width, fit.room) << fit.where << ": \"" << fit.text.toStdString() << "\" needs "
                                   << fit.width << " px, has " << fit.room;
  }
}

// A header section draws its title between the style's margins.
void AddHeaderFits(std::vector<Fit>& fits, const std::string& list, const QTableView& view) {
  const QHeaderView& header = *view.horizontalHeader();
  // The style's margin applies on both the left and the right of the title, hence twice.
  const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  const QFontMetrics metrics(header.font());
  for (int column = 0; column < header.count(); ++column) {
    const QString title = view.model()->headerData(column, Qt::Horizontal).toString();
    fits.push_back({list + " header", title, metrics.horizontalAdvance(title) + margins,
                    header.sectionSize(column)});
  }
}

// A list view's cell text keeps 4 px to spare in the first column and 12 in the
// others, or it is cut with "...".
void AddCellFits(std::vector<Fit>& fits, const std::string& list, const QTableView& view,
                 int column, const std::vector<QString>& texts) {
  const QFontMetrics metrics(view.font());
  // A 60 pixel text thus needs a column of 64 pixels in the first place and 72 in the others.
  const int spare = column == 0 ? 4 : 12;
  for (const QString& text : texts) {
    fits.push_back({list + " column " + std::to_string(column), text,
                    metrics.horizontalAdvance(text) + spare, view.columnWidth(column)});
  }
}

// The width of the text can differ from month to month, so all twelve are measured. Day 28 exists
// in every month and, like 23:58:59, fills two digits per field.
std::vector<QString> TimeTextsOfEveryMonth() {
  std::vector<QString> texts;
  for (int month = 1; month <= 12; ++month) {
    texts.push_back(QString::fromStdString(
        MonthDayYearTimeText(LocalTime{2026, month, 28, 23, 58, 59})));
  }
  return texts;
}

// Qt takes a single ampersand as the mark of a shortcut key and does not draw it, so it must not
// count towards the width. The text is passed by value, which leaves the control's own text alone.
QString Shown(QString text) { return text.remove(QLatin1Char('&')); }

// Every label, push button, check box and group box title of the dialog.
void AddControlFits(std::vector<Fit>& fits, const std::string& dialog, const QWidget& window) {
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    // A hidden or empty label draws no text, so it has nothing to fit.
    if (label->isHidden() || label->text().isEmpty()) continue;
    const QString text = Shown(label->text());
    fits.push_back({dialog + " label", text, label->fontMetrics().horizontalAdvance(text),
                    label->contentsRect().width()});
  }
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (button->isHidden() || button->text().isEmpty()) continue;
    QStyleOptionButton option;
    // The style works out the contents rectangle from this option, so it needs the button's
    // geometry and state as well as its text.
    option.initFrom(button);
    option.text = button->text();
    const bool box = qobject_cast<const QCheckBox*>(button) != nullptr;
    // For a check box the contents rectangle leaves out the indicator, and for a push button the
    // frame. Any button that is not a check box is measured as a push button.
    const QRect room = button->style()->subElementRect(
        box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
    const QString text = Shown(button->text());
    fits.push_back({dialog + (box ? " check box" : " button"), text,
                    button->fontMetrics().horizontalAdvance(text), room.width()});
  }
  for (const QGroupBox* group : window.findChildren<QGroupBox*>()) {
    if (group->title().isEmpty()) continue;
    // The minimum size hint already allows for the title and the frame around it, so it is
    // compared with the full width of the box.
    fits.push_back({dialog + " group box", group->title(), group->minimumSizeHint().width(),
                    group->width()});
  }
}

// The dialogs as the operator meets them: made, shown, in each of their forms.
struct Dialogs {
  // The mode is set before show, so that the two dialogs of the same class come up in their
  // different forms. The history and throttling dialogs are shown without a modal run, so their
  // initialisation is called by hand first.
  Dialogs() {
    reconnect.show();
    newsReconnect.show();
    disconnect.m_nMode = DISCONNECT_MODE_CLIENT;
    disconnect.show();
    delay.m_nMode = DISCONNECT_MODE_BCAST_DELAY;
    delay.show();
    logs.show();
    history.OnInitDialog();
    history.show();
    throttling.OnInitDialog();
    throttling.show();
  }
  // The pointers refer to members of this object and are valid only as long as it lives.
  std::vector<std::pair<std::string, QWidget*>> All() {
    return {{"Broadcast Server Reconnect", &reconnect},
            {"News Broadcast Server Reconnect", &newsReconnect},
            {"Disconnect Client", &disconnect},
            {"Bcast Delay Time", &delay},
            {"Log Generate", &logs},
            {"Connection History Log", &history},
            {"Userwise Throttling Configuration", &throttling}};
  }

  // Declared first, so the log exists before the dialogs are constructed and is still there while
  // they are destroyed.
  LogSite log;
  CBcastServerReconnectDlg reconnect{nullptr, 0};
  CBcastServerReconnectDlg newsReconnect{nullptr, 1};
  CDisconnectClient disconnect;
  CDisconnectClient delay;
  CLogGeneratorInfo logs{nullptr, nullptr};
  CConnectionHistoryDlg history{nullptr};
  CUserwiseThrottlingConfiguration throttling{nullptr, nullptr};
};

TEST(TextFit, ListViewHeadersAndCells) {
  LogSite log;
  CFIXStatusView status;
  CFIXSequenceNumberLogView sequence;
  CFIXConnectionLogView connections(true);
  std::vector<Fit> fits;
  AddHeaderFits(fits, "status view", status);
  AddHeaderFits(fits, "sequence number log", sequence);
  AddHeaderFits(fits, "connection log", connections);
  AddCellFits(fits, "status view", status, 0,
              {QString::fromStdString(StatusLineTimeText(1798761539))});
  // The largest unsigned 32-bit number has ten digits, the most these two columns can be asked to
  // show. The view reaches it when a stored number is 0, since it shows one less.
  AddCellFits(fits, "sequence number log", sequence, 1, {QStringLiteral("4294967295")});
  AddCellFits(fits, "sequence number log", sequence, 2, {QStringLiteral("4294967295")});
  AddCellFits(fits, "connection log", connections, 0, TimeTextsOfEveryMonth());
  ExpectAllFit(fits);
}

TEST(TextFit, StatusBarPanes) {
  // The width is that of the whole pane; an icon, where there is one, has to share it with the
  // text.
  struct PaneCase {
    int width;
    QString text;
    const QImage* icon;
  };
  const QImage* const clock = &ComponentIcon(StatusBarIcon::Clock);
  const QImage* const down = &ComponentIcon(StatusBarIcon::ComponentDown);
  std::vector<PaneCase> cases{
      {150, QStringLiteral("Users Connected : 100000"), nullptr},
      {150, QStringLiteral("IP Address : 255.255.255.255"), nullptr},
      {200, QStringLiteral("Port : 65535 / Secure Port : 65535"), nullptr},
      {200, QStringLiteral("Server IP Address : 255.255.255.255"), nullptr},
      {150, QStringLiteral("Server Port : 65535"), nullptr},
      {110, QStringLiteral("TARVEN Gateway"), down},
      {100, QStringLiteral("Broadcast"), down},
      {100, QStringLiteral("NewsBroadcast"), down},
  };
  for (const QString& time : TimeTextsOfEveryMonth()) cases.push_back({150, time, clock});
  CFIXStatusBar bar;
  std::vector<Fit> fits;
  for (const PaneCase& pane : cases) {
    const std::uint32_t id = 1;
    // One bar serves all the cases, with its single pane set up again each time. The text
    // rectangle is read last, because it depends on the width and icon set before it.
    bar.SetIndicators(&id, 1);
    bar.SetPaneInfo(0, id, pane.width);
    bar.SetPaneText(0, pane.text);
    bar.SetPaneIcon(0, pane.icon);
    const CFIXStatusBarPane& shown = *bar.Pane(0);
    fits.push_back({"status bar pane", pane.text, shown.fontMetrics().horizontalAdvance(pane.text),
                    shown.TextRect().width()});
  }
  ExpectAllFit(fits);
}

TEST(TextFit, DialogLabelsButtonsAndLists) {
  Dialogs dialogs;
  std::vector<Fit> fits;
  for (const auto& [name, dialog] : dialogs.All()) AddControlFits(fits, name, *dialog);

  // Every result the disconnect and delay dialogs can show.
  for (const char* result :
       {"Group Id Must Be entered", "User Id Must Be entered",
        "Disconnect Message Successfully Sent to client.", "Send Disconnect Message Failed.",
        "Delay Time Set Successfully", "Delay Time Set Failed"}) {
    // The text is put straight into the label, so no message has to be sent to reach each result.
    // The delay dialog is of the same class, so its results are measured here too.
    QLabel& line = dialogs.disconnect.ResultLine();
    line.setText(QString::fromLatin1(result));
    fits.push_back({"result line", line.text(), line.fontMetrics().horizontalAdvance(line.text()),
                    line.contentsRect().width()});
  }

  const auto* list =
      dialogs.history.findChild<QTableView*>(QStringLiteral("ConnectionHistoryList"));
  // The list is looked up by object name, and a changed name would give null; the test stops here
  // before the pointer is used.
  ASSERT_NE(list, nullptr);
  AddHeaderFits(fits, "connection history", *list);
  ExpectAllFit(fits);
}

TEST(TextFit, DialogsKeepTheirLayout) {
  Dialogs dialogs;
  for (const auto& [name, dialog] : dialogs.All()) {
    std::vector<const QWidget*> controls;
    // A widget's geometry is relative to its parent, so only direct children can be compared with
    // each other and with the dialog's own rectangle.
    for (const QWidget* control : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // A hidden control may lie under a visible one without the operator seeing any overlap.
      if (control->isHidden()) continue;
      EXPECT_TRUE(dialog->rect().contains(control->geometry()))
          << name << ": " << control->metaObject()->className() << " \""
          << Shown(control->property("text").toString()).toStdString() << "\" leaves the dialog";
      // Group boxes frame the controls beneath them; nothing else overlaps.
      if (qobject_cast<const QGroupBox*>(control) == nullptr) controls.push_back(control);
    }
    // Starting the inner loop at first + 1 compares each pair once and no control with itself.
    // Controls that merely touch pass: one covering x 0 to 9 does not intersect one starting at
    // 10.
    for (std::size_t first = 0; first < controls.size(); ++first) {
      for (std::size_t second = first + 1; second < controls.size(); ++second) {
        EXPECT_FALSE(controls[first]->geometry().intersects(controls[second]->geometry()))
            << name << ": " << controls[first]->metaObject()->className() << " \""
            << controls[first]->property("text").toString().toStdString() << "\" overlaps "
            << controls[second]->metaObject()->className() << " \""
            << controls[second]->property("text").toString().toStdString() << "\"";
      }
    }
  }
}

}  // namespace
