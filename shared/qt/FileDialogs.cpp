#include "shared/qt/FileDialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

#include <algorithm>

namespace qz {

namespace {

// Wide enough for the four columns of a folder of recordings.
constexpr int kDialogWidth = 760;

// The columns of the dialog's file list, as the file-system model numbers them.
enum Column { NameColumn = 0, SizeColumn = 1, TypeColumn = 2, ChangedColumn = 3 };

// Qt writes a folder's type, and a file's last change in the system's locale, in English here;
// these two are given in Portuguese (Brazil). Everything else is the model's own.
class PortugueseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == TypeColumn && files->isDir(source)) return QStringLiteral("Pasta de arquivos");
        if (index.column() == ChangedColumn) {
            const QDateTime changed = files->lastModified(source);
            if (!changed.isValid()) return QString();
            return QLocale(QLocale::Portuguese, QLocale::Brazil)
                .toString(changed, QStringLiteral("dd/MM/yyyy HH:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void localiseFileDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new PortugueseFileColumns(&dialog));
    // Each column is as wide as its title and texts, so that neither a title nor a recording's
    // file name is cut; the last takes what is left.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(true);
        for (int c : { NameColumn, SizeColumn, TypeColumn })
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    // A fixed frame: the window manager offers no resizing edge, and the dialog no grip.
    dialog.setSizeGripEnabled(false);
    dialog.setFixedSize(std::max(dialog.sizeHint().width(), kDialogWidth), dialog.sizeHint().height());
}

} // namespace qz
