// The fair yardstick of the start-up benchmark: a window of the same widgets as the main
// window (a tool bar of text actions, a tree, a table of text of the key table's size, a status
// bar), with none of the program's own code, so that what a window with text costs is paid by
// both sides.

#include "app/StartupProbe.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

namespace {

constexpr int Rows = 512;
constexpr int Columns = 4;

class TextTable : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : Rows; }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : Columns;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0:
            return QStringLiteral("01%1000000").arg(index.row(), 6, 16, QChar(u'0')).toUpper();
        case 1:
            return QStringLiteral("Stanar %1").arg(index.row() + 1);
        case 2:
            return index.row() % 251;
        default:
            return QStringLiteral("Aktivan");
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const char* const titles[Columns] = {"ID ključa", "Vlasnik", "Stan", "Status"};
        return QString::fromUtf8(titles[section]);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1054, 660);

    QToolBar* toolBar = window.addToolBar(QStringLiteral("Komande"));
    for (const char* text : {"Poveži", "Prekini", "Podešavanja", "Identifikacija", "Master",
                             "Lozinka", "Novi ključ", "Izmeni", "Obriši", "Učitaj", "Štampaj"})
        toolBar->addAction(QString::fromUtf8(text));

    auto* content = new QWidget(&window);
    auto* layout = new QHBoxLayout(content);
    auto* tree = new QTreeWidget(content);
    tree->setHeaderHidden(true);
    auto* device = new QTreeWidgetItem(tree, {QStringLiteral("Uređaj")});
    for (const char* line : {"Model", "Firmware", "Identifikacija", "Ključevi", "Master ključevi"})
        new QTreeWidgetItem(device, {QString::fromUtf8(line)});
    tree->expandAll();
    layout->addWidget(tree);
    TextTable model;
    auto* table = new QTableView(content);
    table->setModel(&model);
    layout->addWidget(table, 1);
    window.setCentralWidget(content);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Uređaj nije povezan")));

    window.show();
    StartupProbe::watch(window);
    return app.exec();
}
