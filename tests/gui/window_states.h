/*
 * Builds each window of the program in a fixed, filled-in state so that tests can walk over all of
 * them in the same way. GuiFixture gives a main window whose working folder holds a copy of the
 * source tree's res folder, with all three view sets registered before the window is initialised.
 * AllWindowStates returns named recipes. Each recipe takes the fixture and an owning pointer,
 * makes and opens a model, and returns a reference to it. ScaledFont changes the application font
 * for its own lifetime and puts the old font back when it is destroyed.
 */
#pragma once
// Every window of the program in the states an operator sees, for the tests that look at the
// rendered windows as a whole (fit, names, keyboard).
#include <QApplication>
#include <QFont>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/control_ids.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "config/security_dialog.h"
#include "config/type_dialog.h"
#include "gui/main_views.h"
#include "gui/read_views.h"
#include "gui/type_views.h"
#include "options/option_dialog.h"
#include "project/project_dialog.h"
#include "readback/read_dlg.h"
#include "support/main_window_fixture.h"
#include "tools/tester_dialog.h"

namespace tav::test {

// Compares each entry of the control with the text by exact equality and calls Select with that
// entry's index. When nothing matches, Select is never called. When several entries match, it is
// called once for each, in order.
inline void PickEntry(WindowModel& dialog, int id, const std::string& text) {
    const auto& entries = dialog.Ctl(id).entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == text) dialog.Select(id, static_cast<int>(i));
}

// A main window with the program's pictures in its working folder.
struct GuiFixture : MainWindowFixture {
    // The res copy is made before any view is registered or the main window is initialised.
    // WriterModel is reset only after Initialize has run.
    GuiFixture() {
        std::filesystem::copy(std::filesystem::path(TAV_SOURCE_DIR) / "res", dir / "res",
                              std::filesystem::copy_options::recursive);
        gui::RegisterTypeDialogViews();
        gui::RegisterMainWindowViews();
        gui::RegisterReadViews();
        main.Initialize();
        settings.WriterModel = 0;
    }
};

// One window in one state: makes its model (the main window itself for the main state).
struct WindowState {
    std::string name;
    // When a recipe makes a dialog, it stores the dialog in the unique_ptr and returns a reference
    // into it, so the reference stays valid only while that pointer lives. The main-window recipe
    // leaves the pointer empty and returns the fixture's own window.
    std::function<WindowModel&(GuiFixture&, std::unique_ptr<WindowModel>&)> make;
};

inline std::vector<WindowState> AllWindowStates() {
    using namespace type_ids;
    // Makes one type-dialog recipe. The serial string "VT" clicks kVt first. The type entry is
    // then picked by its text, and the package entry is picked only when the package string is
    // non-empty. The three char pointers are captured by value, so they must outlive the recipe,
    // which the literals below do.
    const auto typeDialog = [](const char* serial, const char* type, const char* package) {
        return [=](GuiFixture& f, std::unique_ptr<WindowModel>& keep) -> WindowModel& {
            auto dlg = std::make_unique<CType>(f.main);
            dlg->Open();
            if (std::string(serial) == "VT") dlg->Click(kVt);
            PickEntry(*dlg, kIcType, type);
            if (*package) PickEntry(*dlg, kPackage, package);
            // Ownership moves into keep before the return. The returned reference therefore points
            // at the object keep owns, not at the moved-from dlg.
            keep = std::move(dlg);
            return *keep;
        };
    };
    return {
        {"main after a run",
         [](GuiFixture& f, std::unique_ptr<WindowModel>&) -> WindowModel& {
             // Fills the fixture's main window with long message lines and wide field texts. The
             // window itself is returned, and keep stays empty.
             CMainDlg& m = f.main;
             m.AddMessageLine(texts::kStep3);
             m.AddMessageLine(
                 "H16 checksum=0x1FDB56,   Info checksum=0x0000C9,   Tav checksum=0x1FDC1F");
             // The three fields are left-aligned and padded to 20, 45 and 20 columns. With the
             // separating one and two spaces, the line is at least 20+1+45+2+20 = 88 characters.
             m.AddMessageLine(Format("%-20s %-45s  %-20s", "   ", "Pin1: P00/XIN", "Pin20: VDD"));
             m.SetText(main_ids::kTavChecksum, "0x 1FDC1F");
             m.SetText(main_ids::kChecksumDetail, "KR3579LQ032");
             m.SetText(main_ids::kCounter, "PASS: 99999 pcs / FAIL: 99999 pcs");
             return m;
         }},
        {"IC Type KR3579 LQ032", typeDialog("KR", "KR3579", "LQ032")},
        {"IC Type KR3547 SP020", typeDialog("KR", "KR3547", "SP020")},
        {"IC Type VT8372", typeDialog("VT", "VT8372", "")},
        {"Security VT",
         [](GuiFixture& f, std::unique_ptr<WindowModel>& keep) -> WindowModel& {
             f.settings.ProductName = "VT8372";
             f.settings.gTypeCfg = 0x52;  // every key row
             // This state sets ProductName and gTypeCfg and opens over the type dialog. The two
             // states below set gDeviceType instead and open beside the main window.
             keep = std::make_unique<CSecurity>(f.main, CSecurity::Placement::OverTypeDialog);
             keep->Open();
             return *keep;
         }},
        {"Security KR",
         [](GuiFixture& f, std::unique_ptr<WindowModel>& keep) -> WindowModel& {
             f.settings.gDeviceType = 0x05;
             f.settings.ProductName = "KR3548";
             keep = std::make_unique<CSecurity>(f.main, CSecurity::Placement::BesideMainWindow);
             keep->Open();
             return *keep;
         }},
        {"Security KR without settings",
         [](GuiFixture& f, std::unique_ptr<WindowModel>& keep) -> WindowModel& {
             f.settings.gDeviceType = 0x07;
             f.settings.ProductName = "KR3579";
             keep = std::make_unique<CSecurity>(f.main, CSecurity::Placement::BesideMainWindow);
             keep->Open();
             return *keep;
         }},
        {"Project with its password edit",
         [](GuiFixture& f, std::unique_ptr<WindowModel>& keep) -> WindowModel& {
             // The main window's checksum fields are filled before the project dialog is made and
             // opened.
             f.main.SetText(main_ids::kChecksumDetail, "KR3579LQ032");
             f.main.SetText(main_ids::kTavChecksum, "0x 1FDC1F");
             keep = std::make_unique<CPrj>(f.main);
             keep->Open();
             // Open alone is not relied on here; the password edit is shown explicitly afterwards.
             keep->Show(project_ids::kPassword, true);
             return *keep;
         }},
        {"Read IC KR3579",
         [](GuiFixture& f, std::unique_ptr<WindowModel>& keep) -> WindowModel& {
             f.settings.gDeviceType = 7;
             f.settings.ProductName = "KR3579";
             // The NVM file below is 0x4000 = 16384 bytes, the same as gRomSize. The info file is
             // 256 bytes. Both files are filled with 0xFF.
             f.settings.gRomSize = 0x4000;
             WriteFile(f.dir / "User" / "iChipNVM.BIN", std::string(0x4000, '\xFF'));
             WriteFile(f.dir / "User" / "iChipInfo.BIN", std::string(256, '\xFF'));
             // Unlike the other dialogs, the read dialog is built from the settings, op and the
             // User folder rather than from the main window.
             keep = std::make_unique<CReadDlg>(f.settings, f.op, f.dir / "User");
             keep->Open();
             return *keep;
         }},
        {"Option",
         [](GuiFixture& f, std::unique_ptr<WindowModel>& keep) -> WindowModel& {
             keep = std::make_unique<COption>(f.main);
             keep->Open();
             return *keep;
         }},
        {"Tester",
         [](GuiFixture& f, std::unique_ptr<WindowModel>& keep) -> WindowModel& {
             keep = std::make_unique<CTester>(f.main);
             keep->Open();
             return *keep;
         }},
        {"About",
         [](GuiFixture&, std::unique_ptr<WindowModel>& keep) -> WindowModel& {
             // About is the only dialog that is made without a call to Open.
             keep = std::make_unique<CAboutDlg>(
                 "Qt 6.4.2, libusb 1.0.26",
                 "/srv/production/line-3/station-2/tavwriter-working-folder");
             return *keep;
         }},
    };
}

// The application font at a multiple of its size, for the life of the object.
class ScaledFont {
  public:
    // saved_ is copied in the initialiser, before the scaled font is installed, so the destructor
    // can put it back. For example, a factor of 1.5 turns a 10-point font into 15 points.
    explicit ScaledFont(double factor) : saved_(QApplication::font()) {
        QFont f = saved_;
        f.setPointSizeF(saved_.pointSizeF() * factor);
        QApplication::setFont(f);
    }
    ~ScaledFont() { QApplication::setFont(saved_); }
    // Copying is deleted so that only one object puts back a given saved font. Nested objects
    // unwind in reverse order and end with the first font.
    ScaledFont(const ScaledFont&) = delete;
    ScaledFont& operator=(const ScaledFont&) = delete;

  private:
    QFont saved_;
};

}  // namespace tav::test
