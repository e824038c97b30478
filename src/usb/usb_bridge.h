#pragma once
// The bridge to real Writers, as the front ends make it.
#include <filesystem>
#include <memory>
#include <string>

#include "usb/libusb_bridge.h"

namespace tav::usb {

// A libusb bridge for the vendor and product ids set in tavwriter.ini of baseFolder (the
// current folder when empty), the bridge's defaults otherwise.
std::unique_ptr<LibusbBridge> MakeUsbBridge(const std::filesystem::path& baseFolder = {});

// The version of the libusb library the program runs with ("1.0.26").
std::string LibusbVersion();

}  // namespace tav::usb
