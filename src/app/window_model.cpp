/*
 * Holds a window's controls in the order they were added and carries out what the operator does to
 * them. Click, Type and Select find the control by id and ignore it when it is disabled (Click
 * also ignores it when hidden). They then change its state, call the change listener and only then
 * the matching virtual handler, so a handler already sees the new state. The Set helpers change
 * one field and notify without running a handler. EndDialog marks the modal run finished with its
 * result.
 */
#include "app/window_model.h"

#include <stdexcept>
#include <string>

namespace tav {

WindowModel::WindowModel(int templateId, std::string caption, int widthDlu, int heightDlu)
    : templateId_(templateId), caption_(std::move(caption)), width_(widthDlu), height_(heightDlu) {}

// Returns a reference into the vector, which a later Add may invalidate when the vector grows.
Control& WindowModel::Add(Control control) {
    controls_.push_back(std::move(control));
    return controls_.back();
}

// Linear search where the first control with the id wins, so a duplicate id after it can never be
// reached.
Control& WindowModel::Ctl(int id) {
    for (Control& c : controls_)
        if (c.id == id) return c;
    throw std::out_of_range("no control " + std::to_string(id) + " in " + caption_);
}

const Control& WindowModel::Ctl(int id) const {
    // Reuses the non-const lookup; the result goes back out as a const reference, so nothing is
    // changed through it.
    return const_cast<WindowModel*>(this)->Ctl(id);
}

bool WindowModel::Has(int id) const {
    for (const Control& c : controls_)
        if (c.id == id) return true;
    return false;
}

void WindowModel::Click(int id) {
    Control& c = Ctl(id);
    if (!c.visible || !c.enabled) return;
    if (c.kind == ControlKind::CheckBox) {
        c.checked = !c.checked;
    } else if (c.kind == ControlKind::Radio) {
        for (Control& other : controls_)
            if (other.kind == ControlKind::Radio && other.group == c.group) other.checked = false;
        // The loop also cleared the clicked button, since it shares its group, so it is checked
        // again here.
        Ctl(id).checked = true;
    }
    NotifyChanged();
    OnCommand(id);
}

void WindowModel::Type(int id, const std::string& text) {
    Control& c = Ctl(id);
    if (!c.enabled) return;
    c.text = text;
    NotifyChanged();
    OnEditChange(id);
}

void WindowModel::Select(int id, int index) {
    Control& c = Ctl(id);
    if (!c.enabled) return;
    // Accepts -1 (no selection) up to the last entry; with 3 entries, -1..2 pass and 3 is dropped
    // without a handler call.
    if (index < -1 || index >= static_cast<int>(c.entries.size())) return;
    c.selection = index;
    NotifyChanged();
    OnSelectionChange(id);
}

void WindowModel::EndDialog(int result) {
    ended_ = true;
    result_ = result;
    NotifyChanged();
}

void WindowModel::NotifyChanged() {
    if (changed_) changed_();
}

void WindowModel::SetText(int id, const std::string& text) {
    Ctl(id).text = text;
    NotifyChanged();
}

void WindowModel::SetChecked(int id, bool checked) {
    Ctl(id).checked = checked;
    NotifyChanged();
}

void WindowModel::Show(int id, bool visible) {
    Ctl(id).visible = visible;
    NotifyChanged();
}

void WindowModel::Enable(int id, bool enabled) {
    Ctl(id).enabled = enabled;
    NotifyChanged();
}

void WindowModel::SetEntries(int id, std::vector<std::string> entries) {
    Control& c = Ctl(id);
    c.entries = std::move(entries);
    // A selection past the new list is cleared; selection 4 with 3 new entries becomes -1, while 1
    // stays 1.
    if (c.selection >= static_cast<int>(c.entries.size())) c.selection = -1;
    NotifyChanged();
}

void WindowModel::SetSelection(int id, int index) {
    Ctl(id).selection = index;
    NotifyChanged();
}

}  // namespace tav
