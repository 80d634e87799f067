#pragma once
#include "personnel/employee.h"
#include "store/data_module.h"

#include <QAbstractTableModel>
#include <QItemSelection>
#include <QSqlQueryModel>
#include <QStringList>
#include <QVector>

namespace mirelo::personnel {

// The employee grid (cxGrid2DBTableView1) over QryUser: the columns in view order, with the
// drawn columns (fingerprints, terminals, password) computed from sets loaded once per reload,
// never by a query per row.
class EmployeeGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColUserid,     // cxGrid2DBTableView1Column1
        ColCardnum,    // Column2
        ColName,       // Column3
        ColSex,        // Column4
        ColPwdText,    // Column5, hidden
        ColMgFlag,     // Column6, hidden
        ColDuty,       // Column7
        ColBirthday,   // Column8
        ColEmployDate, // Column9
        ColTelephone,  // Column10
        ColAddress,    // Column11
        ColFinger1,    // Column12, drawn
        ColFinger2,    // Column13, drawn
        ColTerminals,  // Column14, drawn
        ColDeptid,     // Column16, hidden
        ColGroupid,    // Column15, hidden
        ColUserFlag,   // Column17, hidden
        ColPwdPresent, // Column18, drawn
        ColumnCount
    };
    enum Role {
        PresentRole = Qt::UserRole + 1, // drawn icon columns: whether the icon is "present"
        AdminRole,                      // every cell: the row's MgFlag is 3
        UseridRole,                     // every cell: the row's Userid
    };

    struct ColumnInfo {
        const char* name;    // object name, the language key's prefix
        const char* caption; // built-in caption
        const char* field;   // Userinfo column; nullptr for drawn columns
        bool visible;
        int fixedWidth; // 0: free
    };
    static const ColumnInfo& columnInfo(int column);
    static QStringList columnNames(); // for the view's "langColumns"
    static bool isDrawn(int column);

    explicit EmployeeGridModel(QObject* parent = nullptr);

    // The employees (QryUser), the rights (QryMachine) and the template files to show. The
    // query model and the rights set are not owned and must outlive the grid.
    void setSources(QSqlQueryModel* qryUser, const store::UserPowerSet* rights);
    void setTemplates(TemplateFileSet files) { m_templates = std::move(files); }
    // Call after QryUser, QryMachine or the template folder changed.
    void reload();

    QString userid(int row) const;
    int rowOfUserid(const QString& userid) const; // -1 when not shown
    // The rows of the given employees that are shown, as whole-row ranges (neighbours merged),
    // for selecting them again after a reload in one step, however many there are.
    QItemSelection rowsOfUserids(const QStringList& userids) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value,
                       int role = Qt::EditRole) override;

private:
    QVariant sourceValue(int row, int field) const;
    QString cellText(int row, int column) const;
    // What every cell of a row asks for, read once per row: a view draws row by row.
    struct RowCache {
        int row = -1;
        QString userid;
        bool admin = false;
        bool hasPwd = false;
    };
    const RowCache& rowCache(int row) const;

    QSqlQueryModel* m_source = nullptr;
    const store::UserPowerSet* m_rights = nullptr;
    TemplateFileSet m_templates;
    QVector<int> m_fields; // per column: index in QryUser's record, -1 for none
    int m_useridField = -1;
    int m_mgFlagField = -1;
    int m_pwdField = -1;
    int m_rows = 0;
    QStringList m_captions;
    mutable RowCache m_cache;
};

} // namespace mirelo::personnel
