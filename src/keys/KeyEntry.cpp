#include "keys/KeyEntry.h"

#include "keys/KeyTable.h"
#include "keys/iButton.h"

#include <QHash>

#include <algorithm>

namespace {

const QString NoKeyId = QStringLiteral("00-000000000000-00");

// The value of a hexadecimal digit of either case, or -1.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    // Compares plain ASCII ranges, so digits of other scripts are not accepted; 'b' gives 98 - 97
    // + 10 = 11.
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

bool isHexDigit(QChar c)
{
    return hexValue(c) >= 0;
}

bool partsComplete(const KeyIdParts& parts)
{
    return parts.crc.size() == KeyIdCrcLength && parts.serial.size() == KeyIdSerialLength &&
           parts.family.size() == KeyIdFamilyLength;
}

// An inactive row read from the device may be a key whose first serial digit is 8, hidden by the
// device's inactive mark: the upload writes the mark back, so the device gets that key's own code.
bool keyIdHiddenByInactiveMark(const KeyRecord& row)
{
    // The length test must precede at(), which requires an index inside the text; an identifier
    // may be short because rows come from files.
    if (isActive(row) || row.KeyID.size() <= InactiveMarkPosition ||
        row.KeyID.at(InactiveMarkPosition) != UnmarkedDigit)
        return false;
    // Works on a copy, so the row keeps the digit it was read with and only the check sees the
    // mark.
    QString marked = row.KeyID;
    marked[InactiveMarkPosition] = InactiveMark;
    return KeyIdIsValid(marked);
}

} // namespace

std::optional<QChar> FilterKeyChar(KeyEntryField field, QChar typed)
{
    switch (field) {
    case KeyEntryField::Identifier:
        // Backspace has no upper case and comes back unchanged, while 'f' is entered as 'F'.
        if (typed == BackspaceChar || isHexDigit(typed))
            return typed.toUpper();
        // The letter O is no hexadecimal digit, so it is taken as a zero rather than dropped.
        if (typed == u'o' || typed == u'O')
            return QChar(u'0');
        return std::nullopt;
    case KeyEntryField::Apartment:
        if (typed == BackspaceChar || (typed >= u'0' && typed <= u'9'))
            return typed;
        return std::nullopt;
    case KeyEntryField::Other:
        break;
    }
    return typed;
}

bool KeyIdPartsAreCorrect(const KeyIdParts& parts)
{
    const QString keyId = KeyIdText(parts);
    return KeyIdIsValid(keyId) && keyId != NoKeyId;
}

std::optional<KeyOwnerRefusal> CheckNewKey(const KeyIdParts& parts, const QString& owner,
                                           const std::function<bool(const QString&)>& keyIdTaken)
{
    // Lengths are tested first, so an unfinished identifier is reported as incomplete and not as
    // wrong.
    if (!partsComplete(parts))
        return KeyOwnerRefusal{Feedback::Box::Error,
                               QStringLiteral("Popunite do kraja polja za ID kljuca!"),
                               KeyOwnerFocus::Identifier};
    // The owner is judged between the two identifier checks: with a complete but wrong identifier
    // and an empty name, the operator hears about the name first.
    if (const auto refusal = CheckOwnerEdit(owner))
        return refusal;
    if (!KeyIdPartsAreCorrect(parts))
        return KeyOwnerRefusal{Feedback::Box::Error,
                               QStringLiteral("Niste pravilno uneli ID kljuca!"),
                               KeyOwnerFocus::Identifier};
    // Asked last, so the lookup receives an identifier that has passed the check byte test.
    if (keyIdTaken(KeyIdText(parts)))
        return KeyOwnerRefusal{Feedback::Box::Warning,
                               QStringLiteral("U tabeli vec postoji kljuc sa tim ID-om!"),
                               KeyOwnerFocus::Identifier};
    return std::nullopt;
}

std::optional<KeyOwnerRefusal> CheckOwnerEdit(const QString& owner)
{
    if (owner.isEmpty())
        return KeyOwnerRefusal{Feedback::Box::Error,
                               QStringLiteral("Polje za ime vlasnika ne sme ostati prazno!"),
                               KeyOwnerFocus::Owner};
    if (!FitsCodePage(owner))
        return KeyOwnerRefusal{Feedback::Box::Error, UnstorableOwnerText, KeyOwnerFocus::Owner};
    return std::nullopt;
}

QString SerbianLatin(const QString& text)
{
    static const QHash<char16_t, QString> latin = [] {
        // The capitals of the alphabet in its order; the small letters follow from them.
        static constexpr std::pair<char16_t, const char16_t*> Capitals[] = {
            {u'А', u"A"}, {u'Б', u"B"},  {u'В', u"V"}, {u'Г', u"G"}, {u'Д', u"D"},  {u'Ђ', u"Đ"},
            {u'Е', u"E"}, {u'Ж', u"Ž"},  {u'З', u"Z"}, {u'И', u"I"}, {u'Ј', u"J"},  {u'К', u"K"},
            {u'Л', u"L"}, {u'Љ', u"Lj"}, {u'М', u"M"}, {u'Н', u"N"}, {u'Њ', u"Nj"}, {u'О', u"O"},
            {u'П', u"P"}, {u'Р', u"R"},  {u'С', u"S"}, {u'Т', u"T"}, {u'Ћ', u"Ć"},  {u'У', u"U"},
            {u'Ф', u"F"}, {u'Х', u"H"},  {u'Ц', u"C"}, {u'Ч', u"Č"}, {u'Џ', u"Dž"}, {u'Ш', u"Š"}};
        QHash<char16_t, QString> letters;
        for (const auto& [cyrillic, roman] : Capitals) {
            const QString capital = QString::fromUtf16(roman);
            letters.insert(cyrillic, capital);
            letters.insert(QChar(cyrillic).toLower().unicode(), capital.toLower());
        }
        return letters;
    }();
    // Most names hold no Cyrillic letter at all; they are kept as they are.
    if (std::none_of(text.begin(), text.end(),
                     [](QChar c) { return c.unicode() >= 0x400 && c.unicode() < 0x530; }))
        return text;
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const auto found = latin.constFind(c.unicode());
        if (found != latin.cend())
            result += *found;
        else
            result += c;
    }
    return result;
}

QString EnteredOwner(const QString& text)
{
    // Conversion comes before the cut because it can lengthen the text: Њ is one character and
    // "Nj" two, so a name cut first could outgrow the field again.
    return cutText(SerbianLatin(text), OwnerWidth);
}

namespace {

// The common row, checked without the general checks' copies of its texts: an identifier of
// hexadecimal digits in its form with the right check byte, an apartment in range or none, an
// owner of ASCII characters (all of which the code page has). Any other row takes the general
// checks, which find the same for a row that passes here.
bool isPlainSoundRow(const KeyRecord& row)
{
    if (row.Group && !ApartmentInRange(*row.Group))
        return false;
    if (!std::all_of(row.Owner.begin(), row.Owner.end(),
                     [](QChar c) { return c.unicode() < 0x80; }))
        return false;
    const QString& id = row.KeyID;
    constexpr int secondDash = KeyIdTextLength - KeyIdFamilyLength - 1;
    if (id.size() != KeyIdTextLength || id[KeyIdCrcLength] != u'-' || id[secondDash] != u'-')
        return false;
    // The text's digits of ROM byte i begin at Position[i]: family last, check byte first.
    static constexpr int Position[8] = {16, 13, 11, 9, 7, 5, 3, 0};
    RomCode rom{};
    for (int i = 0; i < 8; ++i) {
        const int high = hexValue(id[Position[i]]);
        const int low = hexValue(id[Position[i] + 1]);
        if (high < 0 || low < 0)
            return false;
        rom[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return RomCrc8(rom.data()) == rom[7];
}

} // namespace

QString RowFault(const KeyRecord& row)
{
    return isPlainSoundRow(row) ? QString() : GeneralRowFault(row);
}

QString GeneralRowFault(const KeyRecord& row)
{
    if (!KeyIdIsValid(row.KeyID) && !keyIdHiddenByInactiveMark(row))
        return QStringLiteral("neispravan ID ključa: „%1“").arg(row.KeyID);
    if (row.Group && !ApartmentInRange(*row.Group))
        return QStringLiteral("broj stana nije od %1 do %2: %3")
            .arg(MinApartment)
            .arg(MaxApartment)
            .arg(*row.Group);
    if (!FitsCodePage(row.Owner))
        return QStringLiteral("ime vlasnika sadrži znakove koje uređaj ne može da sačuva: „%1“")
            .arg(row.Owner);
    return {};
}
