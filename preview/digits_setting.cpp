/*
 * A combo box of Auto (data 0) followed by 2 to 9 decimals. It is restored from QSettings when
 * built and written back on every change.
 */
#include "preview/digits_setting.h"

#include <QSettings>

namespace {

const char kKey[] = "preview/digits";  // 0 for Auto
constexpr int kFewest = 2, kMost = 9;

}  // namespace

CDigitsSetting::CDigitsSetting(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("digits"));
    setToolTip(QStringLiteral("Decimals of the calculator's numbers while a scene is shown: Auto takes the "
                              "scene's own; 2 is the calculator's usual line"));
    addItem(QStringLiteral("Digits: Auto"), 0);
    for (int digits = kFewest; digits <= kMost; ++digits) addItem(QStringLiteral("Digits: %1").arg(digits), digits);
    // A saved value with no item, such as 1 or 12, falls back to Auto.
    const int saved = QSettings(QStringLiteral("ovix"), QStringLiteral("ovix")).value(kKey, 0).toInt();
    const int index = findData(saved);
    setCurrentIndex(index >= 0 ? index : 0);
    // Connected after the initial setCurrentIndex, so restoring the saved choice does not write it
    // back.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        QSettings(QStringLiteral("ovix"), QStringLiteral("ovix")).setValue(kKey, currentData().toInt());
    });
}

bool CDigitsSetting::IsAuto() const { return currentData().toInt() == 0; }

int CDigitsSetting::Decimals(int automatic) const {
    const int chosen = currentData().toInt();
    return chosen == 0 ? automatic : chosen;
}
