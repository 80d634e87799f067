/*
 * Presents the QryUser query model as a fixed 18-column employee grid. reload maps each column to
 * its Userinfo field by name, and the drawn columns are computed from the rights set and the
 * template file listing instead of queries per row. setSources and setTemplates supply the inputs,
 * and reload must follow them, since it fixes the field indexes and the row count that data and
 * the lookups rely on. A one-row cache keeps the Userid, administrator flag and password presence
 * of the last row read.
 */
#include "personnel/employee_grid_model.h"

#include "personnel/rights.h"
#include "store/database.h"

#include <QSet>
#include <QSqlRecord>

namespace mirelo::personnel {

namespace {

// Entries are picked by Column value, so the order must follow the enum; Column16 comes before
// Column15 to match ColDeptid and ColGroupid. A null field marks a column filled by computation,
// not from QryUser.
const EmployeeGridModel::ColumnInfo kColumns[EmployeeGridModel::ColumnCount] = {
    {"cxGrid2DBTableView1Column1", "编号", "Userid", true, 0},
    {"cxGrid2DBTableView1Column2", "卡号", "Cardnum", true, 0},
    {"cxGrid2DBTableView1Column3", "姓名", "Name", true, 0},
    {"cxGrid2DBTableView1Column4", "性别", "Sex", true, 0},
    {"cxGrid2DBTableView1Column5", "密码", "Pwd", false, 0},
    {"cxGrid2DBTableView1Column6", "验证方式", "MgFlag", false, 0},
    {"cxGrid2DBTableView1Column7", "职务", "Duty", true, 0},
    {"cxGrid2DBTableView1Column8", "出生日期", "Brithday", true, 0},
    {"cxGrid2DBTableView1Column9", "聘用日期", "EmployDate", true, 0},
    {"cxGrid2DBTableView1Column10", "联系电话", "Telephone", true, 0},
    {"cxGrid2DBTableView1Column11", "联系地址", "Address", true, 0},
    {"cxGrid2DBTableView1Column12", "指纹1", nullptr, true, 50},
    {"cxGrid2DBTableView1Column13", "指纹2", nullptr, true, 50},
    {"cxGrid2DBTableView1Column14", "机器", nullptr, true, 0},
    {"cxGrid2DBTableView1Column16", "", "Deptid", false, 0},
    {"cxGrid2DBTableView1Column15", "组号", "Groupid", false, 0},
    {"cxGrid2DBTableView1Column17", "比对方式", "UserFlag", false, 0},
    {"cxGrid2DBTableView1Column18", "密码", nullptr, true, 0},
};

} // namespace

const EmployeeGridModel::ColumnInfo& EmployeeGridModel::columnInfo(int column) {
    // No range check: column must lie in 0 to ColumnCount - 1.
    return kColumns[column];
}

QStringList EmployeeGridModel::columnNames() {
    QStringList out;
    for (const ColumnInfo& c : kColumns)
        out << QString::fromLatin1(c.name);
    return out;
}

bool EmployeeGridModel::isDrawn(int column) {
    // These four have no field. cellText gives no text for three of them and the terminal list for
    // ColTerminals.
    return column == ColFinger1 || column == ColFinger2 || column == ColTerminals ||
           column == ColPwdPresent;
}

EmployeeGridModel::EmployeeGridModel(QObject* parent) : QAbstractTableModel(parent) {
    for (const ColumnInfo& c : kColumns)
        m_captions << QString::fromUtf8(c.caption);
    m_fields.fill(-1, ColumnCount);
}

// Only stores the pointers; nothing is read until reload.
void EmployeeGridModel::setSources(QSqlQueryModel* qryUser, const store::UserPowerSet* rights) {
    m_source = qryUser;
    m_rights = rights;
}

void EmployeeGridModel::reload() {
    // Everything is reset between begin and end, so views never see old field indexes with a new
    // query. The cache is dropped because its row number may now name another employee.
    beginResetModel();
    m_fields.fill(-1, ColumnCount);
    m_useridField = m_mgFlagField = m_pwdField = -1;
    m_rows = 0;
    m_cache = RowCache();
    if (m_source) {
        const QSqlRecord rec = m_source->record();
        for (int c = 0; c < ColumnCount; ++c) {
            // indexOf gives -1 for a name the query lacks, and sourceValue then returns an empty
            // value for that column.
            if (kColumns[c].field)
                m_fields[c] = rec.indexOf(QLatin1String(kColumns[c].field));
        }
        m_useridField = m_fields[ColUserid];
        m_mgFlagField = m_fields[ColMgFlag];
        m_pwdField = m_fields[ColPwdText];
        // The row count is taken once here; rows the query model holds later stay unseen until the
        // next reload.
        m_rows = m_source->rowCount();
    }
    endResetModel();
}

QVariant EmployeeGridModel::sourceValue(int row, int field) const {
    if (!m_source || field < 0)
        return {};
    return m_source->data(m_source->index(row, field), Qt::DisplayRole);
}

const EmployeeGridModel::RowCache& EmployeeGridModel::rowCache(int row) const {
    // Reads the three cells only when the row differs from the cached one, so repeated calls for
    // one row read the source once. Alternating between rows refills the cache each time.
    if (m_cache.row != row) {
        m_cache.row = row;
        m_cache.userid = sourceValue(row, m_useridField).toString();
        // Any other MgFlag, including 0 from a missing field, counts as not an administrator.
        m_cache.admin = sourceValue(row, m_mgFlagField).toInt() == 3;
        m_cache.hasPwd = !sourceValue(row, m_pwdField).toString().isEmpty();
    }
    return m_cache;
}

QString EmployeeGridModel::userid(int row) const {
    // Out-of-range rows give an empty Userid without touching the cache.
    if (row < 0 || row >= m_rows)
        return {};
    return rowCache(row).userid;
}

int EmployeeGridModel::rowOfUserid(const QString& u) const {
    // Returns the first match in row order.
    for (int r = 0; r < m_rows; ++r) {
        if (userid(r) == u)
            return r;
    }
    return -1;
}

QItemSelection EmployeeGridModel::rowsOfUserids(const QStringList& userids) const {
    QItemSelection out;
    if (userids.isEmpty() || m_rows == 0)
        return out;
    const QSet<QString> wanted(userids.cbegin(), userids.cend());
    // One pass over the rows: a lookup per employee would make re-selecting a whole register
    // quadratic.
    int first = -1;
    // Closes the current run of wanted rows as one range from first to last across every column.
    // It is called with r - 1 at each unwanted row and once after the loop for a run reaching the
    // end. For example, wanted rows 2, 3 and 5 give ranges 2–3 and 5–5.
    auto close = [&](int last) {
        if (first >= 0)
            out.select(index(first, 0), index(last, ColumnCount - 1));
        first = -1;
    };
    for (int r = 0; r < m_rows; ++r) {
        if (wanted.contains(userid(r))) {
            if (first < 0)
                first = r;
        } else {
            close(r - 1);
        }
    }
    close(m_rows - 1);
    return out;
}

int EmployeeGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int EmployeeGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ColumnCount);
}

QString EmployeeGridModel::cellText(int row, int column) const {
    switch (column) {
    case ColFinger1:
    case ColFinger2:
    case ColPwdPresent:
        return {};
    case ColTerminals:
        // Without a rights set the terminal cell is empty.
        return m_rights ? TerminalsOfEmployee(*m_rights, userid(row)) : QString();
    case ColBirthday:
    case ColEmployDate: {
        const QVariant v = sourceValue(row, m_fields[column]);
        // Stored as "yyyy-MM-dd HH:mm:ss" text on SQLite: the day is its first ten characters.
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString();
            if (s.size() >= 10 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-'))
                return s.left(4) >= QLatin1String("1900") ? s.left(10) : QString();
        }
        // Other types, and text not shaped like a date, go through readDateTime with the same
        // pre-1900 rule.
        const QDateTime t = store::readDateTime(v);
        return t.isValid() && t.date().year() >= 1900 ? t.toString(QStringLiteral("yyyy-MM-dd"))
                                                      : QString();
    }
    default:
        return sourceValue(row, m_fields[column]).toString();
    }
}

QVariant EmployeeGridModel::data(const QModelIndex& index, int role) const {
    // Negative rows and columns fail isValid, and larger ones fail the bounds, so the source is
    // never asked beyond the reload count.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= ColumnCount)
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case PresentRole:
        // Only the three icon columns answer PresentRole; every other column, ColTerminals
        // included, gives an empty variant.
        switch (column) {
        case ColFinger1:
            return m_templates.has(userid(row), 0);
        case ColFinger2:
            return m_templates.has(userid(row), 1);
        case ColPwdPresent:
            return rowCache(row).hasPwd;
        default:
            return {};
        }
    case AdminRole:
        return rowCache(row).admin;
    case UseridRole:
        return userid(row);
    default:
        return {};
    }
}

QVariant EmployeeGridModel::headerData(int section, Qt::Orientation o, int role) const {
    // Captions come from m_captions, so text set through setHeaderData replaces the built-in
    // caption. Other roles and vertical headers fall to the base class.
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return m_captions.at(section);
    return QAbstractTableModel::headerData(section, o, role);
}

bool EmployeeGridModel::setHeaderData(int section, Qt::Orientation o, const QVariant& value,
                                      int role) {
    if (o != Qt::Horizontal || section < 0 || section >= ColumnCount ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // DisplayRole and EditRole write the same caption, which headerData then returns for
    // DisplayRole.
    m_captions[section] = value.toString();
    emit headerDataChanged(o, section, section);
    return true;
}

} // namespace mirelo::personnel
