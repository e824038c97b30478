#include "gui/model_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "gui/custom_controls.h"
#include "gui/picture_file.h"
#include "gui/skin_button.h"

namespace tav::gui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

bool IsPictureFile(const std::string& name) {
    return name.size() > 4 && (name.ends_with(".bmp") || name.ends_with(".png"));
}

}  // namespace

QPointF ModelView::DialogUnit(const QFont& font) {
    // Dialog units: a quarter of the average character width, an eighth of the height.
    const QFontMetricsF metrics(font);
    const qreal average =
        metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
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
    for (auto& [id, widget] : widgets_) {
        const Control& control = model_.Ctl(id);
        if (control.fontScale != 1.0 || control.bold) {
            QFont f = widget->font();
            f.setPointSizeF(f.pointSizeF() * control.fontScale);
            f.setBold(control.bold);
            widget->setFont(f);
        }
        const DialogRect& r = control.rect;
        widget->setGeometry(qRound(r.x * unit_.x()), qRound(r.y * unit_.y()),
                            qRound(r.width * unit_.x()), qRound(r.height * unit_.y()));
    }
    Sync();
}

ModelView::~ModelView() = default;

QSize ModelView::SizeFor() const {
    return {qRound(model_.WidthDlu() * unit_.x()), qRound(model_.HeightDlu() * unit_.y())};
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
            const QColor colour = Rgb(c.colour);
            bar->setStyleSheet(QStringLiteral("QProgressBar{border:1px solid #8a8a8a;background:#f4f4f4;}"
                                              "QProgressBar::chunk{background-color:%1;}")
                                   .arg(colour.name()));
            return bar;
        }
        case ControlKind::Picture: {
            auto* label = new QLabel(this);
            label->setAlignment(Qt::AlignCenter);
            return label;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(Q(c.caption), this);
        case ControlKind::Custom: {
            if (auto factory = FindCustomControl(model_.TemplateId(), id))
                return factory(model_, c, this);
            return new QWidget(this);
        }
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
    widget->setVisible(c.visible);
    widget->setEnabled(c.enabled);
    if (!c.tooltip.empty()) widget->setToolTip(Q(c.tooltip));
    const QString colourSheet =
        c.colour && c.kind != ControlKind::Progress ? QStringLiteral("color:%1;").arg(Rgb(c.colour).name())
                                                    : QString();
    switch (c.kind) {
        case ControlKind::Button:
            if (auto* button = qobject_cast<QPushButton*>(widget)) {
                button->setText(Q(c.caption));
                if (IsPictureFile(c.picture)) {
                    const QPixmap pixmap = Picture(c.picture);
                    button->setIcon(pixmap);
                    button->setIconSize(widget->size() - QSize(6, 6));
                    if (!pixmap.isNull()) button->setText({});
                }
            } else if (auto* skin = qobject_cast<SkinButton*>(widget)) {
                skin->setText(Q(c.caption));
            }
            break;
        case ControlKind::CheckBox:
        case ControlKind::Radio: {
            auto* button = static_cast<QAbstractButton*>(widget);
            button->setText(Q(c.caption));
            button->setChecked(c.checked);
            button->setStyleSheet(colourSheet);
            break;
        }
        case ControlKind::Edit:
            if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                if (line->text() != Q(c.text)) line->setText(Q(c.text));
                line->setEchoMode(c.password ? QLineEdit::Password : QLineEdit::Normal);
                line->setReadOnly(c.readOnly);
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
            if (prefix && have > 0) prefix = list->item(have - 1)->text() == Q(c.entries[have - 1]);
            if (!prefix) {
                list->clear();
                for (const auto& e : c.entries) list->addItem(Q(e));
            } else {
                for (int i = have; i < want; ++i) list->addItem(Q(c.entries[i]));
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
            break;
        }
        case ControlKind::Progress:
            static_cast<QProgressBar*>(widget)->setValue(c.position);
            break;
        case ControlKind::Picture: {
            auto* label = static_cast<QLabel*>(widget);
            if (label->property("picture").toString() == Q(c.picture)) break;
            label->setProperty("picture", Q(c.picture));
            const QPixmap pixmap = Picture(c.picture);
            if (pixmap.isNull())
                label->clear();
            else
                label->setPixmap(pixmap.scaled(widget->size(), Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation));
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
