#pragma once
// A filled, round dot of one colour: list bullets, the recording light, legend marks.
#include <QColor>

class QWidget;

QWidget* colourDot(const QColor& colour, int diameter, QWidget* parent = nullptr);
