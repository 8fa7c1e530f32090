#include <QDir>
#include <QLabel>
#include <QTabWidget>

#include "ui/common/dialog_units.h"
#include "window_fixture.h"

namespace trevik::window_test {
namespace {

class WindowLayoutTest : public RealPanelsWindowTest {
 protected:
  QWidget* Client() const { return window_->findChild<QWidget*>(QStringLiteral("client")); }
  QWidget* ColumnControl(int id) const {
    return Client()->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
  }
};

TEST_F(WindowLayoutTest, TheSettingsColumnStandsRightOfTheTabAreaInTheWindowsUnits) {
  using namespace window_template;
  QWidget* client = Client();
  ASSERT_NE(client, nullptr);
  const QRect tabs = window_->tabs()->geometry();
  // Controls of the column at their template places (right of the tab area, rows from y 36).
  ASSERT_NE(ColumnControl(1196), nullptr);
  EXPECT_EQ(ColumnControl(1196)->geometry().topLeft(), DuRect(kColumnLeft, 36, 1, 1).topLeft());
  const int apply_top = Du(kButtonRowTop + 6);
  for (const int id : {1196, 1197, 1120, 1075, 1330, 1336, 1095, 1081, 1082, 1094, 1076, 1331, 1194,
                       1302, 1298, 1088, 1086, 1087, 1084}) {
    SCOPED_TRACE(id);
    QWidget* control = ColumnControl(id);
    ASSERT_NE(control, nullptr);
    const QRect place = control->geometry();
    EXPECT_GE(place.left(), Du(kColumnLeft)) << "the column starts right of the tab area";
    EXPECT_LE(place.right(), Du(kWidth)) << "inside the window";
    EXPECT_LT(place.bottom(), apply_top) << "above the apply and cancel buttons";
  }
  // Nothing on the window's client overlaps the tab area (the status frame ends on its top
  // edge by the template: it is left out).
  for (QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control == window_->tabs() || control->objectName() == QStringLiteral("1048") ||
        control->isHidden()) {
      continue;
    }
    EXPECT_FALSE(control->geometry().intersects(tabs))
        << control->objectName().toStdString() << " "
        << (qobject_cast<QLabel*>(control) != nullptr
                ? qobject_cast<QLabel*>(control)->text().toStdString()
                : std::string());
  }
  // The title labels stay in their template places and their texts fit them.
  for (const int id : {1311, 1312}) {
    SCOPED_TRACE(id);
    auto* label = qobject_cast<QLabel*>(ColumnControl(id));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(),
              id == 1311 ? DuRect(kColumnLeft - 1, 9, 71, 8) : DuRect(kColumnLeft - 1, 21, 52, 8));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_EQ(label->font().pixelSize(), 15);
    EXPECT_TRUE(label->font().bold());
  }
  window_->show();
  const QString folder = QString::fromUtf8(TREVIK_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(window_->grab().save(folder + QStringLiteral("/main_window_layout.png")));
}

}  // namespace
}  // namespace trevik::window_test
