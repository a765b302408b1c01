#pragma once

#include "keys/KeyRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Rows of a key list that the device can and cannot store, for every place where rows enter the
// key table or the device: the import, the CSV reader, the tool's list, convert and upload, and
// the window's upload.
struct RowCase
{
    const char* name;
    KeyRecord row;
    bool sound; // the row may enter the key table and the device
};

// A key whose check byte is right, and the same serial and family code with a wrong one.
inline const QString RightKeyId = QStringLiteral("32-000000123457-01");
inline const QString WrongCheckByteKeyId = QStringLiteral("05-000000123457-01");
// Key BE-800000123457-01 as the device gives it back: inactive, its first serial digit shown as 0.
inline const QString InactiveMarkHiddenKeyId = QStringLiteral("BE-000000123457-01");

inline QList<RowCase> RowCases()
{
    const auto row = [](const QString& keyId, int apartment, const QString& owner = "Ana") {
        return KeyRecord{keyId, owner, apartment, ActiveStatus};
    };
    return {
        {"apartment -1", row(RightKeyId, -1), false},
        {"apartment 0", row(RightKeyId, 0), true},
        {"apartment 250", row(RightKeyId, 250), true},
        {"apartment 251", row(RightKeyId, 251), false},
        {"apartment 999", row(RightKeyId, 999), false},
        {"identifier with an X", row("AF-00000059XE15-01", 1), false},
        {"identifier cut short", row("11-222", 1), false},
        {"identifier empty", row("", 1), false},
        {"wrong check byte", row(WrongCheckByteKeyId, 1), false},
        {"serial digit 8 hidden by the inactive mark",
         KeyRecord{InactiveMarkHiddenKeyId, "Ana", 1, QString()}, true},
        {"serial digit 8 hidden, row made active", row(InactiveMarkHiddenKeyId, 1), false},
        {"lower-case identifier", row("ab-00000000abcd-01", 1), true},
        {"owner in Greek", row(RightKeyId, 1, QStringLiteral("Ελένη")), false},
    };
}

// A key-list file in UTF-8 after a byte-order mark, which carries any owner, holding the rows;
// their texts need no escaping.
inline QByteArray Utf8KeyList(const QList<KeyRecord>& rows)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"KeyID\" fieldtype=\"string\" WIDTH=\"18\"/>"
        "<FIELD attrname=\"Owner\" fieldtype=\"string\" WIDTH=\"31\"/>"
        "<FIELD attrname=\"Group\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"Status\" fieldtype=\"string\" WIDTH=\"8\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>");
    for (const KeyRecord& row : rows) {
        xml += QStringLiteral("<ROW KeyID=\"%1\" Owner=\"%2\" Group=\"%3\" Status=\"%4\"/>")
                   .arg(row.KeyID, row.Owner, QString::number(row.Group.value_or(0)), row.Status);
    }
    xml += QStringLiteral("</ROWDATA></DATAPACKET>");
    return "\xEF\xBB\xBF" + xml.toUtf8();
}
