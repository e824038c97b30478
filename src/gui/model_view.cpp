#include "gui/model_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QtMath>
#include <algorithm>

#include "gui/custom_controls.h"
#include "gui/picture_file.h"
#include "gui/skin_button.h"

namespace tav::gui {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QColor Rgb(std::uint32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool IsPictureFile(const std::string& name) {
    return name.size() > 4 && (name.ends_with(".bmp") || name.ends_with(".png"));
}

bool TakesFocus(ControlKind kind) {
    switch (kind) {
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::Radio:
        case ControlKind::Edit:
        case ControlKind::ComboBox:
        case ControlKind::ListBox:
        case ControlKind::ListView:
            return true;
        default:
            return false;
    }
}

// A report list's columns: each as wide as its widest text, and together as wide as the list
// when they fit in it, so that every column shows and none leaves the list's end empty.
void FitColumns(QTreeWidget& view) {
    QHeaderView* header = view.header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    int needed = 0;
    for (int col = 0; col < view.columnCount(); ++col) {
        view.resizeColumnToContents(col);
        needed += view.columnWidth(col);
    }
    const int room = view.viewport()->width();
    const int columns = view.columnCount();
    if (columns == 0 || needed >= room) return;
    // The room left over is shared out; no column gets narrower than its text.
    const int extra = room - needed;
    for (int col = 0; col < columns; ++col)
        view.setColumnWidth(
            col, view.columnWidth(col) + extra / columns + (col < extra % columns ? 1 : 0));
}

// A list line as shown: blanks at its end take room and show nothing.
QString Shown(const std::string& line) {
    QString shown = Q(line);
    while (shown.endsWith(' ')) shown.chop(1);
    return shown;
}

// A list line with the note the model keeps beside it (a failed piece's number and time),
// which stands in front of it.
QString Shown(const Control& c, std::size_t i) {
    const bool note = i < c.details.size() && !c.details[i].empty();
    return note ? Q(c.details[i]) + QStringLiteral("  ") + Shown(c.entries[i])
                : Shown(c.entries[i]);
}

// A list line in the colour the model gives it, in bold, its note also as its tooltip.
void Dress(QListWidgetItem& item, const Control& c, std::size_t i) {
    const std::uint32_t colour = i < c.rowColours.size() ? c.rowColours[i] : 0;
    if (colour != 0) {
        item.setForeground(Rgb(colour));
        QFont bold = item.font();
        bold.setBold(true);
        item.setFont(bold);
    }
    if (i < c.details.size() && !c.details[i].empty()) item.setToolTip(Q(c.details[i]));
}

// A selected line of its own colour (the newest line is always selected) shows that colour
// as its bar, with white text, so that a failure stays red when it is the newest line.
class LineColours : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant brush = index.data(Qt::ForegroundRole);
        if (!brush.isValid()) return;
        option->palette.setBrush(QPalette::Highlight, brush.value<QBrush>());
        option->palette.setColor(QPalette::HighlightedText, Qt::white);
    }
};

// The count of characters typed against the characters needed.
QString LengthText(const Control& c) {
    const auto typed = static_cast<int>(c.text.size());
    if (c.lengthMin == c.lengthMax) return QStringLiteral("%1 / %2").arg(typed).arg(c.lengthMax);
    return QStringLiteral("%1 / %2-%3").arg(typed).arg(c.lengthMin).arg(c.lengthMax);
}

struct Placed {
    QRect rect;
    QWidget* widget;
};

// Reading order of a window: columns first (a vertical line that crosses no control splits
// the window into columns, read left to right), then rows within a column, recursively.
void ReadingOrder(std::vector<Placed> items, std::vector<QWidget*>& out) {
    if (items.size() <= 1) {
        for (const Placed& p : items) out.push_back(p.widget);
        return;
    }
    for (bool vertical : {true, false}) {
        const auto start = [vertical](const Placed& p) {
            return vertical ? p.rect.left() : p.rect.top();
        };
        const auto end = [vertical](const Placed& p) {
            return vertical ? p.rect.left() + p.rect.width() : p.rect.top() + p.rect.height();
        };
        std::stable_sort(items.begin(), items.end(),
                         [&](const Placed& a, const Placed& b) { return start(a) < start(b); });
        std::vector<std::vector<Placed>> bands(1);
        int reach = end(items.front());
        bands.back().push_back(items.front());
        for (std::size_t i = 1; i < items.size(); ++i) {
            if (start(items[i]) >= reach) bands.emplace_back();
            bands.back().push_back(items[i]);
            reach = std::max(reach, end(items[i]));
        }
        if (bands.size() > 1) {
            for (auto& band : bands) ReadingOrder(std::move(band), out);
            return;
        }
    }
    // Overlapping controls: top to bottom, then left to right.
    std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) {
        return std::pair(a.rect.top(), a.rect.left()) < std::pair(b.rect.top(), b.rect.left());
    });
    for (const Placed& p : items) out.push_back(p.widget);
}

}  // namespace

QPointF ModelView::DialogUnit(const QFont& font) {
    // Dialog units: a quarter of the average character width, an eighth of the height.
    const QFontMetricsF metrics(font);
    const qreal average = metrics.horizontalAdvance(QStringLiteral(
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                          52.0;
    return {average / 4.0, metrics.height() / 8.0};
}

ModelView::ModelView(WindowModel& model, std::filesystem::path pictureFolder, QWidget* parent)
    : QWidget(parent), model_(model), pictureFolder_(std::move(pictureFolder)) {
    unit_ = DialogUnit(font());
    setFixedSize(SizeFor());
    if (const auto colour = model_.BackgroundColour()) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Rgb(*colour));
        setPalette(palette);
        setAutoFillBackground(true);
    }
    // Group boxes first, so that they lie behind the controls inside them.
    for (const Control& c : model_.Controls())
        if (c.kind == ControlKind::GroupBox) widgets_[c.id] = Create(c);
    for (const Control& c : model_.Controls())
        if (c.kind != ControlKind::GroupBox) widgets_[c.id] = Create(c);
    for (const Control& c : model_.Controls()) Decorate(c, widgets_[c.id]);
    for (const Control& c : model_.Controls()) AddKeys(c);
    ChooseMnemonics();
    SetTabOrder();
    Sync();
    ShareCaptionSizes();
}

void ModelView::Place(const Control& control, QWidget* widget) {
    // Each control's font is set from the view's, so that a view laid out again for a zoom
    // or a new size shows every text at the new size.
    QFont f = font();
    if (control.fixedPitch) {
        const qreal points = f.pointSizeF();
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPointSizeF(points);
    }
    f.setPointSizeF(f.pointSizeF() * control.fontScale);
    if (control.bold) f.setBold(true);
    widget->setFont(f);
    const DialogRect& r = control.rect;
    // Both edges rounded, so that controls that touch in dialog units never cover each other.
    const int left = qRound(r.x * unit_.x()), top = qRound(r.y * unit_.y());
    widget->setGeometry(origin_.x() + left, origin_.y() + top,
                        qRound((r.x + r.width) * unit_.x()) - left,
                        qRound((r.y + r.height) * unit_.y()) - top);
}

void ModelView::Decorate(const Control& control, QWidget* widget) {
    Place(control, widget);
    widget->setAccessibleName(AccessibleName(control));
    if (control.labelFor != 0)
        if (auto* label = qobject_cast<QLabel*>(widget))
            label->setBuddy(WidgetFor(control.labelFor));
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // Enter presses the focused button only (below), never a default button.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    if (TakesFocus(control.kind)) widget->installEventFilter(this);
    if (control.kind == ControlKind::Edit && control.password) AddSecretParts(control, widget);
}

QString ModelView::AccessibleName(const Control& c) const {
    QString name = Q(c.accessibleName);
    if (name.isEmpty()) name = Q(c.caption).simplified();
    if (name.isEmpty()) name = Q(c.tooltip);
    if (name.isEmpty())
        for (const Control& other : model_.Controls())
            if (other.labelFor == c.id) name = Q(other.caption).simplified();
    return name;
}

void ModelView::AddSecretParts(const Control& control, QWidget* widget) {
    auto* edit = qobject_cast<QLineEdit*>(widget);
    if (!edit) return;
    const int id = control.id;
    const QString name = edit->accessibleName();
    // A switch inside the edit's right end shows what was typed; the edit stays masked until
    // the operator asks.
    auto* reveal = new QToolButton(edit);
    reveal->setText(tr("Show"));
    reveal->setCheckable(true);
    reveal->setCursor(Qt::ArrowCursor);
    reveal->setAutoRaise(true);
    reveal->setAccessibleName(tr("Show %1").arg(name));
    reveal->setToolTip(tr("Show the typed digits"));
    connect(reveal, &QToolButton::toggled, this, [this, id, reveal](bool shown) {
        reveal->setText(shown ? tr("Hide") : tr("Show"));
        reveal->setToolTip(shown ? tr("Hide the typed digits") : tr("Show the typed digits"));
        SyncOne(model_.Ctl(id), WidgetFor(id));
    });
    reveal_[id] = reveal;
    if (control.lengthMax <= 0) return;
    // The count of digits typed against the digits needed, right of the edit.
    auto* count = new QLabel(this);
    count->setAccessibleName(tr("%1 digits").arg(name));
    count->setStyleSheet(QStringLiteral("color:#404040;"));
    lengths_[id] = count;
    PlaceSecretParts(control);
}

void ModelView::PlaceSecretParts(const Control& control) {
    auto* edit = qobject_cast<QLineEdit*>(WidgetFor(control.id));
    QToolButton* reveal = RevealFor(control.id);
    if (!edit || !reveal) return;
    const QFontMetricsF metrics(reveal->font());
    const int width = qCeil(std::max(metrics.horizontalAdvance(tr("Show")),
                                     metrics.horizontalAdvance(tr("Hide")))) +
                      12;
    reveal->setGeometry(edit->width() - width - 2, 2, width, edit->height() - 4);
    edit->setTextMargins(0, 0, width + 2, 0);
    if (QLabel* count = LengthFor(control.id)) {
        const DialogRect& r = control.rect;
        count->setGeometry(origin_.x() + qRound((r.x + r.width + 4) * unit_.x()),
                           origin_.y() + qRound(r.y * unit_.y()), qRound(40 * unit_.x()),
                           qRound(r.height * unit_.y()));
    }
}

void ModelView::AddKeys(const Control& control) {
    const int id = control.id;
    for (const std::string& key : control.keys) {
        // Window-wide; an edit that takes the key as text keeps it.
        auto* shortcut = new QShortcut(QKeySequence(Q(key)), this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);  // a key held down presses once
        connect(shortcut, &QShortcut::activated, this, [this, id] { model_.Click(id); });
    }
}

void ModelView::SetTabOrder() {
    std::vector<Placed> items;
    for (const Control& c : model_.Controls())
        if (TakesFocus(c.kind)) items.push_back({WidgetFor(c.id)->geometry(), WidgetFor(c.id)});
    std::vector<QWidget*> order;
    ReadingOrder(std::move(items), order);
    for (QWidget* w : order) {
        tabOrder_.push_back(w);
        for (const auto& [id, reveal] : reveal_)
            if (WidgetFor(id) == w) tabOrder_.push_back(reveal);
    }
    for (std::size_t i = 1; i < tabOrder_.size(); ++i)
        QWidget::setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
}

void ModelView::ShareCaptionSizes() {
    // Picture buttons of one row show their captions at one size: the largest that fits
    // every one of them, so that no caption of a row stands out for a pixel of width.
    std::map<std::pair<int, int>, std::vector<SkinButton*>> rows;
    for (const auto& [id, widget] : widgets_)
        if (auto* skin = qobject_cast<SkinButton*>(widget); skin && skin->HasGlyph())
            rows[{skin->y(), skin->height()}].push_back(skin);
    for (auto& [size, buttons] : rows) {
        qreal points = buttons.front()->FittingCaptionSize();
        for (SkinButton* b : buttons) points = std::min(points, b->FittingCaptionSize());
        for (SkinButton* b : buttons) b->SetCaptionPointSize(points);
    }
}

bool ModelView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter in a one-line edit presses the window's default button, as in any dialog.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && qobject_cast<QLineEdit*>(watched) && !(key->modifiers() & ~Qt::KeypadModifier)) {
        const int id = model_.DefaultButton();
        if (id != 0 && model_.Has(id) && model_.Ctl(id).visible && model_.Ctl(id).enabled) {
            model_.Click(id);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || key->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (button->isEnabled()) button->click();
        return true;
    }
    if (!qobject_cast<QRadioButton*>(watched)) return QWidget::eventFilter(watched, event);
    for (const auto& [id, widget] : widgets_) {
        if (widget != watched) continue;
        switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up:
                return MoveInRadioGroup(id, -1);
            case Qt::Key_Right:
            case Qt::Key_Down:
                return MoveInRadioGroup(id, +1);
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ModelView::MoveInRadioGroup(int id, int step) {
    // The radios of the group in the order they are visited, the usable ones only.
    const int group = model_.Ctl(id).group;
    std::vector<int> radios;
    for (QWidget* w : tabOrder_)
        for (const Control& c : model_.Controls())
            if (WidgetFor(c.id) == w && c.kind == ControlKind::Radio && c.group == group &&
                ((c.visible && c.enabled) || c.id == id))
                radios.push_back(c.id);
    const auto at = std::find(radios.begin(), radios.end(), id);
    if (radios.size() < 2 || at == radios.end()) return true;
    const auto n = static_cast<int>(radios.size());
    const int next = radios[((at - radios.begin()) + step + n) % n];
    WidgetFor(next)->setFocus(Qt::TabFocusReason);
    model_.Click(next);
    return true;
}

void ModelView::ChooseMnemonics() {
    // A dialog's buttons: Alt and a letter of the caption, each letter once, first letters
    // first.  The main window's steps have keys of their own.
    if (model_.DefaultButton() == 0) return;
    QString used;
    std::vector<const Control*> buttons;
    for (const Control& c : model_.Controls())
        if (c.kind == ControlKind::Button && qobject_cast<QPushButton*>(WidgetFor(c.id)) &&
            !c.caption.empty())
            buttons.push_back(&c);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Control* c : buttons) {
            if (mnemonics_.count(c->id)) continue;
            const QString caption = Q(c->caption);
            for (qsizetype i = 0; i < caption.size(); ++i) {
                const QChar letter = caption[i].toLower();
                if (!letter.isLetterOrNumber() || used.contains(letter)) continue;
                if (pass == 0 && i != 0 && caption[i - 1] != ' ') continue;  // word starts first
                used += letter;
                mnemonics_[c->id] = static_cast<int>(i);
                break;
            }
        }
    }
}

QString ModelView::WithMnemonic(const Control& c) const {
    QString caption = Q(c.caption);
    caption.replace('&', QStringLiteral("&&"));
    const auto at = mnemonics_.find(c.id);
    if (at == mnemonics_.end() || Q(c.caption).contains('&')) return caption;
    return caption.insert(at->second, '&');
}

ModelView::~ModelView() = default;

QSize ModelView::SizeFor() const {
    return {qRound(model_.WidthDlu() * unit_.x()), qRound(model_.HeightDlu() * unit_.y())};
}

QFont ModelView::InheritedFont() const {
    // The application's font, zoomed: read here at once, before it has reached every window.
    return QApplication::font();
}

QSize ModelView::NaturalSize() const {
    const QPointF unit = DialogUnit(InheritedFont());
    return {qRound(model_.WidthDlu() * unit.x()), qRound(model_.HeightDlu() * unit.y())};
}

QSize ModelView::sizeHint() const {
    return growable_ ? NaturalSize() : SizeFor();
}

QSize ModelView::minimumSizeHint() const {
    return sizeHint();
}

void ModelView::SetGrowable(bool growable) {
    growable_ = growable;
    Relayout();
}

void ModelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (growable_ && !placing_) Relayout();
}

void ModelView::Relayout() {
    if (placing_) return;
    placing_ = true;
    if (growable_) {
        // The largest scale at which the whole layout fits, the rest of the room shared out
        // evenly around it.
        const QFont inherited = InheritedFont();
        const QPointF unit = DialogUnit(inherited);
        const QSize natural = NaturalSize();
        setMinimumSize(natural);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        scale_ = std::max(1.0, std::min(width() / static_cast<double>(natural.width()),
                                        height() / static_cast<double>(natural.height())));
        QFont scaled = inherited;
        scaled.setPointSizeF(inherited.pointSizeF() * scale_);
        setFont(scaled);
        unit_ = unit * scale_;
        const QSize used = SizeFor();
        origin_ = QPoint(std::max(0, (width() - used.width()) / 2),
                         std::max(0, (height() - used.height()) / 2));
    } else {
        scale_ = 1.0;
        origin_ = QPoint();
        unit_ = DialogUnit(font());
        setFixedSize(SizeFor());
    }
    for (const Control& c : model_.Controls()) {
        QWidget* widget = WidgetFor(c.id);
        if (!widget) continue;
        Place(c, widget);
        PlaceSecretParts(c);
        // A picture is scaled again for its new size.
        if (c.kind == ControlKind::Picture) widget->setProperty("picture", QVariant());
    }
    Sync();
    ShareCaptionSizes();
    updateGeometry();
    update();
    placing_ = false;
}

void ModelView::paintEvent(QPaintEvent*) {
    // The window's own artwork, stretched over it; without it the background colour shows.
    const QPixmap picture = Picture(model_.BackgroundPicture());
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), picture);
}

QWidget* ModelView::WidgetFor(int id) const {
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

QToolButton* ModelView::RevealFor(int id) const {
    auto it = reveal_.find(id);
    return it == reveal_.end() ? nullptr : it->second;
}

QLabel* ModelView::LengthFor(int id) const {
    auto it = lengths_.find(id);
    return it == lengths_.end() ? nullptr : it->second;
}

QPixmap ModelView::Picture(const std::string& name) const {
    if (name.empty()) return {};
    auto cached = pictures_.find(name);
    if (cached != pictures_.end()) return cached->second;
    QPixmap pixmap;
    const QString file =
        PictureFile(pictureFolder_, QCoreApplication::applicationDirPath().toStdString(), name);
    if (!file.isEmpty()) pixmap.load(file);
    pictures_[name] = pixmap;
    return pixmap;  // a missing file leaves the picture empty, nothing reported
}

QWidget* ModelView::Create(const Control& c) {
    const int id = c.id;
    if (auto factory = FindCustomControl(model_.TemplateId(), id)) return factory(model_, c, this);
    switch (c.kind) {
        case ControlKind::Button: {
            if (!c.picture.empty() && !IsPictureFile(c.picture)) {
                auto* button = new SkinButton(Q(c.picture), Q(c.caption), this);
                connect(button, &QAbstractButton::clicked, this, [this, id] { model_.Click(id); });
                return button;
            }
            auto* button = new QPushButton(Q(c.caption), this);
            connect(button, &QPushButton::clicked, this, [this, id] { model_.Click(id); });
            return button;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(Q(c.caption), this);
            connect(box, &QCheckBox::clicked, this, [this, id] { model_.Click(id); });
            return box;
        }
        case ControlKind::Radio: {
            auto* radio = new QRadioButton(Q(c.caption), this);
            radio->setAutoExclusive(false);  // the model keeps the group
            connect(radio, &QRadioButton::clicked, this, [this, id] { model_.Click(id); });
            return radio;
        }
        case ControlKind::Edit: {
            if (c.multiline) {
                auto* edit = new QPlainTextEdit(this);
                connect(edit, &QPlainTextEdit::textChanged, this, [this, id, edit] {
                    if (!syncing_) model_.Type(id, edit->toPlainText().toStdString());
                });
                return edit;
            }
            auto* edit = new QLineEdit(this);
            connect(edit, &QLineEdit::textEdited, this,
                    [this, id](const QString& text) { model_.Type(id, text.toStdString()); });
            return edit;
        }
        case ControlKind::Static: {
            auto* label = new QLabel(this);
            label->setWordWrap(c.multiline);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            return label;
        }
        case ControlKind::ComboBox: {
            auto* combo = new QComboBox(this);
            connect(combo, &QComboBox::activated, this,
                    [this, id](int index) { model_.Select(id, index); });
            return combo;
        }
        case ControlKind::ListBox: {
            auto* list = new QListWidget(this);
            // Long lines scroll sideways rather than losing their ends.
            list->setTextElideMode(Qt::ElideNone);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            // A list with the focus says so with a frame that shows from a step away.
            list->setStyleSheet(
                QStringLiteral("QListWidget{border:1px solid #8a8a8a;}"
                               "QListWidget:focus{border:2px solid #1d5fd0;}"));
            list->setItemDelegate(new LineColours(list));
            connect(list, &QListWidget::currentRowChanged, this, [this, id](int row) {
                if (!syncing_) model_.Select(id, row);
            });
            return list;
        }
        case ControlKind::ListView: {
            auto* view = new QTreeWidget(this);
            view->setRootIsDecorated(false);
            view->setHeaderHidden(c.caption.empty());
            if (!c.caption.empty()) {
                QStringList headers = Q(c.caption).split('\t');
                view->setColumnCount(static_cast<int>(headers.size()));
                view->setHeaderLabels(headers);
            }
            connect(view, &QTreeWidget::currentItemChanged, this, [this, id, view] {
                if (!syncing_) model_.Select(id, view->currentIndex().row());
            });
            return view;
        }
        case ControlKind::Progress: {
            auto* bar = new QProgressBar(this);
            bar->setRange(0, 100);
            bar->setTextVisible(false);
            return bar;
        }
        case ControlKind::Picture: {
            auto* label = new QLabel(this);
            label->setAlignment(Qt::AlignCenter);
            return label;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(Q(c.caption), this);
        case ControlKind::Custom:
            return new QWidget(this);
    }
    return new QWidget(this);
}

void ModelView::Sync() {
    syncing_ = true;
    for (const Control& c : model_.Controls())
        if (QWidget* widget = WidgetFor(c.id)) SyncOne(c, widget);
    syncing_ = false;
}

void ModelView::SyncOne(const Control& c, QWidget* widget) {
    // A label shows only with the control it names.
    const bool labelled =
        c.labelFor == 0 || !model_.Has(c.labelFor) || model_.Ctl(c.labelFor).visible;
    widget->setVisible(c.visible && labelled);
    widget->setEnabled(c.enabled);
    if (!c.tooltip.empty()) {
        // A button's keys are told in its tooltip.
        QStringList keys;
        for (const std::string& key : c.keys)
            keys << QKeySequence(Q(key)).toString(QKeySequence::NativeText);
        widget->setToolTip(keys.isEmpty() ? Q(c.tooltip)
                                          : tr("%1 (%2)").arg(Q(c.tooltip), keys.join(tr(" or "))));
    }
    const QString colourSheet = c.colour && c.kind != ControlKind::Progress
                                    ? QStringLiteral("color:%1;").arg(Rgb(c.colour).name())
                                    : QString();
    switch (c.kind) {
        case ControlKind::Button:
            if (auto* button = qobject_cast<QPushButton*>(widget)) {
                button->setText(WithMnemonic(c));
                if (IsPictureFile(c.picture)) {
                    // A small picture is an icon beside the caption; a large one is the
                    // button's whole face (and carries its caption itself).
                    const QPixmap pixmap = Picture(c.picture);
                    button->setIcon(pixmap);
                    const bool icon = pixmap.width() <= 32 && pixmap.height() <= 32;
                    const int side = widget->height() - 8;
                    button->setIconSize(icon ? QSize(side, side) : widget->size() - QSize(6, 6));
                    if (!pixmap.isNull() && !icon) button->setText({});
                }
            } else if (auto* skin = qobject_cast<SkinButton*>(widget)) {
                skin->setText(Q(c.caption));
            }
            break;
        case ControlKind::CheckBox:
            static_cast<QAbstractButton*>(widget)->setText(Q(c.caption));
            static_cast<QAbstractButton*>(widget)->setChecked(c.checked);
            widget->setStyleSheet(colourSheet);
            break;
        case ControlKind::Radio: {
            auto* button = static_cast<QAbstractButton*>(widget);
            button->setText(Q(c.caption));
            button->setChecked(c.checked);
            button->setStyleSheet(colourSheet);
            // A group is one Tab stop: its checked radio, or its first when none is.
            int stop = 0;
            for (const Control& other : model_.Controls()) {
                if (other.kind != ControlKind::Radio || other.group != c.group) continue;
                if (stop == 0 || other.checked) stop = other.id;
                if (other.checked) break;
            }
            button->setFocusPolicy(stop == c.id ? Qt::StrongFocus : Qt::ClickFocus);
            break;
        }
        case ControlKind::Edit:
            if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                if (line->text() != Q(c.text)) {
                    line->setText(Q(c.text));
                    // What the operator types is left as typed: only a text the window sets
                    // arrives here changed.
                    if (c.selectAll) line->setSelection(0, static_cast<int>(line->text().size()));
                }
                const QToolButton* reveal = RevealFor(c.id);
                const bool shown = reveal && reveal->isChecked();
                line->setEchoMode(c.password && !shown ? QLineEdit::Password : QLineEdit::Normal);
                line->setReadOnly(c.readOnly);
                if (QLabel* count = LengthFor(c.id)) {
                    count->setText(LengthText(c));
                    count->setVisible(c.visible);
                }
            } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
                if (text->toPlainText() != Q(c.text)) text->setPlainText(Q(c.text));
                text->setReadOnly(c.readOnly);
            }
            break;
        case ControlKind::Static: {
            auto* label = static_cast<QLabel*>(widget);
            label->setText(Q(c.text.empty() ? c.caption : c.text));
            label->setStyleSheet(colourSheet);
            break;
        }
        case ControlKind::ComboBox: {
            auto* combo = static_cast<QComboBox*>(widget);
            QStringList entries;
            for (std::size_t i = 0; i < c.entries.size(); ++i) {
                const bool detail = i < c.details.size() && !c.details[i].empty();
                entries << (detail ? Q(c.entries[i] + "  (" + c.details[i] + ")")
                                   : Q(c.entries[i]));
            }
            QStringList shown;
            for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
            if (shown != entries) {
                combo->clear();
                combo->addItems(entries);
            }
            combo->setCurrentIndex(c.selection);
            break;
        }
        case ControlKind::ListBox: {
            auto* list = static_cast<QListWidget*>(widget);
            const int have = list->count();
            const int want = static_cast<int>(c.entries.size());
            // The message list only grows: add the new lines; anything else is rebuilt.
            bool prefix = have <= want;
            if (prefix && have > 0)
                prefix =
                    list->item(have - 1)->text() == Shown(c, static_cast<std::size_t>(have - 1));
            const auto add = [&](std::size_t i) {
                auto* item = new QListWidgetItem(Shown(c, i), list);
                Dress(*item, c, i);
            };
            if (!prefix) {
                list->clear();
                for (std::size_t i = 0; i < c.entries.size(); ++i) add(i);
            } else {
                for (int i = have; i < want; ++i) add(static_cast<std::size_t>(i));
            }
            list->setCurrentRow(c.selection);
            if (c.selection >= 0) list->scrollToItem(list->item(c.selection));
            break;
        }
        case ControlKind::ListView: {
            auto* view = static_cast<QTreeWidget*>(widget);
            view->clear();
            for (std::size_t i = 0; i < c.entries.size(); ++i) {
                auto* item = new QTreeWidgetItem(Q(c.entries[i]).split('\t'));
                if (i < c.rowColours.size())
                    for (int col = 0; col < item->columnCount(); ++col)
                        item->setForeground(col, Rgb(c.rowColours[i]));
                view->addTopLevelItem(item);
            }
            FitColumns(*view);
            break;
        }
        case ControlKind::Progress: {
            auto* bar = static_cast<QProgressBar*>(widget);
            bar->setValue(c.position);
            // The bar's colour says how the run goes (red after a failure).
            const QString colour = Rgb(c.colour).name();
            if (bar->property("chunkColour").toString() != colour) {
                bar->setProperty("chunkColour", colour);
                bar->setStyleSheet(
                    QStringLiteral("QProgressBar{border:1px solid #8a8a8a;background:#f4f4f4;}"
                                   "QProgressBar::chunk{background-color:%1;}")
                        .arg(colour));
            }
            break;
        }
        case ControlKind::Picture: {
            auto* label = static_cast<QLabel*>(widget);
            if (label->property("picture").toString() == Q(c.picture)) break;
            label->setProperty("picture", Q(c.picture));
            const QPixmap pixmap = Picture(c.picture);
            if (pixmap.isNull())
                label->clear();
            else
                label->setPixmap(
                    pixmap.scaled(widget->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            break;
        }
        case ControlKind::GroupBox:
            static_cast<QGroupBox*>(widget)->setTitle(Q(c.caption));
            break;
        case ControlKind::Custom:
            if (auto* synced = dynamic_cast<ModelSynced*>(widget))
                synced->SyncFromModel();
            else
                widget->update();
            break;
    }
}

}  // namespace tav::gui
