/*
 * Builds the About box as a window model whose constructor adds, in order, the picture, the
 * program name and version, the licence text, the components line, the working-folder line and the
 * OK button, each placed by its own rectangle; OnCommand only closes the box when OK is pressed.
 */
#include "app/about_dlg.h"

#include "app/texts.h"

namespace tav {

CAboutDlg::CAboutDlg(const std::string& components, const std::string& folder)
    : WindowModel(kTemplateId, "About Tav Writer", 300, 90) {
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
    name.rect = {76, 10, 216, 10};
    Add(name);

    Control copyright;
    copyright.id = kCopyrightText;
    copyright.kind = ControlKind::Static;
    copyright.text =
        std::string("Production programmer for KR and VT microcontrollers\n") + texts::kLicenceLine;
    copyright.multiline = true;
    copyright.rect = {76, 22, 216, 20};
    Add(copyright);

    Control libraries;
    libraries.id = kComponentsText;
    libraries.kind = ControlKind::Static;
    libraries.text = components;
    libraries.visible = !components.empty();
    libraries.rect = {76, 44, 216, 9};
    Add(libraries);

    Control workFolder;
    workFolder.id = kFolderText;
    workFolder.kind = ControlKind::Static;
    // A long folder is shortened from the left: its end names the station.
    constexpr std::size_t kFolderShown = 56;
    // A 70-character folder keeps its last 53 characters behind "...", which makes 56 in all; a
    // folder of 56 characters or fewer is shown whole.
    workFolder.text =
        "Working folder: " + (folder.size() > kFolderShown
                                  ? "..." + folder.substr(folder.size() - (kFolderShown - 3))
                                  : folder);
    workFolder.visible = !folder.empty();
    workFolder.rect = {8, 56, 284, 9};
    Add(workFolder);

    Control ok;
    ok.id = kIdOk;
    ok.kind = ControlKind::Button;
    ok.caption = "OK";
    ok.rect = {242, 70, 50, 14};
    Add(ok);
}

void CAboutDlg::OnCommand(int id) {
    // Every other command is ignored, so OK is the only control that closes the box, and it ends
    // it with kIdOk as the result.
    if (id == kIdOk) EndDialog(kIdOk);
}

}  // namespace tav
