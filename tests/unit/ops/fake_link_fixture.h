#pragma once
// A recording context on a link to one scripted terminal, with the clock held at 2026-05-04
// 08:00, for the runner and terminal-visit tests.
#include "core/clock.h"
#include "ops/recording_context.h"
#include "store/settings.h"
#include "support/test_support.h"
#include "unit/commands/fake_transport.h"

#include <gtest/gtest.h>
#include <memory>

namespace mirelo::testing {

class FakeLinkTest : public ::testing::Test {
protected:
    // `delayTime` is the pause setting the operations under test see.
    explicit FakeLinkTest(int delayTime) : m_delayTime(delayTime) {}

    void SetUp() override {
        setClock(&clock);
        ctx.setLink(&lnk);
        store::Settings s;
        s.delayTime = m_delayTime;
        ctx.setSettings(s);
    }
    void TearDown() override {
        link::Link::clearBusy();
        setClock(nullptr);
    }

    ManualClock clock{QDateTime(QDate(2026, 5, 4), QTime(8, 0, 0))};
    std::shared_ptr<FakeTerminal> terminal = std::make_shared<FakeTerminal>();
    link::TraceLog trace{makeTempDir() + "Log"};
    link::Link lnk{&trace, link::LinkSettings{}, fakeFactory(terminal)};
    ops::RecordingContext ctx;

private:
    int m_delayTime;
};

} // namespace mirelo::testing
