#include "gui/program_icon.h"

// The resource file is compiled into this static library; the linker keeps it only when it is
// initialised from code.
static void InitProgramResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(tavwriter);
        return true;
    }();
    (void)done;
}

namespace tav::gui {

QIcon ProgramIcon() {
    InitProgramResources();
    return QIcon(QStringLiteral(":/tavwriter.png"));
}

}  // namespace tav::gui
