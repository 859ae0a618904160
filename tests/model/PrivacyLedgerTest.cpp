#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <thread>

#include "core/Settings.h"
#include "model/PrivacyLedger.h"
#include "support/TestHome.h"

class PrivacyLedgerTest : public HomeTest {
protected:
    void SetUp() override {
        QCoreApplication::processEvents();
        HomeTest::SetUp();
        ledger.reload();
    }
    PrivacyLedger& ledger = PrivacyLedger::shared();
};

TEST_F(PrivacyLedgerTest, FreshInstallationCountsNothing) {
    EXPECT_EQ(ledger.localRequests(), 0);
    EXPECT_EQ(ledger.localBytes(), 0);
    EXPECT_EQ(ledger.downloadBytes(), 0);
    EXPECT_EQ(PrivacyLedger::sentOnline, 0);
}

TEST_F(PrivacyLedgerTest, TotalsGrowOnTheEventLoopAndSurviveARestart) {
    QSignalSpy changed(&ledger, &PrivacyLedger::changed);
    std::thread worker([&] {
        ledger.recordLocal(100);
        ledger.recordLocal(250);
        ledger.recordDownload(4683074240LL);
    });
    worker.join();
    EXPECT_EQ(ledger.localRequests(), 0);  // not before the event loop runs the changes
    QCoreApplication::processEvents();
    EXPECT_EQ(ledger.localRequests(), 2);
    EXPECT_EQ(ledger.localBytes(), 350);
    EXPECT_EQ(ledger.downloadBytes(), 4683074240LL);
    EXPECT_EQ(changed.count(), 3);
    Settings::shared().sync();
    Settings::shared().resetForTests();  // as at the next launch
    ledger.reload();
    EXPECT_EQ(ledger.localRequests(), 2);
    EXPECT_EQ(ledger.localBytes(), 350);
    EXPECT_EQ(Settings::shared().value("ledger.download").toLongLong(), 4683074240LL);
}
