#pragma once
// The bridge to real Writers, as the front ends make it.
#include <filesystem>
#include <memory>

#include "usb/libusb_bridge.h"

namespace tav::usb {

// A libusb bridge for the vendor and product ids set in tavwriter.ini of baseFolder (the
// current folder when empty), the bridge's defaults otherwise.
std::unique_ptr<LibusbBridge> MakeUsbBridge(const std::filesystem::path& baseFolder = {});

}  // namespace tav::usb
