#pragma once
// A main window on a scripted operator, a virtual clock and a given bridge, working in a
// temporary folder.
#include <memory>

#include "app/clocks.h"
#include "app/main_dlg.h"
#include "app/null_bridge.h"
#include "app/session_settings.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tav::test {

struct MainWindowFixture {
    explicit MainWindowFixture(Bridge* bridge = nullptr)
        : clock(LocalTime{2026, 12, 13, 9, 30, 15, 0, 346}),
          main(settings, CMainDlg::Ports{op, clock, bridge ? *bridge : nullBridge, nullptr}) {
        settings.BaseFolder = dir.Path().string();
    }

    TempDir dir;
    SessionSettings settings;
    ScriptedOperator op;
    VirtualClock clock;
    NullBridge nullBridge;
    CMainDlg main;
};

}  // namespace tav::test
