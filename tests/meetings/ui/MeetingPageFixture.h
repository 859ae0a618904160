#pragma once
// What the meeting page tests share: a store in a fresh home, a controller whose recorder is fed by hand
// and whose notes runs are only counted, a manual clock, and meetings made to order.
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "core/Uuid.h"
#include "meetings/MeetingController.h"
#include "meetings/MeetingFixture.h"
#include "meetings/MeetingRecorder.h"
#include "meetings/MeetingStore.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

class MeetingPageTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        clock = std::make_unique<ManualClock>();
        store = std::make_unique<MeetingStore>(MeetingStore::file(), MeetingStore::dir());
        me = std::make_shared<FedStream::Control>();
        them = std::make_shared<FedStream::Control>();
        controller = std::make_unique<MeetingController>(
            *store,
            [this] {
                auto m = me;
                auto t = them;
                return std::make_unique<MeetingRecorder>(
                    MeetingRecorder::Sources{[m](QString&) { return std::make_unique<FedStream>(m, 48000, 1); },
                                             [t](QString&) { return std::make_unique<FedStream>(t, 48000, 1); }});
            },
            [] { return std::optional<CalendarNames::Event>(); },
            [this](MeetingStore&, const QUuid& id) {
                ++processed;
                lastProcessed = id;
            });
    }
    void TearDown() override {
        controller->waitForTasks();
        controller.reset();
        MeetingStore::waitForWrites();
        store.reset();
        clock.reset();
    }

    // A finished meeting with these lines, "You" and "Them" alternating from the first.
    Meeting meeting(const QString& title, const QStringList& lines = {}) {
        Meeting m;
        m.id = Uuid::make();
        m.title = title;
        m.start = QDateTime(QDate(2026, 3, 3), QTime(9, 0), QTimeZone::utc());
        m.seconds = 1800;
        m.app = "Zoom";
        m.status = "done";
        for (int i = 0; i < lines.size(); ++i)
            m.segments.append(Segment{Uuid::make(), i % 2 ? "Them" : "You", 10.0 * i, lines[i]});
        return m;
    }

    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<MeetingStore> store;
    std::shared_ptr<FedStream::Control> me, them;
    std::unique_ptr<MeetingController> controller;
    std::atomic<int> processed{0};
    QUuid lastProcessed;
};
