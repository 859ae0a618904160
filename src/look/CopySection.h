#pragma once
// The "Copying" settings section: the font and size every rich copy uses, stored at once, with a
// description that says what a copy will look like.
#include "look/SetSection.h"

class QComboBox;

class CopySection : public SetSection {
    Q_OBJECT
public:
    static inline const QList<int> sizes = {10, 11, 12, 14, 16};

    explicit CopySection(QWidget* parent = nullptr);
    QComboBox* fontPicker() const { return font_; }
    QComboBox* sizePicker() const { return size_; }
    SetRow* row() const { return row_; }
    static QString description(const QString& font, int size);

private:
    void refresh();
    QComboBox* font_;
    QComboBox* size_;
    SetRow* row_;
};
