#pragma once
// A main window whose bridge holds virtual Writers, on the fixture's virtual clock.
#include <optional>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "sim/virtual_bridge.h"
#include "support/main_window_fixture.h"

namespace tav::test {

// Virtual Writers whose bridge can also break single exchanges the Writers themselves offer
// no fault for: the write of one command, or one of the two configuration messages.
class FaultyWriteVirtualBridge : public sim::VirtualBridge {
  public:
    // Writes whose first byte is this code fail, nothing going out.
    std::optional<std::uint8_t> failWritesOf;
    // The configuration message of this number (1 or 2) fails its write; or its first
    // acknowledgement is taken from the Writer and lost, the read failing.
    int failConfigMessage = 0;
    int loseConfigAck = 0;

    BridgeStatus Write(BridgeHandle handle, const std::uint8_t* buffer, std::uint32_t size,
                       std::uint32_t& written) override {
        if (size == kConfigMessageSize) ++configMessages_;
        if ((size > 0 && failWritesOf && buffer[0] == *failWritesOf) ||
            (size == kConfigMessageSize && configMessages_ == failConfigMessage)) {
            written = 0;
            return kWriteTimeout;
        }
        return VirtualBridge::Write(handle, buffer, size, written);
    }
    BridgeStatus Read(BridgeHandle handle, std::uint8_t* buffer, std::uint32_t wanted,
                      std::uint32_t& got) override {
        const BridgeStatus status = VirtualBridge::Read(handle, buffer, wanted, got);
        if (loseConfigAck != 0 && configMessages_ == loseConfigAck && !ackLost_) {
            ackLost_ = true;
            got = 0;
            return kReadTimeout;
        }
        return status;
    }

  private:
    static constexpr std::uint32_t kConfigMessageSize = 64;
    int configMessages_ = 0;
    bool ackLost_ = false;
};

struct VirtualBridgeHolder {
    FaultyWriteVirtualBridge bridge;
};

struct SimWindowFixture : VirtualBridgeHolder, MainWindowFixture {
    SimWindowFixture() : MainWindowFixture(&bridge) {
        bridge.SetClock(&clock);
        std::filesystem::create_directories(dir / "User");
    }

    // Plugs a Writer and lists the Writers, as the window does on arrival.
    sim::VirtualWriter& PlugAndList(sim::WriterOptions options = {}) {
        const int id = bridge.Plug(std::move(options));
        main.Command(main_ids::kRelist);
        return *bridge.Writer(id);
    }
    // Message lines added from now on.
    void MarkLines() { mark = main.MessageLines().size(); }
    std::vector<std::string> NewLines() const {
        const auto& all = main.MessageLines();
        return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
    }

    std::size_t mark = 0;
};

}  // namespace tav::test
