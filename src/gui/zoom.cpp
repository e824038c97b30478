/*
 * Keeps the current zoom percentage and the application font captured at the first ApplyZoom, and
 * always scales from that font.
 */
#include "gui/zoom.h"

#include <QApplication>
#include <QFont>
#include <optional>

namespace tav::gui {

namespace {

struct ZoomState {
    std::optional<QFont> startFont;  // the font at 100 %, taken at the first zoom
    int percent = 100;
};

ZoomState& State() {
    static ZoomState state;
    return state;
}

}  // namespace

void ApplyZoom(int percent) {
    ZoomState& state = State();
    if (!state.startFont) state.startFont = QApplication::font();
    QFont font = *state.startFont;
    // Example: a 10 pt start at 125 % gives 12.5 pt, and later zooms never compound.
    font.setPointSizeF(state.startFont->pointSizeF() * percent / 100.0);
    QApplication::setFont(font);
    state.percent = percent;
}

int CurrentZoom() {
    return State().percent;
}

}  // namespace tav::gui
