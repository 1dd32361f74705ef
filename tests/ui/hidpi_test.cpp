// The images on a screen at the scale the run was started with (QT_SCALE_FACTOR 1 or 2): at
// 100% the original bitmaps pixel for pixel, at 200% the drawings at twice the size, and the
// controls keep their logical sizes either way.
#include <QLabel>
#include <QPixmap>
#include <cstdlib>
#include <string>

#include "platform/owner_draw_button.h"
#include "res/resource.h"
#include "tests/ui/modal_run.h"
#include "ui/about_dlg.h"
#include "ui/calc_dlg.h"

namespace {

// The scale CTest started this run with.
double RequestedScale() {
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    return factor ? std::atof(factor) : 1.0;
}

QImage Image(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB32); }

// What the button puts on the screen, in device pixels.
QImage Drawn(QWidget* button) { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The file a bitmap button of this run should draw: name.bmp at 100%, name@2x.png at 200%.
QString Expected(const char* name, double scale) {
    return scale > 1.0 ? QString(":/res/%1@2x.png").arg(name) : QString(":/res/%1.bmp").arg(name);
}

void ExpectBitmapButton(QWidget* control, QSize logical, const char* name, double scale) {
    auto* button = qobject_cast<OwnerDrawButton*>(control);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), logical);
    EXPECT_EQ(button->CurrentBitmap().devicePixelRatio(), scale);
    const QImage expected = Image(Expected(name, scale));
    ASSERT_FALSE(expected.isNull()) << name;
    EXPECT_EQ(expected.size(), logical * scale);
    EXPECT_EQ(Drawn(button), expected) << name << " at " << scale;
}

class ScaledScreen : public ::testing::Test {
protected:
    void SetUp() override {
        scale = RequestedScale();
        ASSERT_EQ(qApp->devicePixelRatio(), scale) << "QT_SCALE_FACTOR did not take";
    }
    double scale = 1.0;
};

TEST_F(ScaledScreen, CopyButtonAndIconUseTheDrawingsForTheScreensScale) {
    CCalcDlg dlg;
    dlg.SetDefaults();
    RunModal(dlg, [&](QDialog* window) {
        QWidget* copy = GetDlgItem(window, IDC_COPY);
        ExpectBitmapButton(copy, QSize(23, 22), "copyu", scale);
        // Pressed and then focused: each state's own drawing at the same scale.
        QTest::mousePress(copy, Qt::LeftButton);
        EXPECT_EQ(Drawn(copy), Image(Expected("copyd", scale)));
        QTest::mouseRelease(copy, Qt::LeftButton);
        EXPECT_EQ(Drawn(copy), Image(Expected("copyf", scale)));

        QLabel* icon = nullptr;
        for (auto* label : window->findChildren<QLabel*>()) {
            if (!label->pixmap().isNull()) icon = label;
        }
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->size(), QSize(32, 32));
        EXPECT_EQ(icon->pixmap().devicePixelRatio(), scale);
        EXPECT_EQ(icon->pixmap().size(), QSize(32, 32) * scale);
        // At 100% the icon offers its own sizes only.
        EXPECT_EQ(window->windowIcon().availableSizes().contains(QSize(64, 64)), scale > 1.0);
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

TEST_F(ScaledScreen, AboutLogoUsesTheDrawingForTheScreensScale) {
    CAboutDlg about;
    RunModal(about, [&](QDialog* window) {
        ExpectBitmapButton(GetDlgItem(window, IDC_LOGO), QSize(210, 46), "logou", scale);
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    });
}

}  // namespace
