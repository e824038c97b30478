#include "app/about_dlg.h"

#include "app/texts.h"

namespace tav {

CAboutDlg::CAboutDlg() : WindowModel(kTemplateId, "About Tav Writer", 190, 84) {
    Control icon;
    icon.id = kIcon;
    icon.kind = ControlKind::Picture;
    icon.picture = "res/Tav logo 120x50.bmp";
    icon.rect = {8, 8, 60, 25};
    Add(icon);

    Control name;
    name.id = kNameText;
    name.kind = ControlKind::Static;
    name.text = std::string(texts::kProgramCaption) + " " + texts::kProgramVersion;
    name.rect = {76, 10, 106, 10};
    Add(name);

    Control copyright;
    copyright.id = kCopyrightText;
    copyright.kind = ControlKind::Static;
    copyright.text =
        std::string("Production programmer for KR and VT microcontrollers\n") + texts::kLicenceLine;
    copyright.multiline = true;
    copyright.rect = {76, 22, 106, 40};
    Add(copyright);

    Control ok;
    ok.id = kIdOk;
    ok.kind = ControlKind::Button;
    ok.caption = "OK";
    ok.rect = {132, 64, 50, 14};
    Add(ok);
}

void CAboutDlg::OnCommand(int id) {
    if (id == kIdOk) EndDialog(kIdOk);
}

}  // namespace tav
