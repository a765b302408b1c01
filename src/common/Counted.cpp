/*
 * Picks the Serbian noun form that agrees with a number and joins the two into a text. Counted
 * adds the number to what CountedForm chooses from the last two digits, and formsOf supplies the
 * three spellings.
 */
#include "common/Counted.h"

namespace {

struct NounForms
{
    const char16_t* singular; // 1, 21, 101 … alone
    const char16_t* paucal;   // 2–4, 22–24 …; also the genitive singular
    const char16_t* plural;   // 0, 5–20, 25–30 …
};

NounForms formsOf(CountedNoun noun)
{
    switch (noun) {
    case CountedNoun::Key:
        return {u"ključ", u"ključa", u"ključeva"};
    case CountedNoun::Character:
        return {u"znak", u"znaka", u"znakova"};
    case CountedNoun::Row:
        return {u"red", u"reda", u"redova"};
    case CountedNoun::Byte:
        return {u"bajt", u"bajta", u"bajtova"};
    case CountedNoun::Field:
        return {u"polje", u"polja", u"polja"};
    }
    return {u"", u"", u""};
}

} // namespace

QString CountedForm(qint64 count, CountedNoun noun, CountCase grammaticalCase)
{
    const NounForms forms = formsOf(noun);
    // Only the last two digits decide: 1011 leaves 11, a teen, and takes the plural, while 121
    // leaves 21 and takes the singular.
    const qint64 lastTwo = (count < 0 ? -count : count) % 100;
    const qint64 last = lastTwo % 10;
    const bool teen = lastTwo >= 11 && lastTwo <= 14;
    // In the genitive, 21 takes the paucal spelling, which equals the genitive singular.
    if (last == 1 && !teen)
        return QString::fromUtf16(grammaticalCase == CountCase::Alone ? forms.singular
                                                                      : forms.paucal);
    if (last >= 2 && last <= 4 && !teen)
        return QString::fromUtf16(forms.paucal);
    return QString::fromUtf16(forms.plural);
}

QString Counted(qint64 count, CountedNoun noun, CountCase grammaticalCase)
{
    return QString::number(count) + u' ' + CountedForm(count, noun, grammaticalCase);
}
