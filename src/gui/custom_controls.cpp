/*
 * Keeps one program-wide table from a (template id, control id) pair to the factory for that
 * control's own widget; registering a pair again replaces its factory.
 */
#include "gui/custom_controls.h"

#include <map>
#include <utility>

namespace tav::gui {

namespace {
std::map<std::pair<int, int>, CustomFactory>& Registry() {
    static std::map<std::pair<int, int>, CustomFactory> registry;
    return registry;
}
}  // namespace

void RegisterCustomControl(int templateId, int controlId, CustomFactory factory) {
    Registry()[{templateId, controlId}] = std::move(factory);
}

CustomFactory FindCustomControl(int templateId, int controlId) {
    auto it = Registry().find({templateId, controlId});
    // find rather than operator[], so asking for an unregistered pair returns an empty factory and
    // adds no entry.
    return it == Registry().end() ? CustomFactory{} : it->second;
}

}  // namespace tav::gui
