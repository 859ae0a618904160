#include <gtest/gtest.h>

#include <QLocale>

#include "todos/TodoPadModel.h"

namespace {

// The week strip names its days by letter in the user's language, and never by number: the C locale
// (a session with no language set) has "1" … "7" as its narrow day names.
TEST(TodoPadModelTest, TheWeekStripNamesEachDayByALetter) {
    const struct {
        QLocale locale;
        const char* letters;
    } cases[] = {
        {QLocale::c(), "MTWTFSS"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "MTWTFSS"},
        {QLocale(QLocale::French, QLocale::France), "LMMJVSD"},
        {QLocale(QLocale::German, QLocale::Germany), "MDMDFSS"},
    };
    for (const auto& c : cases) {
        QString strip;
        for (int day = 1; day <= 7; ++day) strip += TodoPadModel::weekdayLetter(c.locale, day);
        EXPECT_EQ(strip, QString::fromLatin1(c.letters)) << c.locale.name().toStdString();
    }
}

}  // namespace
