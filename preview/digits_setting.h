// The Preview's Digits setting: how many decimals the calculator writes while the Preview shows a
// scene file, Auto (the scene's own, see CPreviewWindow) or a fixed 2 to 9. Kept in the settings.
#pragma once

#include <QComboBox>

class CDigitsSetting : public QComboBox {
    Q_OBJECT
public:
    explicit CDigitsSetting(QWidget* parent);

    // The decimals chosen, or auto when the setting is Auto.
    int Decimals(int automatic) const;
    bool IsAuto() const;
};
