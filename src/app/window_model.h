#pragma once
// The model of one window: its controls, numbered as in the dialog template, and the handlers
// that act on them.  Front ends render the controls and forward what the operator does
// through Click, Type and Select; they never change the settings record themselves.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tav {

// Standard dialog results (as the frameworks number them).
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

enum class ControlKind {
    Button,    // push button (also the skinned picture buttons)
    CheckBox,  // check box; a click toggles it before the handler runs
    Radio,     // radio button; a click checks it and clears the others of its group
    Edit,      // single-line edit
    Static,    // text
    ComboBox,  // drop-down list
    ListBox,   // message list and other lists
    ListView,  // report-style list with coloured rows
    Progress,  // progress bar 0..100
    Picture,   // picture from a file
    GroupBox,  // frame with a caption
    Custom,    // painted by the front end (pin drawing, model name)
};

// Position in dialog units, as in the dialog template.
struct DialogRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Control {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    std::string caption;
    DialogRect rect;
    std::string tooltip;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    std::string text;                  // edit and static text
    std::vector<std::string> entries;  // combo box, list box and list view rows
    std::vector<std::string> details;  // combo box: a second text per entry, shown beside it
    int selection = -1;                // selected entry, -1 none
    int position = 0;                  // progress bar position
    std::string picture;               // picture file, relative to the working folder
    int group = 0;                     // radio group
    bool password = false;             // edit that hides what is typed
    bool multiline = false;            // edit or static with several lines
    bool readOnly = false;
    bool selectAll = false;    // edit: text the window sets shows selected, the cursor at its end
    std::uint32_t colour = 0;  // 0xRRGGBB text colour where the window sets one
    double fontScale = 1.0;    // larger text (checksum display, model name)
    bool bold = false;
    std::vector<std::uint32_t> rowColours;  // list view: text colour per row
    // What a screen reader calls the control; empty: its caption, else its tooltip, else the
    // text of the static that labels it.
    std::string accessibleName;
    int labelFor = 0;               // static: the control it names (an edit or a list)
    bool fixedPitch = false;        // text in a fixed-width font (lines aligned with blanks)
    std::vector<std::string> keys;  // keys that press this button anywhere in its window
    // Characters an edit's text needs (a count is shown beside secret edits); 0: no bound.
    int lengthMin = 0;
    int lengthMax = 0;
};

// Where a dialog opens: centred over the window that opens it, or at that window's top-left
// corner moved by (x, y) pixels.
struct DialogPosition {
    bool atOwnerCorner = false;
    int x = 0, y = 0;
};

// A control with its id, kind, caption and position; the other fields keep their defaults.
inline Control MakeControl(int id, ControlKind kind, std::string caption, DialogRect rect) {
    Control c;
    c.id = id;
    c.kind = kind;
    c.caption = std::move(caption);
    c.rect = rect;
    return c;
}

class WindowModel {
  public:
    WindowModel(int templateId, std::string caption, int widthDlu, int heightDlu);
    virtual ~WindowModel() = default;
    WindowModel(const WindowModel&) = delete;
    WindowModel& operator=(const WindowModel&) = delete;

    int TemplateId() const { return templateId_; }
    const std::string& Caption() const { return caption_; }
    int WidthDlu() const { return width_; }
    int HeightDlu() const { return height_; }

    // The window's background colour (0xRRGGBB; none: the platform's), and a picture, relative
    // to the working folder, stretched over the whole window when it can be loaded.
    std::optional<std::uint32_t> BackgroundColour() const { return background_; }
    const std::string& BackgroundPicture() const { return backgroundPicture_; }

    const std::vector<Control>& Controls() const { return controls_; }
    // The control with this id; throws std::out_of_range for an unknown id.
    Control& Ctl(int id);
    const Control& Ctl(int id) const;
    bool Has(int id) const;

    // --- What the operator does (front ends and scripts call these) ---------------------
    // A button, check box or radio button is clicked.  A disabled or hidden control ignores it.
    void Click(int id);
    // The operator changes an edit's text.
    void Type(int id, const std::string& text);
    // The operator picks an entry of a combo box or list.
    void Select(int id, int index);
    // A command that has no control of its own (a menu entry, a command id).
    void Command(int id) { OnCommand(id); }
    // The window is opened (dialog initialisation) and closed by its frame (Escape, close box).
    virtual void Open() {}
    virtual void CloseByFrame() { EndDialog(2); }
    // Where the window places itself when it opens.
    virtual DialogPosition Position() const { return {}; }
    // The button that Enter in one of the window's edits presses (a dialog's OK); 0: none.
    virtual int DefaultButton() const { return Has(kIdOk) ? kIdOk : 0; }

    // --- Modal state -----------------------------------------------------------------------
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    void EndDialog(int result);
    void Reopen() { ended_ = false; }

    // --- Change notification ----------------------------------------------------------------
    // Called after any change of a control; the front end redraws.
    void SetChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }
    void NotifyChanged();

    // --- Helpers for handlers -----------------------------------------------------------------
    void SetText(int id, const std::string& text);
    const std::string& Text(int id) const { return Ctl(id).text; }
    void SetChecked(int id, bool checked);
    bool Checked(int id) const { return Ctl(id).checked; }
    void Show(int id, bool visible);
    void Enable(int id, bool enabled);
    void SetEntries(int id, std::vector<std::string> entries);
    void SetSelection(int id, int index);

  protected:
    Control& Add(Control control);
    void SetBackground(std::uint32_t colour, std::string picture = {}) {
        background_ = colour;
        backgroundPicture_ = std::move(picture);
    }
    // Handlers, one per control; the base does nothing.
    virtual void OnCommand(int /*id*/) {}
    virtual void OnEditChange(int /*id*/) {}
    virtual void OnSelectionChange(int /*id*/) {}

  private:
    int templateId_;
    std::string caption_;
    int width_, height_;
    std::vector<Control> controls_;
    std::optional<std::uint32_t> background_;
    std::string backgroundPicture_;
    std::function<void()> changed_;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace tav
