#pragma once
// The attached Writers as the command line shows them.
#include <string>

#include "app/main_dlg.h"

namespace tav::cli {

// One line per Writer of the device list: "writer: INDEX KEY PRODUCT", with
// " (serial SERIAL)" when the Writer reports one.
std::string WriterLines(const CMainDlg& main);

// Why the Writer named `key` cannot be used: none or several attached Writers carry it.
std::string MissingWriterText(const CMainDlg& main, const std::string& key);

}  // namespace tav::cli
