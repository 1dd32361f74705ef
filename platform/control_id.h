// Where a control keeps its dialog identifier: a property of its Qt widget.
#pragma once

#include <QWidget>

inline constexpr const char* kControlIdProperty = "ovixControlId";

inline void SetControlId(QWidget* control, int id) { control->setProperty(kControlIdProperty, id); }
