// The Meetings page over a year of meetings (300 of an hour each): a key typed into the open meeting's
// title, which changes the store and so every view of it, and a status change seen by the list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "BenchMain.h"
#include "bench_meetings.h"
#include "meetings/MeetingController.h"
#include "meetings/MeetingStore.h"
#include "meetings/ui/MeetingDetail.h"
#include "meetings/ui/MeetingsPane.h"

namespace {

QList<Meeting> yearOfMeetings() {
    QList<Meeting> meetings;
    for (int i = 0; i < 300; ++i) meetings << BenchMeetings::hourLong(i);
    return meetings;
}

// The page on screen over the store, as the main window shows it.
struct Page {
    MeetingStore store{yearOfMeetings()};
    MeetingController controller{store};
    MeetingsPane pane{store, controller};
    Page() {
        pane.resize(980, 800);
        pane.show();
        QApplication::processEvents();
    }
};

void TypeATitleKeyWith300Meetings(benchmark::State& state) {
    Page page;
    MeetingStore& store = page.store;
    MeetingsPane& pane = page.pane;
    const QUuid id = store.meetings()[150].id;
    pane.setOpen(id, std::nullopt);
    QApplication::processEvents();
    QLineEdit* title = pane.detail()->titleField();
    title->setFocus();
    QApplication::processEvents();
    int typed = 0;
    for (auto _ : state) {
        // Typing and rubbing out in turn keeps the title's length steady over the run.
        if (++typed % 2)
            QTest::keyClick(title, Qt::Key_A);
        else
            QTest::keyClick(title, Qt::Key_Backspace);
        QApplication::processEvents();
    }
    if (store.get(id)->title == title->text()) state.counters["stored"] = 1;
}
BENCHMARK(TypeATitleKeyWith300Meetings)->Unit(benchmark::kMillisecond);

// A meeting of the list moving on in its notes, while the list shows.
void StatusChangeOnTheListWith300Meetings(benchmark::State& state) {
    Page page;
    MeetingStore& store = page.store;
    const QUuid id = store.meetings()[10].id;
    bool done = false;
    for (auto _ : state) {
        done = !done;
        store.update(
            id, [done](Meeting& m) { m.status = done ? QStringLiteral("done") : QStringLiteral("writing notes"); });
        QApplication::processEvents();
    }
}
BENCHMARK(StatusChangeOnTheListWith300Meetings)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return Bench::offscreenMain<QApplication>(argc, argv); }
