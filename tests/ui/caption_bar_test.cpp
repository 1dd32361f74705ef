// The caption a window draws for itself where the compositor draws none: the boxes its styles
// allow and no others, each sending its system command, and the system menu from a right
// click or the icon. Driven with real mouse events on the offscreen platform.
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/caption_bar.h"
#include "platform/dialog_template.h"
#include "platform/win_messages.h"
#include "platform/win_styles.h"

extern const DialogTemplate kMainDialog;
extern const DialogTemplate kAboutDialog;
extern const DialogTemplate kHelpDialog;

namespace {

// A deadline, not a wait: the test goes on as soon as the command comes.
constexpr int kDeadlineMs = 30000;

struct BoxCase {
    const char* name;
    DWORD style;
    std::vector<std::pair<const char*, UINT>> boxes;  // right to left
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class CaptionBarTest : public ::testing::TestWithParam<BoxCase> {
protected:
    void SetUp() override {
        m_window.setWindowIcon(QIcon(QPixmap(16, 16)));
        m_window.resize(300, 200);
        m_bar = new CaptionBar(
            &m_window, GetParam().style, [this](UINT command) { m_commands.push_back(command); },
            [this](const QPoint& at) { m_menuAt = at; });
        m_bar->setGeometry(0, 0, 300, CaptionBar::HeightFor(&m_window));
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    QWidget m_window;
    CaptionBar* m_bar = nullptr;
    std::vector<UINT> m_commands;
    std::optional<QPoint> m_menuAt;
};

TEST_P(CaptionBarTest, OffersOnlyTheBoxesTheStylesAllow) {
    QList<QToolButton*> shown = m_bar->findChildren<QToolButton*>();
    std::sort(shown.begin(), shown.end(), [](QToolButton* a, QToolButton* b) { return a->x() > b->x(); });
    ASSERT_EQ(static_cast<std::size_t>(shown.size()), GetParam().boxes.size());
    for (std::size_t i = 0; i < static_cast<std::size_t>(shown.size()); ++i) {
        const auto& [name, command] = GetParam().boxes[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(shown[static_cast<qsizetype>(i)]->objectName(), name);
        EXPECT_EQ(shown[static_cast<qsizetype>(i)]->focusPolicy(), Qt::NoFocus) << "a box would join the dialog's tab order";
        m_commands.clear();
        QTest::mouseClick(shown[static_cast<qsizetype>(i)], Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m_commands.empty(); }, kDeadlineMs));
        EXPECT_EQ(m_commands, std::vector<UINT>{command});
    }
}

TEST_P(CaptionBarTest, DoubleClickMaximizesOnlyWithAMaximizeBox) {
    m_commands.clear();
    // QTest delivers the clicks straight to the bar, so its command, if any, has come on return.
    QTest::mouseDClick(m_bar, Qt::LeftButton, {}, QPoint(150, m_bar->height() / 2));
    const std::vector<UINT> expected =
        (GetParam().style & WS_MAXIMIZEBOX) ? std::vector<UINT>{SC_MAXIMIZE} : std::vector<UINT>{};
    EXPECT_EQ(m_commands, expected);
}

TEST_P(CaptionBarTest, SystemMenuFromARightClickAndFromTheIcon) {
    // Through the window, as the platform delivers it: that is what makes a right click a
    // context menu request.
    const QPoint middle(150, m_bar->height() / 2);
    QTest::mouseClick(m_window.windowHandle(), Qt::RightButton, {}, m_bar->mapTo(&m_window, middle));
    ASSERT_TRUE(m_menuAt.has_value()) << "right click";
    EXPECT_EQ(*m_menuAt, m_bar->mapToGlobal(middle));
    m_menuAt.reset();
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, QPoint(10, m_bar->height() / 2));
    EXPECT_EQ(m_menuAt.has_value(), (GetParam().style & WS_SYSMENU) != 0) << "click on the icon";
    EXPECT_TRUE(m_commands.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Styles, CaptionBarTest,
    ::testing::Values(BoxCase{"Calculator", kMainDialog.style, {{"closeBox", SC_CLOSE}, {"minimizeBox", SC_MINIMIZE}}},
                      BoxCase{"About", kAboutDialog.style, {{"closeBox", SC_CLOSE}}},
                      BoxCase{"Help", kHelpDialog.style, {{"closeBox", SC_CLOSE}}},
                      BoxCase{"AllBoxes",
                              WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                              {{"closeBox", SC_CLOSE}, {"maximizeBox", SC_MAXIMIZE}, {"minimizeBox", SC_MINIMIZE}}},
                      // Minimize and maximize boxes come with the system menu, as on the
                      // platform the styles come from.
                      BoxCase{"NoSystemMenu", WS_CAPTION | WS_MINIMIZEBOX, {}}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
