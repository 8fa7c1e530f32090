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

TEST(SettingsColumnPlaceTest, PanelUnitsBecomeTheWindowsUnits) {
  struct Case {
    int x, y, width, height;  // dialog units
  };
  const Case cases[] = {{422, 36, 56, 10},   {484, 51, 50, 10}, {423, 37, 1, 1},
                        {544, 351, 122, 12}, {0, 0, 0, 0},      {525, 403, 7, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsColumnPlace(DluRect(c.x, c.y, c.width, c.height)),
              DuRect(c.x, c.y, c.width, c.height))
        << c.x << "," << c.y << " " << c.width << "x" << c.height;
  }
}

TEST_F(WindowLayoutTest, TheSettingsColumnStandsRightOfTheTabAreaInTheWindowsUnits) {
  QWidget* client = Client();
  ASSERT_NE(client, nullptr);
  const QRect tabs = window_->tabs()->geometry();
  // Controls of the column at their template places (x 422 onwards, rows from y 36).
  ASSERT_NE(ColumnControl(1196), nullptr);
  EXPECT_EQ(ColumnControl(1196)->geometry().topLeft(), DuRect(422, 36, 1, 1).topLeft());
  const int apply_top = DuRect(433, 422, 50, 18).top();
  for (const int id : {1196, 1197, 1120, 1075, 1330, 1336, 1095, 1081, 1082, 1094, 1076, 1331, 1194,
                       1302, 1298, 1088, 1086, 1087, 1084}) {
    SCOPED_TRACE(id);
    QWidget* control = ColumnControl(id);
    ASSERT_NE(control, nullptr);
    const QRect place = control->geometry();
    EXPECT_GE(place.left(), Du(422)) << "the column starts at x 422";
    EXPECT_LE(place.right(), Du(552)) << "inside the window";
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
    EXPECT_EQ(label->geometry(), id == 1311 ? DuRect(421, 9, 71, 8) : DuRect(421, 21, 52, 8));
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
