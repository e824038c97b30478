// Writer replies: the main window lists the Writer (firmware check), downloads (rolling bank,
// firmware, size message, configuration acknowledgements, image blocks), runs AUTO and reads
// the buffer back, and every byte the Writer would send comes from the input.  Each read
// takes one control byte first: 0 times the read out, 255 delivers all the bytes asked for,
// any other value delivers at most that many.  Whatever arrives, no handler may crash, hang
// or count a piece it could not have seen pass.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/session_settings.h"
#include "support/scripted_operator.h"

namespace {

constexpr tav::BridgeStatus kReadTimedOut = 0x12;

class ReplyBridge : public tav::Bridge {
  public:
    void Feed(const std::uint8_t* data, std::size_t size) {
        data_ = data;
        left_ = size;
    }

    tav::BridgeStatus GetNumDevices(std::uint32_t& count) override {
        count = 1;
        return tav::kBridgeSuccess;
    }
    tav::BridgeStatus GetProductString(std::uint32_t, std::string& text) override {
        text = "Tav Writer";
        return tav::kBridgeSuccess;
    }
    tav::BridgeStatus Open(std::uint32_t, tav::BridgeHandle& handle) override {
        handle = 1;
        return tav::kBridgeSuccess;
    }
    tav::BridgeStatus Close(tav::BridgeHandle) override { return tav::kBridgeSuccess; }
    tav::BridgeStatus Read(tav::BridgeHandle, std::uint8_t* buffer, std::uint32_t wanted,
                           std::uint32_t& got) override {
        got = 0;
        if (left_ == 0) return kReadTimedOut;
        const std::uint8_t control = Take(1)[0];
        if (control == 0) return kReadTimedOut;
        std::size_t n = control == 0xFF ? wanted : std::min<std::size_t>(wanted, control);
        n = std::min(n, left_);
        std::memcpy(buffer, Take(n), n);
        got = static_cast<std::uint32_t>(n);
        return tav::kBridgeSuccess;
    }
    tav::BridgeStatus Write(tav::BridgeHandle, const std::uint8_t*, std::uint32_t size,
                            std::uint32_t& written) override {
        written = size;
        return tav::kBridgeSuccess;
    }
    tav::BridgeStatus SetTimeouts(std::uint32_t, std::uint32_t) override {
        return tav::kBridgeSuccess;
    }
    tav::BridgeStatus GetTimeouts(std::uint32_t& readMs, std::uint32_t& writeMs) override {
        readMs = writeMs = 1000;
        return tav::kBridgeSuccess;
    }
    void SetEventListener(std::function<void(tav::DeviceEvent)>) override {}

  private:
    const std::uint8_t* Take(std::size_t n) {
        const std::uint8_t* at = data_;
        data_ += n;
        left_ -= n;
        return at;
    }
    const std::uint8_t* data_ = nullptr;
    std::size_t left_ = 0;
};

// One window serves every run, as one serves a whole shift; each run starts from fresh
// settings and an empty message list.  Its working folder holds the transfer images a load
// leaves (two blocks each) and no Log folder, so the production log fails at once instead of
// syncing every run.
struct Session {
    Session() : clock(tav::LocalTime{2026, 12, 13, 9, 30, 15, 0, 346}), main(s, Ports()) {}
    tav::CMainDlg::Ports Ports() { return {op, clock, bridge, nullptr}; }
    ReplyBridge bridge;
    tav::test::ScriptedOperator op;
    tav::VirtualClock clock;
    tav::SessionSettings s;
    tav::CMainDlg main;
};
Session* g_session = nullptr;
std::filesystem::path g_base;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where the system offers it: Rx Board rewrites a file in User every run.
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path temp =
        std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    g_base = temp / ("tav_writer_reply_fuzz." + std::to_string(::getpid()));
    std::filesystem::create_directories(g_base / "User");
    const std::string image(600, '\x5A');
    for (const char* name : {"iH16_KR35XX.BIN", "iHex.BIN", "iH16_VT_4WIRE.BIN"}) {
        FILE* f = std::fopen((g_base / "User" / name).c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
    }
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_base, ignored);
    });
    g_session = new Session;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tav::main_ids;
    Session& g = *g_session;
    g.bridge.Feed(data, size);
    g.op = tav::test::ScriptedOperator{};
    g.s = tav::SessionSettings{};
    g.s.BaseFolder = g_base.string();
    tav::SessionSettings& s = g.s;
    tav::CMainDlg& main = g.main;
    main.Ctl(kMessageList).entries.clear();

    main.Command(kRelist);
    s.WriterReady = 1;
    s.gDeviceType = 2;
    s.ProductName = "KR3579";
    s.gRomSize = 0x2000;
    s.gInfoSize = 0x100;
    s.StepState = 2;
    for (int id : {kChkErase, kChkBlank, kChkProgram, kChkVerify, kChkRolling})
        main.Ctl(id).checked = true;
    main.Click(kDownload);

    s.WriterReady = 1;
    s.StepState = 3;
    s.DownloadedProcess = s.gChkProcess = 0x1F;
    main.Show(kAuto, true);
    main.Click(kAuto);
    // A piece passes only on a whole reply of 0xEB 0x00.
    if (s.PassCount > 0 && main.MessageLines().back() != "===== Process....OK. =====") std::abort();

    main.RxBoard();
    return 0;
}
