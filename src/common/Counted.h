#pragma once

#include <QString>

// Nouns after a number, declined as Serbian declines them: "1 ključ", "3 ključa", "5 ključeva",
// "21 ključ"; after "od" or "do" the genitive, "od 1 ključa", "od 142 ključa", "od 31 znaka".
enum class CountedNoun
{
    Key,       // ključ
    Character, // znak
    Row,       // red
    Field,     // polje
    Byte       // bajt
};

enum class CountCase
{
    Alone,   // after the number alone
    Genitive // after "od", "do"
};

// The noun's form for the count.
QString CountedForm(qint64 count, CountedNoun noun, CountCase grammaticalCase = CountCase::Alone);

// The count and the noun: "2 ključa".
QString Counted(qint64 count, CountedNoun noun, CountCase grammaticalCase = CountCase::Alone);
