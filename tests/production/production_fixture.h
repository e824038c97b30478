#pragma once
// A main window wired to a virtual Writer on a virtual clock, in a temporary folder, with the
// Writer listed and the session downloaded as far as the test needs.  InterceptBridge lets a
// test break a single exchange the virtual Writer has no fault option for.
#include <functional>
#include <optional>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "sim/virtual_bridge.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tav::test {

class InterceptBridge : public Bridge {
  public:
    explicit InterceptBridge(Bridge& inner) : inner_(inner) {}

    // Writes whose first byte is this code fail.
    std::optional<std::uint8_t> failWritesOf;
    // Changes a reply after the inner bridge delivered it; gets the last command code.
    std::function<void(std::uint8_t command, std::uint8_t* reply, std::uint32_t got)> editReply;

    BridgeStatus GetNumDevices(std::uint32_t& count) override {
        return inner_.GetNumDevices(count);
    }
    BridgeStatus GetProductString(std::uint32_t index, std::string& text) override {
        return inner_.GetProductString(index, text);
    }
    BridgeStatus Open(std::uint32_t index, BridgeHandle& handle) override {
        return inner_.Open(index, handle);
    }
    BridgeStatus Close(BridgeHandle handle) override { return inner_.Close(handle); }
    BridgeStatus Read(BridgeHandle handle, std::uint8_t* buffer, std::uint32_t wanted,
                      std::uint32_t& got) override {
        const BridgeStatus status = inner_.Read(handle, buffer, wanted, got);
        if (status == kBridgeSuccess && editReply) editReply(lastCommand_, buffer, got);
        return status;
    }
    BridgeStatus Write(BridgeHandle handle, const std::uint8_t* buffer, std::uint32_t size,
                       std::uint32_t& written) override {
        if (size > 0) lastCommand_ = buffer[0];
        if (size > 0 && failWritesOf && buffer[0] == *failWritesOf) {
            written = 0;
            return 0x13;
        }
        return inner_.Write(handle, buffer, size, written);
    }
    BridgeStatus SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        return inner_.SetTimeouts(readMs, writeMs);
    }
    BridgeStatus GetTimeouts(std::uint32_t& readMs, std::uint32_t& writeMs) override {
        return inner_.GetTimeouts(readMs, writeMs);
    }
    void SetEventListener(std::function<void(DeviceEvent)> listener) override {
        inner_.SetEventListener(std::move(listener));
    }

  private:
    Bridge& inner_;
    std::uint8_t lastCommand_ = 0;
};

// A virtual Writer that answers AUTO with these result codes, the last one repeating.
inline sim::WriterOptions WithResults(std::vector<std::uint8_t> codes) {
    sim::WriterOptions options;
    options.autoResults = std::move(codes);
    return options;
}

struct ProductionFixture {
    ProductionFixture()
        : clock(LocalTime{2026, 12, 13, 9, 30, 15, 0, 346}),
          virtualBridge(&clock),
          bridge(virtualBridge),
          main(settings, CMainDlg::Ports{op, clock, bridge, nullptr}) {
        settings.BaseFolder = dir.Path().string();
        std::filesystem::create_directories(dir / "User");
        std::filesystem::create_directories(dir / "Log");
        settings.WriterReady = 1;
        for (int id : {main_ids::kChkErase, main_ids::kChkBlank, main_ids::kChkProgram,
                       main_ids::kChkVerify})
            main.Ctl(id).checked = true;
    }

    // Plugs a virtual Writer in and puts it in the device list, as a listing does.
    sim::VirtualWriter& PlugWriter(sim::WriterOptions options = {}) {
        const int id = virtualBridge.Plug(std::move(options));
        main.SetEntries(main_ids::kDeviceList, {"Tav Writer"});
        main.SetSelection(main_ids::kDeviceList, 0);
        return *virtualBridge.Writer(id);
    }

    // The state a successful download of a type-2 program leaves.
    void AsIfDownloaded(std::uint32_t selection = 0x0F) {
        settings.gDeviceType = 2;
        settings.ProductName = "KR3579";
        settings.gRomSize = 0x2000;
        settings.gInfoSize = 0x0100;
        settings.gH16_Checksum = 0x01F3A0;
        settings.gInfo_Checksum = 0x00A5;
        settings.StepState = 3;
        settings.DownloadedProcess = selection;
        main.OpenProductionLog();
    }

    TempDir dir;
    SessionSettings settings;
    ScriptedOperator op;
    VirtualClock clock;
    sim::VirtualBridge virtualBridge;
    InterceptBridge bridge;
    CMainDlg main;
};

}  // namespace tav::test
