/*
 * Supplies the read-back viewer's list control as a Qt table view registered with the generic
 * renderer. ReadTable adapts the CReadDlg model's Rows and Columns to Qt's item model and reads
 * each cell, colour and header on demand, so it holds no copy of the data. ReadList owns that
 * table. On each sync it rebuilds the table and reapplies column widths only when the model's
 * ListVersion has changed; otherwise it just repaints.
 */
#include "gui/read_views.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFontDatabase>
#include <QHeaderView>
#include <QTableView>

#include "gui/custom_controls.h"
#include "readback/read_dlg.h"

namespace tav::gui {

namespace {

QColor Rgb(std::uint32_t rgb) {
    // The colour is packed as 0xRRGGBB; for example 0x1E90FF gives red 30, green 144, blue 255.
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The rows of the viewer as a table; every cell is read from the window model when drawn.
class ReadTable : public QAbstractTableModel {
  public:
    explicit ReadTable(const CReadDlg& dialog) : dialog_(dialog) {}
    void Reset() {
        // Nothing changes between the two signals; they make attached views re-query counts, cells
        // and headers.
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        // The table is flat: a valid parent index has no children.
        return parent.isValid() ? 0 : static_cast<int>(dialog_.Rows().size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(dialog_.Columns().size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& row = dialog_.Rows()[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole: {
                const auto column = static_cast<std::size_t>(index.column());
                // A row with fewer cells than there are columns shows the missing ones empty.
                return column < row.cells.size() ? QString::fromStdString(row.cells[column])
                                                 : QString();
            }
            case Qt::ForegroundRole:
                // Foreground and background are per row, so every cell of a row shares its
                // colours.
                return Rgb(row.text);
            case Qt::BackgroundRole:
                return Rgb(row.back);
            default:
                return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        // The section indexes Columns directly, so this relies on the view asking only for
        // sections below columnCount.
        return QString::fromStdString(dialog_.Columns()[static_cast<std::size_t>(section)].header);
    }

  private:
    const CReadDlg& dialog_;
};

class ReadList : public QTableView, public ModelSynced {
  public:
    ReadList(const CReadDlg& dialog, QWidget* parent)
        : QTableView(parent), dialog_(dialog), table_(dialog) {
        setModel(&table_);
        verticalHeader()->hide();
        // Each row is the fixed height of one line of the widget's font plus 4 pixels.
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        horizontalHeader()->setHighlightSections(false);
        // The columns keep the model's widths; the last one takes what room is left, so the
        // columns fill the list.
        horizontalHeader()->setStretchLastSection(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setShowGrid(false);
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        SyncFromModel();
    }
    void SyncFromModel() override {
        // version_ starts at -1 so the constructor's first sync rebuilds the table, unless the
        // model itself reports -1. Only a new ListVersion resets the model, which also resets the
        // column widths, so the widths are applied again afterwards.
        if (version_ != dialog_.ListVersion()) {
            version_ = dialog_.ListVersion();
            table_.Reset();
            for (std::size_t i = 0; i < dialog_.Columns().size(); ++i)
                setColumnWidth(static_cast<int>(i), dialog_.Columns()[i].width);
        }
        // The repaint happens on every sync, so cell or colour changes that do not bump the
        // version still show.
        viewport()->update();
    }

  private:
    const CReadDlg& dialog_;
    ReadTable table_;
    int version_ = -1;
};

}  // namespace

void RegisterReadViews() {
    RegisterCustomControl(read_ids::kTemplate, read_ids::kList,
                          [](WindowModel& model, const Control&, QWidget* parent) -> QWidget* {
                              // The static_cast relies on every model built from
                              // read_ids::kTemplate being a CReadDlg.
                              return new ReadList(static_cast<CReadDlg&>(model), parent);
                          });
}

}  // namespace tav::gui
