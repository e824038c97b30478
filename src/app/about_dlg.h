#pragma once
// The About box: program name and version, licence, the libraries the front end runs with,
// and the station's working folder.
#include <string>

#include "app/window_model.h"

namespace tav {

class CAboutDlg : public WindowModel {
public:
    static constexpr int kTemplateId = 100;
    static constexpr int kIcon = 1200;
    static constexpr int kNameText = 1201;
    static constexpr int kCopyrightText = 1202;
    static constexpr int kComponentsText = 1203;
    static constexpr int kFolderText = 1204;

    // `components`: the libraries' versions as the front end names them ("Qt 6.4.2, libusb
    // 1.0.26"); `folder`: the working folder.  Lines left empty are not shown.
    explicit CAboutDlg(const std::string& components = {}, const std::string& folder = {});

  protected:
    void OnCommand(int id) override;
};

}  // namespace tav
