#pragma once

#include "DataPacket.h"
#include "GdiCompat.h"

#include <QString>

// The display text of a duration in seconds: "%d" while ShowTimeInSeconds is set, else
// [h:]m:ss with the leading pieces left out while they are 0 (75 gives 1:15, 0 gives :00).
QString FormatTime(int seconds);

// The grade (GradeA..GradeF) of a time under the event's limits: the first grade whose limit the
// time does not exceed, F when it exceeds limit D. Limit F is never consulted.
Grade GradeOf(int time, const EventRecord& event);

// The 0xRRGGBB colour from GradeColors of the time's grade.
int GetGradeColor(int time, const EventRecord& event);

// The value with "%d" followed by "%" (45 gives 45%).
QString FormatPercent(int value);

// The name that identifies this program's single running instance, made from its full path.
QString GetInstanceMutexName();
// The same name for any program path: the file's extension removed, ':' removed, and each path
// separator ('\' or '/') turned into '_'.
QString MutexNameFromPath(const QString& programPath);

// A colour 0xRRGGBB as a ColorRef; the bits above the colour are ignored.
ColorRef RgbToColorref(int rgb);

// The text of a string-table id from the current language pack (the English resources while none
// is loaded), cut to 1022 characters; empty when the pack lacks the id.
QString LoadText(unsigned id);

// A localised label back to its English keyword; any other text is returned unchanged. A label
// that the current pack lacks (an empty text) matches nothing.
QString KeywordFromLabel(const QString& label);
// An English keyword to its localised label; any other text is returned unchanged.
QString LabelFromKeyword(const QString& keyword);
// Whether an English event keyword names a figure of the whole lane: a side's counters, or ALL
// for its column of cars. Such a box needs no kind of information.
bool IsLaneEvent(QStringView keyword);

// The text for an attribute value or element text: the five predefined XML entities escaped, tab,
// line feed and carriage return as character references (&#9; &#10; &#13;), and the characters
// XML 1.0 forbids (the other controls below U+0020, U+FFFE, U+FFFF, unpaired surrogates) dropped.
QString XmlEscape(const QString& text);
