#pragma once
// The About box: program name and version.
#include "app/window_model.h"

namespace tav {

class CAboutDlg : public WindowModel {
public:
    static constexpr int kTemplateId = 100;
    static constexpr int kIcon = 1200;
    static constexpr int kNameText = 1201;
    static constexpr int kCopyrightText = 1202;

    CAboutDlg();

protected:
    void OnCommand(int id) override;
};

}  // namespace tav
